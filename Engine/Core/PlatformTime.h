#pragma once

// FPlatformTime: the monotonic high-resolution clock (seconds as a double, and a 64-bit cycle counter of
// nanoseconds) and the UTC wall clock used by FDateTime. Both read the process clock, which is the system one
// unless a test installs an override. The override is process-wide: install it before the code under test
// runs and remove it (nullptr) before the clock object dies; FScopedClockOverride does both.

#include "Core/CoreTypes.h"

class IPlatformClock;

struct FPlatformTime
{
	// Monotonic seconds from an arbitrary origin; runs on while the game is paused.
	static double Seconds();
	// Monotonic counter in cycles of GetSecondsPerCycle64() seconds (nanoseconds).
	static uint64 Cycles64();
	static double GetSecondsPerCycle64() { return 1.e-9; }
	// The low 32 bits of Cycles64().
	static uint32 Cycles() { return static_cast<uint32>(Cycles64()); }
	// Milliseconds between two Cycles64() readings (negative when End is earlier).
	static double ToMilliseconds64(uint64 StartCycles, uint64 EndCycles);
	// UTC now as whole milliseconds since the Unix epoch.
	static int64 UtcUnixMilliseconds();

	// Replaces both clocks for the whole process; nullptr restores the system clocks. Returns the override
	// that was installed before (nullptr for none). The caller keeps ownership and must clear the override
	// before destroying the clock.
	static const IPlatformClock* SetClockOverride(const IPlatformClock* Clock);
	// The clock in use: the override, else the system clock.
	static const IPlatformClock& GetClock();
};
