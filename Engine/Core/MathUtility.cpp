/*
 * Out-of-line scalar maths: integer conversion, remainders, angle wrapping, interpolation steps
 * and range mapping. The integer conversions first round in double and then pass through a
 * saturating helper, so the final cast only sees values that fit. The functions share no state.
 */
#include "Core/MathUtility.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double Int32MinAsDouble = static_cast<double>(std::numeric_limits<int32>::min());
constexpr double Int32MaxAsDouble = static_cast<double>(std::numeric_limits<int32>::max());
// The largest doubles that still fit an int64 (2^63 itself does not).
constexpr double Int64LimitAsDouble = 9223372036854775808.0;

// Converts an already integral double to int32 with the module's saturation rule.
int32 SaturateToInt32(double Integral)
{
	// NaN must be caught first: it fails both range comparisons and would reach the cast, which is
	// undefined for it.
	if (std::isnan(Integral))
	{
		return 0;
	}
	if (Integral <= Int32MinAsDouble)
	{
		return std::numeric_limits<int32>::min();
	}
	if (Integral >= Int32MaxAsDouble)
	{
		return std::numeric_limits<int32>::max();
	}
	return static_cast<int32>(Integral);
}

int64 SaturateToInt64(double Integral)
{
	if (std::isnan(Integral))
	{
		return 0;
	}
	if (Integral <= -Int64LimitAsDouble)
	{
		return std::numeric_limits<int64>::min();
	}
	// 2^63 is one past the int64 maximum, so equality has to saturate as well.
	if (Integral >= Int64LimitAsDouble)
	{
		return std::numeric_limits<int64>::max();
	}
	return static_cast<int64>(Integral);
}
} // namespace

int32 FMath::FloorToInt(double X)
{
	return SaturateToInt32(std::floor(X));
}

int32 FMath::CeilToInt(double X)
{
	return SaturateToInt32(std::ceil(X));
}

int32 FMath::RoundToInt(double X)
{
	return SaturateToInt32(RoundToDouble(X));
}

int32 FMath::TruncToInt(double X)
{
	return SaturateToInt32(std::trunc(X));
}

int64 FMath::FloorToInt64(double X)
{
	return SaturateToInt64(std::floor(X));
}

int64 FMath::TruncToInt64(double X)
{
	return SaturateToInt64(std::trunc(X));
}

double FMath::RoundToDouble(double X)
{
	// Floor(X + 0.5) would round 0.49999999999999994 up through the addition; comparing the remainder is exact.
	const double Down = std::floor(X);
	// For -2.5, Down is -3 and the remainder 0.5, giving -2. An infinite X has a NaN remainder,
	// fails the test and returns Down, still infinite.
	return (X - Down) >= 0.5 ? Down + 1.0 : Down;
}

void FMath::SinCos(double* OutSin, double* OutCos, double X)
{
	*OutSin = std::sin(X);
	*OutCos = std::cos(X);
}

float FMath::Fmod(float X, float Y)
{
	if (Y == 0.0f)
	{
		return 0.0f;
	}
	return std::fmod(X, Y);
}

double FMath::Fmod(double X, double Y)
{
	if (Y == 0.0)
	{
		return 0.0;
	}
	return std::fmod(X, Y);
}

double FMath::UnwindDegrees(double Deg)
{
	// fmod leaves a value strictly between -360 and 360, so one correction is enough: 270 becomes
	// -90, and -180 becomes 180.
	double Result = std::fmod(Deg, 360.0);
	if (Result <= -180.0)
	{
		Result += 360.0;
	}
	else if (Result > 180.0)
	{
		Result -= 360.0;
	}
	return Result;
}

double FMath::FInterpTo(double Current, double Target, double DeltaSeconds, double Speed)
{
	if (Speed <= 0.0)
	{
		return Target;
	}
	const double Gap = Target - Current;
	// Without this snap the gap would only shrink by a fraction per step and might never close.
	if (Gap * Gap < UE_SMALL_NUMBER)
	{
		return Target;
	}
	// From 0 to 10 at Speed 5, a step of 0.1 s covers half the gap and gives 5. The upper clamp
	// makes a long step land on Target instead of passing it.
	return Current + Gap * Clamp(DeltaSeconds * Speed, 0.0, 1.0);
}

double FMath::FInterpConstantTo(double Current, double Target, double DeltaSeconds, double Speed)
{
	const double Gap = Target - Current;
	if (Speed <= 0.0 || Gap * Gap < UE_SMALL_NUMBER)
	{
		return Target;
	}
	const double Step = Speed * DeltaSeconds;
	// DeltaSeconds must not be negative, or the two bounds swap. With Speed 4 and 0.5 s the move
	// is at most 2.
	return Current + Clamp(Gap, -Step, Step);
}

double FMath::GetMappedRangeValueClamped(double InMin, double InMax, double OutMin, double OutMax, double Value)
{
	const double Divisor = InMax - InMin;
	if (Divisor == 0.0)
	{
		return Value >= InMax ? OutMax : OutMin;
	}
	// A reversed input range works too, as both signs flip: from 10 to 0, the value 7.5 gives -2.5
	// / -10 = 0.25.
	const double Alpha = Clamp((Value - InMin) / Divisor, 0.0, 1.0);
	return OutMin + (OutMax - OutMin) * Alpha;
}
