#pragma once

// FRotator: an orientation as Pitch, Yaw and Roll in degrees (doubles). Conventions:
// positive Yaw turns +X toward +Y about +Z; positive Pitch raises the nose (+X toward +Z); positive Roll lowers
// the right side (+Y toward -Z). A rotation applies Roll first, then Pitch, then Yaw, so the forward vector is
// (cos P cos Y, cos P sin Y, sin P) whatever the roll.

#include "Core/CoreTypes.h"
#include "Core/String.h"
#include "Core/Vector.h"

struct FQuat;

enum class EAxis : uint8
{
	None,
	X,
	Y,
	Z,
};

struct FRotator
{
	double Pitch = 0.0; // degrees, about +Y, positive nose up
	double Yaw = 0.0;   // degrees, about +Z, positive from +X toward +Y
	double Roll = 0.0;  // degrees, about +X, positive right side down

	constexpr FRotator() = default;
	constexpr FRotator(double InPitch, double InYaw, double InRoll)
		: Pitch(InPitch)
		, Yaw(InYaw)
		, Roll(InRoll)
	{
	}
	explicit FRotator(const FQuat& Quat);

	static const FRotator ZeroRotator;

	constexpr FRotator operator+(const FRotator& R) const
	{
		return FRotator(Pitch + R.Pitch, Yaw + R.Yaw, Roll + R.Roll);
	}
	constexpr FRotator operator-(const FRotator& R) const
	{
		return FRotator(Pitch - R.Pitch, Yaw - R.Yaw, Roll - R.Roll);
	}
	constexpr FRotator operator*(double Scale) const { return FRotator(Pitch * Scale, Yaw * Scale, Roll * Scale); }
	FRotator& operator+=(const FRotator& R);
	FRotator& operator-=(const FRotator& R);
	// Exact compare of the stored angles (360 and 0 differ); Equals compares orientations.
	constexpr bool operator==(const FRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
	constexpr bool operator!=(const FRotator& R) const { return !(*this == R); }

	// The unit forward vector (the rotated +X axis).
	FVector Vector() const;
	FVector GetForwardVector() const { return Vector(); }
	// The rotated +Y axis.
	FVector GetRightVector() const;
	// The rotated +Z axis.
	FVector GetUpVector() const;
	// The rotated X, Y or Z axis; zero for EAxis::None.
	FVector GetUnitAxis(EAxis Axis) const;
	// V rotated by this orientation (roll, then pitch, then yaw).
	FVector RotateVector(const FVector& V) const;
	// The inverse of RotateVector.
	FVector UnrotateVector(const FVector& V) const;
	FQuat Quaternion() const;
	// The rotation that undoes this one.
	FRotator GetInverse() const;

	// Each angle brought into (-180, 180].
	static double NormalizeAxis(double AngleDeg);
	// Each angle brought into [0, 360).
	static double ClampAxis(double AngleDeg);
	void Normalize();
	FRotator GetNormalized() const;
	// Every angle in [0, 360).
	FRotator Clamp() const;
	// True when each angle differs from the other's by at most Tolerance degrees, modulo 360.
	bool Equals(const FRotator& R, double Tolerance = 1.e-4) const;
	bool IsNearlyZero(double Tolerance = 1.e-4) const;
	constexpr bool IsZero() const { return Pitch == 0.0 && Yaw == 0.0 && Roll == 0.0; }
	// True when any angle is NaN or infinite.
	bool ContainsNaN() const;
	// "P=%f Y=%f R=%f"
	FString ToString() const;
};

inline constexpr FRotator FRotator::ZeroRotator{0.0, 0.0, 0.0};
