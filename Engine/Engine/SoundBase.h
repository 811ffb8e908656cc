#pragma once

// USoundBase: anything the audio device can play. Only waves exist (USoundWave); this base carries what every
// sound has: a length and the priority the "stop lowest priority" concurrency rule compares (higher survives).

#include "CoreUObject/Object.h"

class USoundBase : public UObject
{
	DECLARE_CLASS(USoundBase, UObject)

public:
	static constexpr float DefaultPriority = 1.0f;

	// Length in seconds at pitch 1; 0 for a sound without data.
	virtual float GetDuration() const = 0;

	// Priority among the sounds of one concurrency group; the content stores it with each wave.
	float Priority = DefaultPriority;
};
