/*
 * Steps both times together, without letting a step turn monotonic time back.
 */
#include "Core/ManualClock.h"

namespace
{
constexpr uint64 NanosecondsPerMillisecond = 1000000;
} // namespace

void FManualClock::AdvanceMilliseconds(int64 Milliseconds)
{
	UtcUnixMilliseconds += Milliseconds;
	// A negative value cast to uint64 would wrap to a huge jump forward.
	if (Milliseconds > 0)
	{
		MonotonicNanoseconds += static_cast<uint64>(Milliseconds) * NanosecondsPerMillisecond;
	}
}
