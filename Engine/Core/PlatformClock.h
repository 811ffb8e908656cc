#pragma once

// IPlatformClock: the two clocks the engine reads, behind one interface so tests can substitute a fake
// (FPlatformTime::SetClockOverride). Wall time is UTC in whole milliseconds since 1970-01-01 00:00:00;
// monotonic time is nanoseconds from an arbitrary origin that never goes back.

#include "Core/CoreTypes.h"

class IPlatformClock
{
public:
	virtual ~IPlatformClock() = default;

	// UTC now as milliseconds since the Unix epoch (negative before 1970).
	virtual int64 GetUtcUnixMilliseconds() const = 0;
	// Monotonic nanoseconds; only differences mean anything.
	virtual uint64 GetMonotonicNanoseconds() const = 0;
};
