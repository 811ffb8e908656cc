#pragma once

// FManualClock: a clock that moves only when told, for tests and tools. Install it with FScopedClockOverride
// (or FPlatformTime::SetClockOverride) so FPlatformTime and FDateTime read it.

#include "Core/CoreTypes.h"
#include "Core/PlatformClock.h"

class FManualClock final : public IPlatformClock
{
public:
	FManualClock() = default;
	explicit FManualClock(int64 InUtcUnixMilliseconds)
		: UtcUnixMilliseconds(InUtcUnixMilliseconds)
	{
	}

	int64 GetUtcUnixMilliseconds() const override { return UtcUnixMilliseconds; }
	uint64 GetMonotonicNanoseconds() const override { return MonotonicNanoseconds; }

	// Sets the wall clock only (the monotonic clock is unaffected, as when the system time is changed).
	void SetUtcUnixMilliseconds(int64 Value) { UtcUnixMilliseconds = Value; }
	void SetMonotonicNanoseconds(uint64 Value) { MonotonicNanoseconds = Value; }
	// Moves both clocks forward by Milliseconds (a negative value moves only the wall clock back).
	void AdvanceMilliseconds(int64 Milliseconds);

private:
	int64 UtcUnixMilliseconds = 0;
	uint64 MonotonicNanoseconds = 0;
};
