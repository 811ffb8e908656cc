/*
 * Converts between milliseconds since 1970-01-01 UTC and calendar fields or ISO 8601 text. The
 * instant is one signed count; fields are computed from it on demand by splitting off whole days
 * and passing them to CivilFromDays. FromCalendar goes the other way through DaysFromCivil after
 * checking its input. Both directions use floor division, so instants before 1970 need no separate
 * path.
 */
#include "Core/DateTime.h"

#include "Core/PlatformTime.h"

#include <string_view>

namespace
{
constexpr int64 MillisecondsPerSecond = 1000;
constexpr int64 MillisecondsPerDay = 86400000;
constexpr int32 MinYear = 1;
constexpr int32 MaxYear = 9999;
constexpr int32 DaysPer400Years = 146097;

// Division rounding toward negative infinity, so instants before 1970 fall on the right day and second.
int64 FloorDivide(int64 Value, int64 Divisor)
{
	// C++ division truncates toward zero: -1 / 1000 is 0 with a remainder, so one is subtracted to
	// give -1.
	const int64 Quotient = Value / Divisor;
	return (Value % Divisor != 0 && (Value < 0) != (Divisor < 0)) ? Quotient - 1 : Quotient;
}

bool IsLeapYear(int32 Year)
{
	// 2000 is a leap year, 1900 is not.
	return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
}

int32 DaysInMonth(int32 Year, int32 Month)
{
	constexpr int32 Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
	// Month must already be 1 to 12, as it indexes the table.
	return Month == 2 && IsLeapYear(Year) ? 29 : Days[Month - 1];
}

// Days since 1970-01-01 of a civil date, counting years from March so the leap day ends each cycle year.
int64 DaysFromCivil(int32 Year, int32 Month, int32 Day)
{
	// January and February count as the last months of the previous year.
	const int64 ShiftedYear = static_cast<int64>(Year) - (Month <= 2 ? 1 : 0);
	const int64 Era = FloorDivide(ShiftedYear, 400);
	const int64 YearOfEra = ShiftedYear - Era * 400;
	const int64 MonthFromMarch = Month > 2 ? Month - 3 : Month + 9;
	// Months from March repeat the lengths 31, 30, 31, 30, 31, 153 days per five months. April is
	// month 1: (153 + 2) / 5 = 31 days before it.
	const int64 DayOfYear = (153 * MonthFromMarch + 2) / 5 + Day - 1;
	const int64 DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
	// 719468 is the number of days from 0000-03-01 to 1970-01-01, so the epoch date gives 0.
	return Era * DaysPer400Years + DayOfEra - 719468;
}

void CivilFromDays(int64 DaysSinceEpoch, int32& OutYear, int32& OutMonth, int32& OutDay)
{
	const int64 Shifted = DaysSinceEpoch + 719468;
	const int64 Era = FloorDivide(Shifted, DaysPer400Years);
	const int64 DayOfEra = Shifted - Era * DaysPer400Years;
	// Takes out the leap days before dividing by 365. The last day of an era, 146096, becomes
	// 146096 - 100 + 4 - 1 = 145999, which gives year 399; dividing directly would give 400.
	const int64 YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
	const int64 DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
	// Inverts the month formula: day 30 gives 152 / 153 = 0, March, and day 31 gives 157 / 153 =
	// 1, April.
	const int64 MonthFromMarch = (5 * DayOfYear + 2) / 153;
	OutDay = static_cast<int32>(DayOfYear - (153 * MonthFromMarch + 2) / 5 + 1);
	OutMonth = static_cast<int32>(MonthFromMarch < 10 ? MonthFromMarch + 3 : MonthFromMarch - 9);
	OutYear = static_cast<int32>(YearOfEra + Era * 400 + (OutMonth <= 2 ? 1 : 0));
}
} // namespace

FDateTime FDateTime::UtcNow()
{
	return FDateTime(FPlatformTime::UtcUnixMilliseconds());
}

FDateTime FDateTime::FromUnixMilliseconds(int64 Milliseconds)
{
	return FDateTime(Milliseconds);
}

