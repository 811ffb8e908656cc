#pragma once

// FQuat: a rotation quaternion of doubles (X, Y, Z vector part, W scalar part), same axes and angle signs as
// FRotator. A * B is the rotation that applies B first, then A. The rotation queries assume a unit quaternion.

#include "Core/CoreTypes.h"
#include "Core/String.h"
#include "Core/Vector.h"

struct FRotator;

struct FQuat
{
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;
	double W = 1.0;

	constexpr FQuat() = default;
	constexpr FQuat(double InX, double InY, double InZ, double InW)
		: X(InX)
		, Y(InY)
		, Z(InZ)
		, W(InW)
	{
	}
	explicit FQuat(const FRotator& Rotator);
	// A rotation of AngleRad radians about Axis, which must be a unit vector; the angle is right-handed in
	// these coordinates, so about +Z a positive angle turns +X toward +Y (a yaw).
	FQuat(const FVector& Axis, double AngleRad);

	static const FQuat Identity;

	// Hamilton product: (A * B).RotateVector(V) == A.RotateVector(B.RotateVector(V)).
	FQuat operator*(const FQuat& Q) const;
	FQuat& operator*=(const FQuat& Q);
	// Exact compare of the components; Equals treats Q and -Q as the same rotation.
	constexpr bool operator==(const FQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
	constexpr bool operator!=(const FQuat& Q) const { return !(*this == Q); }

	FVector RotateVector(const FVector& V) const;
	FVector UnrotateVector(const FVector& V) const;
	// The conjugate: the inverse rotation of a unit quaternion.
	FQuat Inverse() const { return FQuat(-X, -Y, -Z, W); }
	// Pitch, yaw and roll in (-180, 180]; at straight up or down (pitch +-90) the roll is folded into the yaw.
	FRotator Rotator() const;
	FVector GetForwardVector() const;
	FVector GetRightVector() const;
	FVector GetUpVector() const;

	double Size() const;
	constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }
	// Scales to unit size; a quaternion whose square is below Tolerance (or not finite) becomes Identity.
	void Normalize(double Tolerance = 1.e-8);
	FQuat GetNormalized(double Tolerance = 1.e-8) const;
	bool IsNormalized() const;
	bool IsIdentity(double Tolerance = 1.e-8) const;
	// True when both describe the same rotation within Tolerance per component (Q and -Q are equal).
	bool Equals(const FQuat& Q, double Tolerance = 1.e-4) const;
	bool ContainsNaN() const;
	// The angle between the two rotations in radians, in [0, pi].
	double AngularDistance(const FQuat& Q) const;
	// Spherical interpolation along the shorter arc; Alpha 0 gives A, 1 gives B; the result is normalised.
	static FQuat Slerp(const FQuat& A, const FQuat& B, double Alpha);
	// "X=%.9f Y=%.9f Z=%.9f W=%.9f"
	FString ToString() const;
};

inline constexpr FQuat FQuat::Identity{0.0, 0.0, 0.0, 1.0};
