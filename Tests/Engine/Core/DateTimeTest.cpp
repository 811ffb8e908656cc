/*
 * Checks how FDateTime converts between Unix milliseconds, ISO 8601 text, calendar fields and
 * seconds. The table test installs a fixed clock so that UtcNow returns a chosen instant; the
 * other tests start from calendar fields or milliseconds and need no clock. Expected values are
 * literals, so an error that cancels out over a round trip still shows.
 */
#include "Core/DateTime.h"

#include "Core/ManualClock.h"
#include "Core/ScopedClockOverride.h"

#include <gtest/gtest.h>

namespace
{
struct FIsoCase
{
	const char* Name;
	int64 UnixMilliseconds;
	const TCHAR* Iso;
};

// Times before the epoch must round down to the earlier day: -1 is 23:59:59.999 on the day before,
// not a negative time. The minus sign counts towards the width in %04d, so year -1 prints as -001.
const FIsoCase IsoCases[] = {
	{"Epoch", 0, TEXT("1970-01-01T00:00:00.000Z")},
	{"JustBeforeEpoch", -1, TEXT("1969-12-31T23:59:59.999Z")},
	{"Ordinary", 1709622489045, TEXT("2024-03-05T07:08:09.045Z")},
	{"LeapDay", 951782400000, TEXT("2000-02-29T00:00:00.000Z")},
	{"EndOfLeapDay", 951868799999, TEXT("2000-02-29T23:59:59.999Z")},
	{"CenturyNotLeap", 4102444800000, TEXT("2100-01-01T00:00:00.000Z")},
	{"LastMillisecond", 253402300799999, TEXT("9999-12-31T23:59:59.999Z")},
	{"FirstYear", -62135596800000, TEXT("0001-01-01T00:00:00.000Z")},
	// Outside the calendar's years the text still follows "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ".
	{"YearZero", -62167219200000, TEXT("0000-01-01T00:00:00.000Z")},
	{"BeforeYearZero", -62167219200001, TEXT("-001-12-31T23:59:59.999Z")},
	{"AfterTheLastYear", 253402300800000, TEXT("10000-01-01T00:00:00.000Z")},
};

TEST(FDateTime, Iso8601TextFromAFakeClock)
{
	for (const FIsoCase& Case : IsoCases)
	{
		SCOPED_TRACE(Case.Name);
		// Declared before the override, so it is destroyed after it and outlives its use as the
		// current clock.
		const FManualClock Clock(Case.UnixMilliseconds);
		const FScopedClockOverride Override(Clock);
		EXPECT_EQ(FDateTime::UtcNow().ToIso8601(), Case.Iso);
		EXPECT_EQ(FDateTime::UtcNow().ToUnixMilliseconds(), Case.UnixMilliseconds);
	}
}

TEST(FDateTime, CalendarFieldsRoundTrip)
{
	FDateTime Built;
	ASSERT_TRUE(FDateTime::FromCalendar(2024, 3, 5, 7, 8, 9, 45, Built));
	EXPECT_EQ(Built.ToUnixMilliseconds(), 1709622489045);
	EXPECT_EQ(Built.GetYear(), 2024);
	EXPECT_EQ(Built.GetMonth(), 3);
	EXPECT_EQ(Built.GetDay(), 5);
	EXPECT_EQ(Built.GetHour(), 7);
	EXPECT_EQ(Built.GetMinute(), 8);
	EXPECT_EQ(Built.GetSecond(), 9);
	EXPECT_EQ(Built.GetMillisecond(), 45);

	// Out-of-range fields are refused and leave the output alone.
	struct FBadDate
	{
		int32 Year, Month, Day, Hour, Minute, Second, Millisecond;
	};
	// One field is wrong per row. 1900 is no leap year because it is not divisible by 400, while
	// 2000 is accepted below.
	const FBadDate BadDates[] = {
		{2023, 2, 29, 0, 0, 0, 0},
		{1900, 2, 29, 0, 0, 0, 0},
		{2024, 13, 1, 0, 0, 0, 0},
		{2024, 4, 31, 0, 0, 0, 0},
		{2024, 1, 1, 24, 0, 0, 0},
		{2024, 1, 1, 0, 60, 0, 0},
		{2024, 1, 1, 0, 0, 60, 0},
		{2024, 1, 1, 0, 0, 0, 1000},
		{0, 1, 1, 0, 0, 0, 0},
	};
	for (const FBadDate& Bad : BadDates)
	{
		FDateTime Out = Built;
		EXPECT_FALSE(FDateTime::FromCalendar(Bad.Year, Bad.Month, Bad.Day, Bad.Hour, Bad.Minute, Bad.Second,
			Bad.Millisecond, Out));
		EXPECT_EQ(Out, Built);
	}
	FDateTime LeapDay;
	ASSERT_TRUE(FDateTime::FromCalendar(2000, 2, 29, 0, 0, 0, 0, LeapDay));
	EXPECT_EQ(LeapDay.ToUnixMilliseconds(), 951782400000);
}

TEST(FDateTime, UnixSecondsAreWholeSecondsPlusMilliseconds)
{
	// EXPECT_EQ compares doubles exactly, so the expected value repeats the sum; the literal
	// 1709622489.045 could differ in the last bit.
	EXPECT_EQ(FDateTime::FromUnixMilliseconds(1709622489045).ToUnixSeconds(), 1709622489.0 + 45 * 0.001);
	EXPECT_EQ(FDateTime::FromUnixMilliseconds(1709622489045).ToUnixTimestamp(), 1709622489);
	// Before the epoch the whole part rounds down and the millisecond part stays positive.
	EXPECT_EQ(FDateTime::FromUnixMilliseconds(-1).ToUnixTimestamp(), -1);
	EXPECT_EQ(FDateTime::FromUnixMilliseconds(-1).ToUnixSeconds(), -1.0 + 999 * 0.001);
}
} // namespace
