#pragma once

// FDateTime: a UTC instant with millisecond resolution, held as milliseconds since 1970-01-01 00:00:00 UTC
// (proleptic Gregorian calendar, no leap seconds). UtcNow reads FPlatformTime's wall clock, so a test clock
// override fixes it.

#include "Core/CoreTypes.h"
#include "Core/String.h"

class FDateTime
{
public:
	FDateTime() = default;

	// Now, from the process clock (see FPlatformTime::SetClockOverride).
	static FDateTime UtcNow();
	static FDateTime FromUnixMilliseconds(int64 Milliseconds);
	// Builds an instant from calendar fields; false and OutDateTime untouched when any field is out of range
	// (month 1..12, day within the month, hour 0..23, minute 0..59, second 0..59, millisecond 0..999,
	// year 1..9999).
	[[nodiscard]] static bool FromCalendar(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second,
		int32 Millisecond, FDateTime& OutDateTime);

	int64 ToUnixMilliseconds() const { return UnixMilliseconds; }
	// Whole seconds since the epoch, rounded down.
	int64 ToUnixTimestamp() const;
	// Whole seconds plus the millisecond part times 0.001 (the profile clock's form).
	double ToUnixSeconds() const;
	// "YYYY-MM-DDTHH:MM:SS.mmmZ", for example "2024-03-05T07:08:09.045Z".
	FString ToIso8601() const;

	int32 GetYear() const;
	int32 GetMonth() const;       // 1..12
	int32 GetDay() const;         // 1..31
	int32 GetHour() const;        // 0..23
	int32 GetMinute() const;      // 0..59
	int32 GetSecond() const;      // 0..59
	int32 GetMillisecond() const; // 0..999

	bool operator==(const FDateTime& Other) const { return UnixMilliseconds == Other.UnixMilliseconds; }
	bool operator!=(const FDateTime& Other) const { return UnixMilliseconds != Other.UnixMilliseconds; }
	bool operator<(const FDateTime& Other) const { return UnixMilliseconds < Other.UnixMilliseconds; }

private:
	explicit FDateTime(int64 InUnixMilliseconds)
		: UnixMilliseconds(InUnixMilliseconds)
	{
	}

	// The calendar fields of this instant.
	struct FFields
	{
		int32 Year = 1970;
		int32 Month = 1;
		int32 Day = 1;
		int32 Hour = 0;
		int32 Minute = 0;
		int32 Second = 0;
		int32 Millisecond = 0;
	};
	FFields GetFields() const;

	int64 UnixMilliseconds = 0;
};