bool FDateTime::FromCalendar(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second,
	int32 Millisecond, FDateTime& OutDateTime)
{
	// Month is tested before DaysInMonth runs, since that call indexes by it. A second of 60 is
	// refused, and on failure OutDateTime is left untouched.
	if (Year < MinYear || Year > MaxYear || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month)
		|| Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 || Millisecond < 0
		|| Millisecond > 999)
	{
		return false;
	}
	const int64 Days = DaysFromCivil(Year, Month, Day);
	const int64 SecondsOfDay = static_cast<int64>(Hour) * 3600 + static_cast<int64>(Minute) * 60 + Second;
	OutDateTime = FDateTime(Days * MillisecondsPerDay + SecondsOfDay * MillisecondsPerSecond + Millisecond);
	return true;
}

int64 FDateTime::ToUnixTimestamp() const
{
	return FloorDivide(UnixMilliseconds, MillisecondsPerSecond);
}

double FDateTime::ToUnixSeconds() const
{
	const int64 WholeSeconds = ToUnixTimestamp();
	// Flooring keeps this part in 0 to 999: for -1 ms the whole seconds are -1 and the rest is
	// 999.
	const int64 Milliseconds = UnixMilliseconds - WholeSeconds * MillisecondsPerSecond;
	return static_cast<double>(WholeSeconds) + static_cast<double>(Milliseconds) * 0.001;
}

FString FDateTime::ToIso8601() const
{
	const FFields Fields = GetFields();
	// The digit writer below handles only years of up to four digits without a sign; others go
	// through the formatter.
	if (Fields.Year < 0 || Fields.Year > MaxYear)
	{
		return FString::Printf(TEXT("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ"), Fields.Year, Fields.Month, Fields.Day,
			Fields.Hour, Fields.Minute, Fields.Second, Fields.Millisecond);
	}
	// The same text written digit by digit: every report and event line takes one, and the formatter costs more
	// than the rest of the conversion.
	constexpr int32 IsoChars = 24; // YYYY-MM-DDTHH:MM:SS.mmmZ
	char16_t Text[IsoChars];
	char16_t* Out = Text;
	const auto Digits = [&Out](int32 Value, int32 Count, char16_t After)
	{
		// Fills from the last digit back, which pads with zeros: 7 with Count 2 gives 07. Out then
		// moves past the digits and the separator.
		for (int32 Position = Count - 1; Position >= 0; --Position)
		{
			Out[Position] = static_cast<char16_t>(u'0' + Value % 10);
			Value /= 10;
		}
		Out[Count] = After;
		Out += Count + 1;
	};
	Digits(Fields.Year, 4, u'-');
	Digits(Fields.Month, 2, u'-');
	Digits(Fields.Day, 2, u'T');
	Digits(Fields.Hour, 2, u':');
	Digits(Fields.Minute, 2, u':');
	Digits(Fields.Second, 2, u'.');
	Digits(Fields.Millisecond, 3, u'Z');
	// Text has no terminator, so the length is passed explicitly.
	return FString(std::u16string_view(Text, IsoChars));
}

FDateTime::FFields FDateTime::GetFields() const
{
	FFields Fields;
	const int64 Days = FloorDivide(UnixMilliseconds, MillisecondsPerDay);
	// Falls in 0 to 86399999 even before 1970: -1 ms is day -1 with 86399999, which is 1969-12-31
	// 23:59:59.999.
	const int64 MillisecondOfDay = UnixMilliseconds - Days * MillisecondsPerDay;
	CivilFromDays(Days, Fields.Year, Fields.Month, Fields.Day);
	Fields.Hour = static_cast<int32>(MillisecondOfDay / 3600000);
	Fields.Minute = static_cast<int32>((MillisecondOfDay / 60000) % 60);
	Fields.Second = static_cast<int32>((MillisecondOfDay / MillisecondsPerSecond) % 60);
	Fields.Millisecond = static_cast<int32>(MillisecondOfDay % MillisecondsPerSecond);
	return Fields;
}

int32 FDateTime::GetYear() const
{
	// Each single-field getter repeats the whole conversion, so a caller needing several fields
	// does less work with one GetFields call.
	return GetFields().Year;
}

int32 FDateTime::GetMonth() const
{
	return GetFields().Month;
}

int32 FDateTime::GetDay() const
{
	return GetFields().Day;
}

int32 FDateTime::GetHour() const
{
	return GetFields().Hour;
}

int32 FDateTime::GetMinute() const
{
	return GetFields().Minute;
}

int32 FDateTime::GetSecond() const
{
	return GetFields().Second;
}

int32 FDateTime::GetMillisecond() const
{
	return GetFields().Millisecond;
}
