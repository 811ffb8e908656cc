/*
 * Pins the numeric edge cases of the math helpers: saturation when a double does not fit an
 * integer, mixed argument types, and guarded inputs such as a zero divisor. Later tests cover
 * angle wrapping, the two styles of interpolation and range mapping. Expected values are written
 * as literals or as short sums, so each can be followed by hand.
 */
#include "Core/MathUtility.h"

#include "Core/Rotator.h"
#include "Core/Vector.h"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>

namespace
{
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr int32 Int32Min = std::numeric_limits<int32>::min();
constexpr int32 Int32Max = std::numeric_limits<int32>::max();

struct FToIntCase
{
	const char* Name;
	double Value;
	int32 Floor;
	int32 Ceil;
	int32 Round;
	int32 Trunc;
};

// Halves round towards plus infinity: 2.5 gives 3 but -2.5 gives -2. JustBelowHalf rules out a
// plain floor(x + 0.5), because that sum rounds to 1.0 in double and would give 1. Values outside
// int32 saturate at the nearer limit, and NaN becomes 0.
const FToIntCase ToIntCases[] = {
	{"Zero", 0.0, 0, 0, 0, 0},
	{"PositiveFraction", 2.5, 2, 3, 3, 2},
	{"NegativeHalf", -2.5, -3, -2, -2, -2},
	{"NegativeFraction", -0.25, -1, 0, 0, 0},
	{"JustBelowHalf", 0.49999999999999994, 0, 1, 0, 0},
	{"LargeExact", 123456789.0, 123456789, 123456789, 123456789, 123456789},
	{"AboveInt32", 3.0e9, Int32Max, Int32Max, Int32Max, Int32Max},
	{"BelowInt32", -3.0e9, Int32Min, Int32Min, Int32Min, Int32Min},
	{"PlusInfinity", Infinity, Int32Max, Int32Max, Int32Max, Int32Max},
	{"MinusInfinity", -Infinity, Int32Min, Int32Min, Int32Min, Int32Min},
	{"NaN", Nan, 0, 0, 0, 0},
};

TEST(FMath, IntegerConversionsAreDefinedForEveryInput)
{
	for (const FToIntCase& Case : ToIntCases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(FMath::FloorToInt(Case.Value), Case.Floor);
		EXPECT_EQ(FMath::CeilToInt(Case.Value), Case.Ceil);
		EXPECT_EQ(FMath::RoundToInt(Case.Value), Case.Round);
		EXPECT_EQ(FMath::TruncToInt(Case.Value), Case.Trunc);
	}
	// 1e19 lies beyond the int64 maximum of about 9.22e18, so the 64-bit forms must saturate as
	// well.
	EXPECT_EQ(FMath::TruncToInt64(1.0e19), std::numeric_limits<int64>::max());
	EXPECT_EQ(FMath::FloorToInt64(-1.0e19), std::numeric_limits<int64>::min());
	EXPECT_EQ(FMath::FloorToInt64(-4.5), -5);
}

TEST(FMath, ClampMinMaxAcceptMixedTypes)
{
	EXPECT_EQ(FMath::Clamp(5, 0, 3), 3);
	EXPECT_EQ(FMath::Clamp(-1.5, 0.0, 1.0), 0.0);
	EXPECT_DOUBLE_EQ(FMath::Clamp(0.25f, 0.0, 1.0), 0.25);
	EXPECT_EQ(FMath::Max(2, 7.5), 7.5);
	EXPECT_EQ(FMath::Min(int64{-3}, 2), -3);
	EXPECT_EQ(FMath::Sign(-0.0), 0.0);
	EXPECT_EQ(FMath::Sign(-4), -1);
	// Integers and mixed float/double arguments take the double forms; floats alone stay float.
	EXPECT_DOUBLE_EQ(FMath::Sqrt(16), 4.0);
	EXPECT_DOUBLE_EQ(FMath::Atan2(1.0f, 1.0), UE_DOUBLE_PI / 4.0);
	EXPECT_DOUBLE_EQ(FMath::DegreesToRadians(180), UE_DOUBLE_PI);
	static_assert(std::is_same_v<decltype(FMath::Sqrt(2.0f)), float>);
	static_assert(std::is_same_v<decltype(FMath::Pow(2.0f, 3)), double>);
	EXPECT_TRUE(FMath::IsNearlyEqual(1.0f, 1.0, 1e-6));
	EXPECT_FALSE(FMath::IsNearlyEqual(1.0f, 1.1f, 0.05f));
}

TEST(FMath, GuardedFunctionsReturnSafeValues)
{
	EXPECT_EQ(FMath::Fmod(5.0, 0.0), 0.0);
	// The remainder takes the sign of the dividend: -7 = -2 * 3 - 1.
	EXPECT_DOUBLE_EQ(FMath::Fmod(-7.0, 3.0), -1.0);
	// Rounding just past +-1 must not turn into NaN.
	EXPECT_EQ(FMath::Acos(1.0000001), 0.0);
	EXPECT_DOUBLE_EQ(FMath::Asin(-1.0000001), -UE_DOUBLE_HALF_PI);
	EXPECT_FALSE(FMath::IsFinite(Nan));
	EXPECT_FALSE(FMath::IsFinite(Infinity));
	EXPECT_TRUE(FMath::IsNaN(Nan));
	// This and the next check bracket the default tolerance between 1e-9 and 1e-7.
	EXPECT_TRUE(FMath::IsNearlyZero(1e-9));
	EXPECT_FALSE(FMath::IsNearlyZero(1e-7));
	EXPECT_TRUE(FMath::IsNearlyEqual(1.0, 1.00005, 1e-4));
}

struct FUnwindCase
{
	double Input;
	double Expected;
};

// The range is (-180, 180], so -180 itself becomes 180. Other inputs move by whole turns: -190 +
// 360 = 170, and 720.5 - 720 = 0.5.
TEST(FMath, UnwindDegreesGivesTheHalfOpenRange)
{
	const FUnwindCase Cases[] = {
		{0.0, 0.0},
		{180.0, 180.0},
		{-180.0, 180.0},
		{540.0, 180.0},
		{190.0, -170.0},
		{-190.0, 170.0},
		{720.5, 0.5},
		{-359.0, 1.0},
	};
	for (const FUnwindCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Input);
		EXPECT_DOUBLE_EQ(FMath::UnwindDegrees(Case.Input), Case.Expected);
	}
	// The raw difference is -340 degrees, which unwinds to a 20 degree turn.
	EXPECT_DOUBLE_EQ(FMath::FindDeltaAngleDegrees(170.0, -170.0), 20.0);
}

