/*
 * Shows that the time functions read whichever clock is currently overridden, and that leaving a
 * scope brings back the previous one.
 */
#include "Core/PlatformTime.h"

#include "Core/DateTime.h"
#include "Core/ManualClock.h"
#include "Core/PlatformClock.h"
#include "Core/ScopedClockOverride.h"

#include <gtest/gtest.h>

namespace
{
TEST(FPlatformTime, MonotonicClockReadsTheOverride)
{
	FManualClock Clock(1000);
	Clock.SetMonotonicNanoseconds(5000000000ull);
	{
		const FScopedClockOverride Override(Clock);
		// Under the manual clock one cycle is one nanosecond, so 5000000000 cycles read as 5
		// seconds.
		EXPECT_EQ(FPlatformTime::Cycles64(), 5000000000ull);
		EXPECT_DOUBLE_EQ(FPlatformTime::Seconds(), 5.0);
		const uint64 Start = FPlatformTime::Cycles64();
		// Advancing moves both clocks: monotonic time from 5.0 to 6.5 seconds, wall time from 1000
		// to 2500 milliseconds.
		Clock.AdvanceMilliseconds(1500);
		EXPECT_DOUBLE_EQ(FPlatformTime::Seconds(), 6.5);
		EXPECT_DOUBLE_EQ(FPlatformTime::ToMilliseconds64(Start, FPlatformTime::Cycles64()), 1500.0);
		EXPECT_EQ(FPlatformTime::UtcUnixMilliseconds(), 2500);
		// Setting the wall clock back does not move the monotonic clock.
		Clock.SetUtcUnixMilliseconds(0);
		EXPECT_DOUBLE_EQ(FPlatformTime::Seconds(), 6.5);
		EXPECT_EQ(FDateTime::UtcNow().ToUnixMilliseconds(), 0);
	}
	EXPECT_NE(&FPlatformTime::GetClock(), static_cast<const IPlatformClock*>(&Clock));
}

TEST(FPlatformTime, NestedOverridesRestoreTheOuterClock)
{
	const FManualClock Outer(111);
	const FManualClock Inner(222);
	// Declared after its clock, so it is destroyed first and never outlives it.
	const FScopedClockOverride OuterOverride(Outer);
	{
		const FScopedClockOverride InnerOverride(Inner);
		EXPECT_EQ(FPlatformTime::UtcUnixMilliseconds(), 222);
	}
	EXPECT_EQ(FPlatformTime::UtcUnixMilliseconds(), 111);
}
} // namespace
