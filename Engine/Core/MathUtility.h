#pragma once

// FMath: scalar helpers shared by the vector, rotator and game code. Angles passed to Sin/Cos/Tan are radians;
// rotators elsewhere hold degrees. Conversions to integers are defined for every input: NaN gives 0 and values
// beyond the int32 range saturate, so bad data never reaches undefined behaviour.

#include "Core/CoreTypes.h"

#include <cmath>
#include <type_traits>

struct FVector;
struct FRotator;

inline constexpr float UE_PI = 3.14159265358979323846f;
inline constexpr double UE_DOUBLE_PI = 3.14159265358979323846;
inline constexpr float UE_HALF_PI = 1.57079632679489661923f;
inline constexpr double UE_DOUBLE_HALF_PI = 1.57079632679489661923;
inline constexpr float UE_TWO_PI = 6.28318530717958647692f;
inline constexpr double UE_DOUBLE_TWO_PI = 6.28318530717958647692;
// Tolerances: a length of 1e-4 is "nearly zero"; 1e-8 is the matching tolerance on squared lengths.
inline constexpr double UE_KINDA_SMALL_NUMBER = 1.e-4;
inline constexpr double UE_SMALL_NUMBER = 1.e-8;
inline constexpr double KINDA_SMALL_NUMBER = UE_KINDA_SMALL_NUMBER;
inline constexpr double SMALL_NUMBER = UE_SMALL_NUMBER;
inline constexpr double UE_BIG_NUMBER = 3.4e+38;

struct FMath
{
	template <typename A, typename B>
	static constexpr std::common_type_t<A, B> Min(A X, B Y)
	{
		using T = std::common_type_t<A, B>;
		return static_cast<T>(X) <= static_cast<T>(Y) ? static_cast<T>(X) : static_cast<T>(Y);
	}

	template <typename A, typename B>
	static constexpr std::common_type_t<A, B> Max(A X, B Y)
	{
		using T = std::common_type_t<A, B>;
		return static_cast<T>(X) >= static_cast<T>(Y) ? static_cast<T>(X) : static_cast<T>(Y);
	}

	template <typename T>
	static constexpr T Min3(T X, T Y, T Z)
	{
		return Min(Min(X, Y), Z);
	}
	template <typename T>
	static constexpr T Max3(T X, T Y, T Z)
	{
		return Max(Max(X, Y), Z);
	}

	// MinValue when X is below it, MaxValue when above; X otherwise (NaN stays NaN).
	template <typename A, typename B, typename C>
	static constexpr std::common_type_t<A, B, C> Clamp(A X, B MinValue, C MaxValue)
	{
		using T = std::common_type_t<A, B, C>;
		const T Value = static_cast<T>(X);
		return Value < static_cast<T>(MinValue) ? static_cast<T>(MinValue)
												: (Value > static_cast<T>(MaxValue) ? static_cast<T>(MaxValue) : Value);
	}

	template <typename T>
	static constexpr T Abs(T X)
	{
		return X < static_cast<T>(0) ? -X : X;
	}
	// -1, 0 or 1.
	template <typename T>
	static constexpr T Sign(T X)
	{
		return X > static_cast<T>(0) ? static_cast<T>(1)
									 : (X < static_cast<T>(0) ? static_cast<T>(-1) : static_cast<T>(0));
	}
	template <typename T>
	static constexpr T Square(T X)
	{
		return X * X;
	}
	template <typename T>
	static constexpr T Cube(T X)
	{
		return X * X * X;
	}

	// A + (B - A) * Alpha; Alpha is not clamped.
	template <typename T, typename U>
	static constexpr T Lerp(const T& A, const T& B, const U& Alpha)
	{
		return static_cast<T>(A + (B - A) * Alpha);
	}

	static bool IsFinite(float X) { return std::isfinite(X); }
	static bool IsFinite(double X) { return std::isfinite(X); }
	static bool IsNaN(float X) { return std::isnan(X); }
	static bool IsNaN(double X) { return std::isnan(X); }

