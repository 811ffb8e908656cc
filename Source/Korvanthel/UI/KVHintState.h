#pragma once

// FKVHintState: which contextual hint the HUD shows and for how long. Each topic shows once per expedition,
// for 6 s of unpaused, non-critical time; bit i of the dismissal mask hides topic i.

#include "Core/CoreTypes.h"

// Hint topics, stored as plain integers.
namespace EKVHintTopic
{
enum Type : int32
{
	Heat = 0,
	Finisher = 1,
	Guard = 2,
	Pulse = 3,
	Extraction = 4,
	Num = 5,
};
} // namespace EKVHintTopic

struct FKVHintState
{
	static constexpr float ShowSeconds = 6.0f;

	int32 ActiveTopic = -1;  // -1 none, else an EKVHintTopic
	uint8 SeenMask = 0;      // topics already shown in this expedition
	uint8 DismissedMask = 0; // the dismissal mask seen at the previous update
	float Remaining = 0.0f;  // seconds the active topic stays

	// Advances the state by DeltaSeconds and asks for Topic (-1: none); returns SeenMask. While paused or
	// critical no time passes and no topic starts; a negative delta counts as 0.
	uint8 Update(int32 Topic, uint8 Dismissed, float DeltaSeconds, bool bPaused, bool bCritical);
	// Back to the state of a new expedition.
	void Reset();
};
