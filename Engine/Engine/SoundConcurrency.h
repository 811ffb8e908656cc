#pragma once

// USoundConcurrency: a limit shared by every sound that is played with the same concurrency object: at most
// MaxCount of them sound at once, and the resolution rule decides what gives way when one more asks to play.

#include "Core/CoreTypes.h"
#include "CoreUObject/Object.h"

namespace EMaxConcurrentResolutionRule
{
enum Type : uint8
{
	PreventNew,         // the new sound does not play
	StopOldest,         // the sound that started first stops
	StopLowestPriority, // the sound of lowest USoundBase::Priority stops, the oldest of those on a tie; when the
						// new sound's priority is below every playing one, the new sound does not play
};
} // namespace EMaxConcurrentResolutionRule

struct FSoundConcurrencySettings
{
	int32 MaxCount = 16; // sounds at once; values below 1 count as 1
	EMaxConcurrentResolutionRule::Type ResolutionRule = EMaxConcurrentResolutionRule::StopOldest;
};

class USoundConcurrency : public UObject
{
	DECLARE_CLASS(USoundConcurrency, UObject)

public:
	FSoundConcurrencySettings Concurrency;
};
