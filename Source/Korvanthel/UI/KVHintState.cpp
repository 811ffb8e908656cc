/*
 * Runs a single hint slot: a topic enters when the slot is free and its bit is neither seen nor
 * dismissed. Update settles dismissals first, even while paused or critical, then advances the
 * clock, then considers the request.
 */
#include "Korvanthel/UI/KVHintState.h"

namespace
{
uint8 TopicBit(int32 Topic)
{
	return static_cast<uint8>(1u << Topic);
}
} // namespace

uint8 FKVHintState::Update(int32 Topic, uint8 Dismissed, float DeltaSeconds, bool bPaused, bool bCritical)
{
	// A withdrawn dismissal makes its topic eligible again.
	const uint8 Withdrawn = static_cast<uint8>(DismissedMask & ~Dismissed);
	SeenMask = static_cast<uint8>(SeenMask & ~Withdrawn);
	DismissedMask = Dismissed;

	if (ActiveTopic >= 0 && ActiveTopic < EKVHintTopic::Num && (Dismissed & TopicBit(ActiveTopic)) != 0)
	{
		ActiveTopic = -1;
		Remaining = 0.0f;
	}
	if (bPaused || bCritical)
	{
		return SeenMask;
	}

	const float Step = DeltaSeconds > 0.0f ? DeltaSeconds : 0.0f;
	Remaining = Remaining - Step > 0.0f ? Remaining - Step : 0.0f;
	if (Remaining <= 0.0f)
	{
		ActiveTopic = -1;
	}
	else if (ActiveTopic >= 0)
	{
		// A running hint is not replaced; another topic must still be requested once it expires.
		return SeenMask;
	}

	if (Topic < 0 || Topic >= EKVHintTopic::Num || (Dismissed & TopicBit(Topic)) != 0
		|| (SeenMask & TopicBit(Topic)) != 0)
	{
		return SeenMask;
	}
	ActiveTopic = Topic;
	Remaining = ShowSeconds;
	SeenMask = static_cast<uint8>(SeenMask | TopicBit(Topic));
	return SeenMask;
}

void FKVHintState::Reset()
{
	ActiveTopic = -1;
	SeenMask = 0;
	DismissedMask = 0;
	Remaining = 0.0f;
}