	static float Floor(float X) { return std::floor(X); }
	static double Floor(double X) { return std::floor(X); }
	static float Ceil(float X) { return std::ceil(X); }
	static double Ceil(double X) { return std::ceil(X); }
	// Fractional part X - Floor(X), in [0, 1).
	static double Frac(double X) { return X - std::floor(X); }
	// Integer conversions: NaN gives 0; results beyond int32 saturate. Round sends halves up (2.5 -> 3, -2.5 -> -2).
	static int32 FloorToInt(double X);
	static int32 CeilToInt(double X);
	static int32 RoundToInt(double X);
	static int32 TruncToInt(double X);
	static int64 FloorToInt64(double X);
	static int64 TruncToInt64(double X);
	static double RoundToDouble(double X);

	static float Sqrt(float X) { return std::sqrt(X); }
	static double Sqrt(double X) { return std::sqrt(X); }
	// 1 / Sqrt(X): infinity at 0, NaN below 0.
	static float InvSqrt(float X) { return 1.0f / std::sqrt(X); }
	static double InvSqrt(double X) { return 1.0 / std::sqrt(X); }
	static float Sin(float X) { return std::sin(X); }
	static double Sin(double X) { return std::sin(X); }
	static float Cos(float X) { return std::cos(X); }
	static double Cos(double X) { return std::cos(X); }
	static float Tan(float X) { return std::tan(X); }
	static double Tan(double X) { return std::tan(X); }
	static void SinCos(double* OutSin, double* OutCos, double X);
	static float Atan(float X) { return std::atan(X); }
	static double Atan(double X) { return std::atan(X); }
	static float Atan2(float Y, float X) { return std::atan2(Y, X); }
	static double Atan2(double Y, double X) { return std::atan2(Y, X); }
	// The input is clamped into [-1, 1] first, so rounding just past 1 gives 0 or pi instead of NaN.
	static float Acos(float X) { return std::acos(Clamp(X, -1.0f, 1.0f)); }
	static double Acos(double X) { return std::acos(Clamp(X, -1.0, 1.0)); }
	static float Asin(float X) { return std::asin(Clamp(X, -1.0f, 1.0f)); }
	static double Asin(double X) { return std::asin(Clamp(X, -1.0, 1.0)); }
	static float Exp(float X) { return std::exp(X); }
	static double Exp(double X) { return std::exp(X); }
	static float Loge(float X) { return std::log(X); }
	static double Loge(double X) { return std::log(X); }
	static float Pow(float X, float Y) { return std::pow(X, Y); }
	static double Pow(double X, double Y) { return std::pow(X, Y); }
	// Remainder with the sign of X; 0 when Y is 0 (instead of NaN).
	static float Fmod(float X, float Y);
	static double Fmod(double X, double Y);

	// |A - B| <= Tolerance, computed in the widest of the argument types.
	template <typename A, typename B, typename C = double>
	static bool IsNearlyEqual(A X, B Y, C Tolerance = UE_SMALL_NUMBER)
	{
		using T = std::common_type_t<A, B, C, float>;
		return std::fabs(static_cast<T>(X) - static_cast<T>(Y)) <= static_cast<T>(Tolerance);
	}
	template <typename A, typename C = double>
	static bool IsNearlyZero(A X, C Tolerance = UE_SMALL_NUMBER)
	{
		using T = std::common_type_t<A, C, float>;
		return std::fabs(static_cast<T>(X)) <= static_cast<T>(Tolerance);
	}

	static constexpr float DegreesToRadians(float Deg) { return Deg * (UE_PI / 180.0f); }
	static constexpr double DegreesToRadians(double Deg) { return Deg * (UE_DOUBLE_PI / 180.0); }
	static constexpr float RadiansToDegrees(float Rad) { return Rad * (180.0f / UE_PI); }
	static constexpr double RadiansToDegrees(double Rad) { return Rad * (180.0 / UE_DOUBLE_PI); }