TEST(FMath, InterpolationMovesByTheClampedFractionAndSnaps)
{
	// The step is the remaining distance times delta time times speed, here a fraction of 0.1 * 9
	// = 0.9.
	EXPECT_DOUBLE_EQ(FMath::FInterpTo(80.0, 65.0, 0.1, 9.0), 80.0 - 15.0 * 0.9);
	// A fraction of 9 is clamped to 1, so a long frame lands on the target and does not overshoot
	// it.
	EXPECT_EQ(FMath::FInterpTo(80.0, 65.0, 1.0, 9.0), 65.0);
	// A speed of zero means jump to the target, not stand still.
	EXPECT_EQ(FMath::FInterpTo(80.0, 65.0, 0.1, 0.0), 65.0);
	// The fraction is only 0.001, but the remaining 0.00005 is small enough to snap to the target
	// exactly.
	EXPECT_EQ(FMath::FInterpTo(65.00005, 65.0, 0.001, 1.0), 65.0);
	// Here the speed is in units per second: 0.5 * 4 = 2 units. In the next check only 1 unit is
	// left, so the step ends at the target.
	EXPECT_DOUBLE_EQ(FMath::FInterpConstantTo(0.0, 10.0, 0.5, 4.0), 2.0);
	EXPECT_EQ(FMath::FInterpConstantTo(9.0, 10.0, 0.5, 4.0), 10.0);

	const FVector Moved = FMath::VInterpTo(FVector(0, 0, 0), FVector(10, 0, 0), 0.25, 2.0);
	EXPECT_TRUE(Moved.Equals(FVector(5, 0, 0), 1e-12));
	// A rotator turns the short way across +-180.
	const FRotator Turned = FMath::RInterpTo(FRotator(0, 170, 0), FRotator(0, -170, 0), 0.5, 1.0);
	// From 170 to -170 is 20 degrees the short way and half of it gives 180; the long way would
	// pass through 0.
	EXPECT_NEAR(Turned.Yaw, 180.0, 1e-9);
}

TEST(FMath, MappedRangeClampsAndSurvivesAZeroWidthRange)
{
	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(0.0, 10.0, 100.0, 200.0, 2.5), 125.0);
	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(0.0, 10.0, 100.0, 200.0, 20.0), 200.0);
	// With no width there is nothing to divide by: a value below the point gives the output start,
	// and a value on it gives the output end.
	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(5.0, 5.0, 1.0, 2.0, 4.0), 1.0);
	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(5.0, 5.0, 1.0, 2.0, 5.0), 2.0);
}
} // namespace
