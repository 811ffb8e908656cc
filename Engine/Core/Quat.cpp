#include "Core/Quat.h"

#include "Core/MathUtility.h"
#include "Core/Rotator.h"

#include <cmath>

namespace
{
// Below this horizontal length of the forward axis the pitch is treated as straight up or down, where yaw and
// roll turn about the same axis and only their difference (or sum) is defined.
constexpr double GimbalLockHorizontal = 1.e-7;
constexpr double NormalizedSquareTolerance = 1.e-4;
// Below this angle Slerp falls back to a normalised linear blend (the sine in the divisor vanishes).
constexpr double SlerpLinearCosine = 0.9999;
} // namespace

FQuat::FQuat(const FRotator& Rotator)
{
	// Yaw is right-handed about +Z; pitch up and roll right-side-down are left-handed about +Y and +X,
	// hence the negated half-angle sines.
	const double HalfPitch = FMath::DegreesToRadians(Rotator.Pitch) * 0.5;
	const double HalfYaw = FMath::DegreesToRadians(Rotator.Yaw) * 0.5;
	const double HalfRoll = FMath::DegreesToRadians(Rotator.Roll) * 0.5;
	const FQuat YawQuat(0.0, 0.0, std::sin(HalfYaw), std::cos(HalfYaw));
	const FQuat PitchQuat(0.0, -std::sin(HalfPitch), 0.0, std::cos(HalfPitch));
	const FQuat RollQuat(-std::sin(HalfRoll), 0.0, 0.0, std::cos(HalfRoll));
	*this = YawQuat * (PitchQuat * RollQuat);
}

FQuat::FQuat(const FVector& Axis, double AngleRad)
{
	const double HalfSin = std::sin(AngleRad * 0.5);
	X = Axis.X * HalfSin;
	Y = Axis.Y * HalfSin;
	Z = Axis.Z * HalfSin;
	W = std::cos(AngleRad * 0.5);
}

FQuat FQuat::operator*(const FQuat& Q) const
{
	return FQuat(W * Q.X + X * Q.W + Y * Q.Z - Z * Q.Y, W * Q.Y - X * Q.Z + Y * Q.W + Z * Q.X,
		W * Q.Z + X * Q.Y - Y * Q.X + Z * Q.W, W * Q.W - X * Q.X - Y * Q.Y - Z * Q.Z);
}

FQuat& FQuat::operator*=(const FQuat& Q)
{
	*this = *this * Q;
	return *this;
}

FVector FQuat::RotateVector(const FVector& V) const
{
	// v' = v + w t + q x t with t = 2 (q x v), the expanded form of q v q*.
	const FVector Q(X, Y, Z);
	const FVector T = (Q ^ V) * 2.0;
	return V + T * W + (Q ^ T);
}

FVector FQuat::UnrotateVector(const FVector& V) const
{
	return Inverse().RotateVector(V);
}

FRotator FQuat::Rotator() const
{
	const FVector Forward = GetForwardVector();
	const FVector Right = GetRightVector();
	const FVector Up = GetUpVector();
	const double Horizontal = Forward.Size2D();
	const double PitchDeg = FMath::RadiansToDegrees(std::atan2(Forward.Z, Horizontal));
	double YawDeg = 0.0;
	double RollDeg = 0.0;
	if (Horizontal > GimbalLockHorizontal)
	{
		YawDeg = FMath::RadiansToDegrees(std::atan2(Forward.Y, Forward.X));
		RollDeg = FMath::RadiansToDegrees(std::atan2(-Right.Z, Up.Z));
	}
	else
	{
		// Roll 0: the right axis then lies in the horizontal plane at (-sin yaw, cos yaw, 0).
		YawDeg = FMath::RadiansToDegrees(std::atan2(-Right.X, Right.Y));
	}
	return FRotator(FRotator::NormalizeAxis(PitchDeg), FRotator::NormalizeAxis(YawDeg),
		FRotator::NormalizeAxis(RollDeg));
}

FVector FQuat::GetForwardVector() const
{
	return RotateVector(FVector::ForwardVector);
}

FVector FQuat::GetRightVector() const
{
	return RotateVector(FVector::RightVector);
}

FVector FQuat::GetUpVector() const
{
	return RotateVector(FVector::UpVector);
}

double FQuat::Size() const
{
	return std::sqrt(SizeSquared());
}

void FQuat::Normalize(double Tolerance)
{
	const double SquareSum = SizeSquared();
	if (!(SquareSum >= Tolerance) || !std::isfinite(SquareSum))
	{
		*this = Identity;
		return;
	}
	const double Scale = 1.0 / std::sqrt(SquareSum);
	X *= Scale;
	Y *= Scale;
	Z *= Scale;
	W *= Scale;
}

FQuat FQuat::GetNormalized(double Tolerance) const
{
	FQuat Result = *this;
	Result.Normalize(Tolerance);
	return Result;
}

bool FQuat::IsNormalized() const
{
	return std::fabs(1.0 - SizeSquared()) < NormalizedSquareTolerance;
}

bool FQuat::IsIdentity(double Tolerance) const
{
	return Equals(Identity, Tolerance);
}

bool FQuat::Equals(const FQuat& Q, double Tolerance) const
{
	const bool bSameSign = std::fabs(X - Q.X) <= Tolerance && std::fabs(Y - Q.Y) <= Tolerance
		&& std::fabs(Z - Q.Z) <= Tolerance && std::fabs(W - Q.W) <= Tolerance;
	const bool bOppositeSign = std::fabs(X + Q.X) <= Tolerance && std::fabs(Y + Q.Y) <= Tolerance
		&& std::fabs(Z + Q.Z) <= Tolerance && std::fabs(W + Q.W) <= Tolerance;
	return bSameSign || bOppositeSign;
}

bool FQuat::ContainsNaN() const
{
	return !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z) || !std::isfinite(W);
}

double FQuat::AngularDistance(const FQuat& Q) const
{
	const double InnerProduct = X * Q.X + Y * Q.Y + Z * Q.Z + W * Q.W;
	return std::acos(FMath::Clamp(2.0 * InnerProduct * InnerProduct - 1.0, -1.0, 1.0));
}

FQuat FQuat::Slerp(const FQuat& A, const FQuat& B, double Alpha)
{
	double Cosine = A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
	// Q and -Q are the same rotation: take the one on A's side for the shorter arc.
	const double Sign = Cosine < 0.0 ? -1.0 : 1.0;
	Cosine *= Sign;
	double ScaleA = 1.0 - Alpha;
	double ScaleB = Alpha;
	if (Cosine < SlerpLinearCosine)
	{
		const double Omega = std::acos(Cosine);
		const double InvSin = 1.0 / std::sin(Omega);
		ScaleA = std::sin((1.0 - Alpha) * Omega) * InvSin;
		ScaleB = std::sin(Alpha * Omega) * InvSin;
	}
	ScaleB *= Sign;
	const FQuat Result(ScaleA * A.X + ScaleB * B.X, ScaleA * A.Y + ScaleB * B.Y, ScaleA * A.Z + ScaleB * B.Z,
		ScaleA * A.W + ScaleB * B.W);
	return Result.GetNormalized();
}

FString FQuat::ToString() const
{
	return FString::Printf(TEXT("X=%.9f Y=%.9f Z=%.9f W=%.9f"), X, Y, Z, W);
}