	// Arguments of other types (integers, mixed float and double) take the double forms.
	template <typename T>
	static double Floor(T X)
	{
		return Floor(static_cast<double>(X));
	}
	template <typename T>
	static double Ceil(T X)
	{
		return Ceil(static_cast<double>(X));
	}
	template <typename T>
	static double Sqrt(T X)
	{
		return Sqrt(static_cast<double>(X));
	}
	template <typename T>
	static double InvSqrt(T X)
	{
		return InvSqrt(static_cast<double>(X));
	}
	template <typename T>
	static double Sin(T X)
	{
		return Sin(static_cast<double>(X));
	}
	template <typename T>
	static double Cos(T X)
	{
		return Cos(static_cast<double>(X));
	}
	template <typename T>
	static double Tan(T X)
	{
		return Tan(static_cast<double>(X));
	}
	template <typename T>
	static double Atan(T X)
	{
		return Atan(static_cast<double>(X));
	}
	template <typename A, typename B>
	static double Atan2(A Y, B X)
	{
		return Atan2(static_cast<double>(Y), static_cast<double>(X));
	}
	template <typename T>
	static double Acos(T X)
	{
		return Acos(static_cast<double>(X));
	}
	template <typename T>
	static double Asin(T X)
	{
		return Asin(static_cast<double>(X));
	}
	template <typename T>
	static double Exp(T X)
	{
		return Exp(static_cast<double>(X));
	}
	template <typename T>
	static double Loge(T X)
	{
		return Loge(static_cast<double>(X));
	}
	template <typename A, typename B>
	static double Pow(A X, B Y)
	{
		return Pow(static_cast<double>(X), static_cast<double>(Y));
	}
	template <typename A, typename B>
	static double Fmod(A X, B Y)
	{
		return Fmod(static_cast<double>(X), static_cast<double>(Y));
	}
	template <typename T>
	static bool IsFinite(T X)
	{
		return IsFinite(static_cast<double>(X));
	}
	template <typename T>
	static bool IsNaN(T X)
	{
		return IsNaN(static_cast<double>(X));
	}
	template <typename T>
	static constexpr double DegreesToRadians(T Deg)
	{
		return DegreesToRadians(static_cast<double>(Deg));
	}
	template <typename T>
	static constexpr double RadiansToDegrees(T Rad)
	{
		return RadiansToDegrees(static_cast<double>(Rad));
	}

	// An angle in degrees brought into (-180, 180].
	static double UnwindDegrees(double Deg);
	// The shortest signed turn in degrees from A to B, in (-180, 180].
	static double FindDeltaAngleDegrees(double A, double B) { return UnwindDegrees(B - A); }

	// Moves Current toward Target by the fraction Clamp(DeltaSeconds * Speed, 0, 1) of the gap; a Speed of 0 or
	// less jumps to Target, and so does a gap whose square is below 1e-8.
	static double FInterpTo(double Current, double Target, double DeltaSeconds, double Speed);
	// Moves toward Target at a constant rate of Speed units per second, never past it; Speed <= 0 jumps.
	static double FInterpConstantTo(double Current, double Target, double DeltaSeconds, double Speed);
	// The vector form of FInterpTo (defined with FVector).
	static FVector VInterpTo(const FVector& Current, const FVector& Target, double DeltaSeconds, double Speed);
	// The rotator form: each axis moves along its shortest turn and snaps within 1e-4 degrees (defined with
	// FRotator).
	static FRotator RInterpTo(const FRotator& Current, const FRotator& Target, double DeltaSeconds, double Speed);

	// Maps Value from [InMin, InMax] to [OutMin, OutMax], clamped to the output range; a zero-width input range
	// maps to OutMin when Value is below it, else OutMax.
	static double GetMappedRangeValueClamped(double InMin, double InMax, double OutMin, double OutMax, double Value);
};
