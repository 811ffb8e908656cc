#pragma once

// FTransform: scale, then rotation, then translation (a component's placement in its parent or the world).
// A * B applies A first, then B (A is local to B). Composition and Inverse are exact for uniform scales; with
// non-uniform scale under rotation the result keeps the componentwise scale product, as a transform of this
// form cannot express shear.

#include "Core/CoreTypes.h"
#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/String.h"
#include "Core/Vector.h"

struct FTransform
{
	FQuat Rotation = FQuat::Identity;
	FVector Translation = FVector::ZeroVector;
	FVector Scale3D = FVector::OneVector;

	constexpr FTransform() = default;
	explicit constexpr FTransform(const FVector& InTranslation)
		: Translation(InTranslation)
	{
	}
	explicit FTransform(const FRotator& InRotation, const FVector& InTranslation = FVector::ZeroVector,
		const FVector& InScale3D = FVector::OneVector);
	constexpr FTransform(const FQuat& InRotation, const FVector& InTranslation,
		const FVector& InScale3D = FVector::OneVector)
		: Rotation(InRotation)
		, Translation(InTranslation)
		, Scale3D(InScale3D)
	{
	}

	static const FTransform Identity;

	// Apply this transform, then Other.
	FTransform operator*(const FTransform& Other) const;

	// Scale, rotate, translate.
	FVector TransformPosition(const FVector& V) const;
	// Scale and rotate (a direction or offset; no translation).
	FVector TransformVector(const FVector& V) const;
	// Rotate only.
	FVector TransformVectorNoScale(const FVector& V) const;
	// The inverse of TransformPosition; a scale component of magnitude below 1e-8 maps that axis to 0.
	FVector InverseTransformPosition(const FVector& V) const;
	FVector InverseTransformVector(const FVector& V) const;
	FVector InverseTransformVectorNoScale(const FVector& V) const;
	// Rotation of this transform applied after Q.
	FQuat TransformRotation(const FQuat& Q) const;
	// The transform that undoes this one (same rule for tiny scales as InverseTransformPosition).
	FTransform Inverse() const;

	FVector GetLocation() const { return Translation; }
	FVector GetTranslation() const { return Translation; }
	void SetLocation(const FVector& InTranslation) { Translation = InTranslation; }
	void SetTranslation(const FVector& InTranslation) { Translation = InTranslation; }
	FQuat GetRotation() const { return Rotation; }
	void SetRotation(const FQuat& InRotation) { Rotation = InRotation; }
	FRotator Rotator() const;
	FVector GetScale3D() const { return Scale3D; }
	void SetScale3D(const FVector& InScale3D) { Scale3D = InScale3D; }
	// The rotated, scaled X, Y or Z axis; zero for EAxis::None.
	FVector GetScaledAxis(EAxis Axis) const;
	FVector GetUnitAxis(EAxis Axis) const;

	// Rotation (as orientations), translation and scale each within Tolerance.
	bool Equals(const FTransform& Other, double Tolerance = 1.e-4) const;
	bool ContainsNaN() const;
	// "<translation>|<rotator>|<scale>" using their ToString forms.
	FString ToString() const;
};

inline constexpr FTransform FTransform::Identity{};
