/*
 * Does the vector work that needs square roots, trigonometry, hashing or formatting. Lengths are
 * compared as squares first, so a root is taken only when a result needs it. Normalising and
 * clamping write their guards as negated comparisons, because every comparison with NaN is false
 * and the negation then sends NaN down the rejecting branch.
 */
#include "Core/Vector.h"

#include "Core/MathUtility.h"
#include "Core/Rotator.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr double MinClampSize = 1.e-4;
constexpr double NormalizedSquareTolerance = 1.e-4;

uint32 HashDouble(double Value)
{
	// +0 and -0 compare equal, so they must hash alike.
	const double Canonical = Value == 0.0 ? 0.0 : Value;
	uint64 Bits = 0;
	// Copying the bytes is the defined way to read a double's bits; a pointer cast would break the
	// aliasing rules.
	std::memcpy(&Bits, &Canonical, sizeof(Bits));
	return GetTypeHash(Bits);
}
} // namespace

FVector& FVector::operator+=(const FVector& V)
{
	X += V.X;
	Y += V.Y;
	Z += V.Z;
	return *this;
}

FVector& FVector::operator-=(const FVector& V)
{
	X -= V.X;
	Y -= V.Y;
	Z -= V.Z;
	return *this;
}

FVector& FVector::operator*=(const FVector& V)
{
	X *= V.X;
	Y *= V.Y;
	Z *= V.Z;
	return *this;
}

FVector& FVector::operator*=(double Scale)
{
	X *= Scale;
	Y *= Scale;
	Z *= Scale;
	return *this;
}

// Scale is passed by value, so dividing a vector by its own X still uses the original X for Y and
// Z.
FVector& FVector::operator/=(double Scale)
{
	X /= Scale;
	Y /= Scale;
	Z /= Scale;
	return *this;
}

double FVector::Size() const
{
	return std::sqrt(SizeSquared());
}

double FVector::Size2D() const
{
	return std::sqrt(SizeSquared2D());
}

FVector FVector::GetSafeNormal(double Tolerance) const
{
	// Tolerance is compared with this square, not with the length. (3, 4, 0) gives 25, a scale of
	// 0.2 and the result (0.6, 0.8, 0). Finite components near 1e200 overflow here to infinity and
	// yield zero.
	const double SquareSum = SizeSquared();
	// A zero length has no direction whatever the tolerance: 1 / sqrt(0) would turn it into NaN.
	if (!(SquareSum >= Tolerance) || !(SquareSum > 0.0) || !std::isfinite(SquareSum))
	{
		return ZeroVector;
	}
	const double Scale = 1.0 / std::sqrt(SquareSum);
	return FVector(X * Scale, Y * Scale, Z * Scale);
}

FVector FVector::GetSafeNormal2D(double Tolerance) const
{
	const double SquareSum = SizeSquared2D();
	// A zero length has no direction whatever the tolerance: 1 / sqrt(0) would turn it into NaN.
	if (!(SquareSum >= Tolerance) || !(SquareSum > 0.0) || !std::isfinite(SquareSum))
	{
		return ZeroVector;
	}
	const double Scale = 1.0 / std::sqrt(SquareSum);
	return FVector(X * Scale, Y * Scale, 0.0);
}

bool FVector::Normalize(double Tolerance)
{
	const FVector Normal = GetSafeNormal(Tolerance);
	// An exact zero test is enough, since a successful normal has length 1 and so at least one
	// non-zero component.
	if (Normal.IsZero())
	{
		return false;
	}
	*this = Normal;
	return true;
}

FVector FVector::GetClampedToMaxSize(double MaxSize) const
{
	// Also catches a negative or NaN limit, which squaring below would hide or let through.
	if (!(MaxSize >= MinClampSize))
	{
		return ZeroVector;
	}
	const double SquareSum = SizeSquared();
	if (SquareSum > MaxSize * MaxSize)
	{
		// For (6, 8, 0) and a limit of 5, 100 exceeds 25, so the scale is 5 / 10 and the result is
		// (3, 4, 0).
		const double Scale = MaxSize / std::sqrt(SquareSum);
		return FVector(X * Scale, Y * Scale, Z * Scale);
	}
	return *this;
}

FVector FVector::GetClampedToMaxSize2D(double MaxSize) const
{
	if (!(MaxSize >= MinClampSize))
	{
		return FVector(0.0, 0.0, Z);
	}
	const double SquareSum = SizeSquared2D();
	if (SquareSum > MaxSize * MaxSize)
	{
		const double Scale = MaxSize / std::sqrt(SquareSum);
		return FVector(X * Scale, Y * Scale, Z);
	}
	return *this;
}

FVector FVector::GetAbs() const
{
	return FVector(std::fabs(X), std::fabs(Y), std::fabs(Z));
}

double FVector::GetAbsMax() const
{
	return GetAbs().GetMax();
}

FRotator FVector::Rotation() const
{
	// Without this exit a vector of signed zeros could get a yaw of 180, because atan2(0, -0) is
	// pi.
	if (IsZero())
	{
		return FRotator::ZeroRotator;
	}
	const double YawDeg = FMath::RadiansToDegrees(std::atan2(Y, X));
	// Size2D is not negative, so pitch stays within -90 to 90. Straight up, (0, 0, 5), gives pitch
	// 90 and yaw 0.
	const double PitchDeg = FMath::RadiansToDegrees(std::atan2(Z, Size2D()));
	return FRotator(PitchDeg, YawDeg, 0.0);
}

FRotator FVector::ToOrientationRotator() const
{
	return Rotation();
}

bool FVector::Equals(const FVector& V, double Tolerance) const
{
	// A NaN on either side compares false, and so do two equal infinities, whose difference is
	// NaN.
	return std::fabs(X - V.X) <= Tolerance && std::fabs(Y - V.Y) <= Tolerance && std::fabs(Z - V.Z) <= Tolerance;
}

bool FVector::IsNearlyZero(double Tolerance) const
{
	return std::fabs(X) <= Tolerance && std::fabs(Y) <= Tolerance && std::fabs(Z) <= Tolerance;
}

bool FVector::IsNormalized() const
{
	return std::fabs(1.0 - SizeSquared()) < NormalizedSquareTolerance;
}

bool FVector::ContainsNaN() const
{
	return !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z);
}

FString FVector::ToString() const
{
	return FString::Printf(TEXT("X=%3.3f Y=%3.3f Z=%3.3f"), X, Y, Z);
}

uint32 GetTypeHash(const FVector& V)
{
	return HashCombine(HashCombine(HashDouble(V.X), HashDouble(V.Y)), HashDouble(V.Z));
}

FVector FMath::VInterpTo(const FVector& Current, const FVector& Target, double DeltaSeconds, double Speed)
{
	if (Speed <= 0.0)
	{
		return Target;
	}
	// Steps proportional to the gap only approach the target, so a small enough gap snaps to it
	// and ends the motion.
	const FVector Gap = Target - Current;
	if (Gap.SizeSquared() < UE_SMALL_NUMBER)
	{
		return Target;
	}
	// The clamp prevents overshoot on a long frame. With 0.1 s and speed 5 the step covers half
	// the gap; from 0.2 s on it reaches the target.
	return Current + Gap * Clamp(DeltaSeconds * Speed, 0.0, 1.0);
}
