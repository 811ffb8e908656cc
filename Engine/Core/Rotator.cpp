/*
 * Turns pitch, yaw and roll in degrees into axes, rotated vectors and quaternions, and keeps
 * angles in range. ComputeAxes builds the matrix columns that the right, up and unit axis getters
 * and both vector rotations read, while Vector computes the forward column alone because roll does
 * not affect it. Inversion goes through FQuat, since negating the three angles does not undo a
 * combined rotation.
 */
#include "Core/Rotator.h"

#include "Core/MathUtility.h"
#include "Core/Quat.h"

#include <cmath>

namespace
{
// The three rotated unit axes of a rotator: the columns of its rotation matrix.
struct FRotatedAxes
{
	FVector X; // forward
	FVector Y; // right
	FVector Z; // up
};

FRotatedAxes ComputeAxes(const FRotator& R)
{
	double SP = 0.0;
	double CP = 0.0;
	double SY = 0.0;
	double CY = 0.0;
	double SR = 0.0;
	double CR = 0.0;
	FMath::SinCos(&SP, &CP, FMath::DegreesToRadians(R.Pitch));
	FMath::SinCos(&SY, &CY, FMath::DegreesToRadians(R.Yaw));
	FMath::SinCos(&SR, &CR, FMath::DegreesToRadians(R.Roll));

	// Yaw(Z) * Pitch(Y) * Roll(X) applied to each unit axis.
	FRotatedAxes Axes;
	Axes.X = FVector(CP * CY, CP * SY, SP);
	// With yaw 90 and the other angles 0 this is (-1, 0, 0): right swings to -X as forward swings
	// to +Y.
	Axes.Y = FVector(SR * SP * CY - CR * SY, SR * SP * SY + CR * CY, -SR * CP);
	Axes.Z = FVector(-(CR * SP * CY + SR * SY), CY * SR - CR * SP * SY, CR * CP);
	return Axes;
}
} // namespace

FRotator::FRotator(const FQuat& Quat)
{
	*this = Quat.Rotator();
}

FRotator& FRotator::operator+=(const FRotator& R)
{
	// Sums are stored unwrapped: 350 plus 20 stays 370 until Normalize or Clamp is applied.
	Pitch += R.Pitch;
	Yaw += R.Yaw;
	Roll += R.Roll;
	return *this;
}

FRotator& FRotator::operator-=(const FRotator& R)
{
	Pitch -= R.Pitch;
	Yaw -= R.Yaw;
	Roll -= R.Roll;
	return *this;
}

FVector FRotator::Vector() const
{
	double SP = 0.0;
	double CP = 0.0;
	double SY = 0.0;
	double CY = 0.0;
	FMath::SinCos(&SP, &CP, FMath::DegreesToRadians(Pitch));
	FMath::SinCos(&SY, &CY, FMath::DegreesToRadians(Yaw));
	return FVector(CP * CY, CP * SY, SP);
}

FVector FRotator::GetRightVector() const
{
	return ComputeAxes(*this).Y;
}

FVector FRotator::GetUpVector() const
{
	return ComputeAxes(*this).Z;
}

FVector FRotator::GetUnitAxis(EAxis Axis) const
{
	const FRotatedAxes Axes = ComputeAxes(*this);
	switch (Axis)
	{
		case EAxis::X:
			return Axes.X;
		case EAxis::Y:
			return Axes.Y;
		case EAxis::Z:
			return Axes.Z;
		case EAxis::None:
			break;
	}
	return FVector::ZeroVector;
}

FVector FRotator::RotateVector(const FVector& V) const
{
	const FRotatedAxes Axes = ComputeAxes(*this);
	// The matrix times V, as a sum of its columns: under yaw 90, (1, 0, 0) becomes (0, 1, 0).
	return Axes.X * V.X + Axes.Y * V.Y + Axes.Z * V.Z;
}

FVector FRotator::UnrotateVector(const FVector& V) const
{
	// The matrix is orthonormal: its transpose is its inverse.
	const FRotatedAxes Axes = ComputeAxes(*this);
	// Each dot product is V's component along one rotated axis, so under yaw 90 (0, 1, 0) goes
	// back to (1, 0, 0).
	return FVector(Axes.X | V, Axes.Y | V, Axes.Z | V);
}

FQuat FRotator::Quaternion() const
{
	return FQuat(*this);
}

FRotator FRotator::GetInverse() const
{
	return Quaternion().Inverse().Rotator();
}

double FRotator::NormalizeAxis(double AngleDeg)
{
	return FMath::UnwindDegrees(AngleDeg);
}

double FRotator::ClampAxis(double AngleDeg)
{
	// fmod keeps the sign of the angle: 450 gives 90, while -90 stays -90 and is lifted to 270
	// below.
	double Result = std::fmod(AngleDeg, 360.0);
	if (Result < 0.0)
	{
		Result += 360.0;
	}
	// fmod of a tiny negative angle plus 360 can round to exactly 360.
	if (Result >= 360.0)
	{
		Result = 0.0;
	}
	return Result;
}

void FRotator::Normalize()
{
	Pitch = NormalizeAxis(Pitch);
	Yaw = NormalizeAxis(Yaw);
	Roll = NormalizeAxis(Roll);
}

FRotator FRotator::GetNormalized() const
{
	FRotator Result = *this;
	Result.Normalize();
	return Result;
}

FRotator FRotator::Clamp() const
{
	return FRotator(ClampAxis(Pitch), ClampAxis(Yaw), ClampAxis(Roll));
}

bool FRotator::Equals(const FRotator& R, double Tolerance) const
{
	// Wrapping the difference makes 359 and 1 lie 2 degrees apart, not 358. Angles are compared
	// one by one, so (0, 0, 0) and (180, 180, 180) differ although they give the same axes. A NaN
	// angle compares as unequal.
	return std::fabs(NormalizeAxis(Pitch - R.Pitch)) <= Tolerance && std::fabs(NormalizeAxis(Yaw - R.Yaw)) <= Tolerance
		&& std::fabs(NormalizeAxis(Roll - R.Roll)) <= Tolerance;
}

bool FRotator::IsNearlyZero(double Tolerance) const
{
	return std::fabs(NormalizeAxis(Pitch)) <= Tolerance && std::fabs(NormalizeAxis(Yaw)) <= Tolerance
		&& std::fabs(NormalizeAxis(Roll)) <= Tolerance;
}

bool FRotator::ContainsNaN() const
{
	return !std::isfinite(Pitch) || !std::isfinite(Yaw) || !std::isfinite(Roll);
}

FString FRotator::ToString() const
{
	return FString::Printf(TEXT("P=%f Y=%f R=%f"), Pitch, Yaw, Roll);
}

FRotator FMath::RInterpTo(const FRotator& Current, const FRotator& Target, double DeltaSeconds, double Speed)
{
	// A speed of zero or less means no smoothing: the result jumps to Target.
	if (Speed <= 0.0)
	{
		return Target;
	}
	const FRotator Delta(FindDeltaAngleDegrees(Current.Pitch, Target.Pitch),
		FindDeltaAngleDegrees(Current.Yaw, Target.Yaw), FindDeltaAngleDegrees(Current.Roll, Target.Roll));
	if (Delta.IsNearlyZero(UE_KINDA_SMALL_NUMBER))
	{
		// Snaps to Target when close, because steps by a fraction of the remainder would only
		// approach it.
		return Target;
	}
	// The clamp prevents overshoot: speed 5 over 0.1 s covers half the remaining delta, and over
	// 0.5 s the product 2.5 is cut to 1, the whole delta.
	const double Alpha = Clamp(DeltaSeconds * Speed, 0.0, 1.0);
	// The sum is not wrapped, so an angle can leave the normalised range.
	return Current + Delta * Alpha;
}
