/*
 * Implements a placement that scales, then rotates, then moves, with its composition and inverses.
 * Positions take all three steps, vectors drop the translation, and the NoScale forms only rotate.
 * The inverse forms undo the steps in reverse order and remove scale by multiplying with a guarded
 * reciprocal. Nothing is cached, so each result follows the current field values.
 */
#include "Core/Transform.h"

#include <cmath>

namespace
{
constexpr double TinyScale = 1.e-8;

double SafeReciprocal(double Value)
{
	return std::fabs(Value) < TinyScale ? 0.0 : 1.0 / Value;
}

// Inverts per axis, giving 0 instead of infinity for a collapsed one: (2, 0, -4) becomes (0.5, 0,
// -0.25).
FVector SafeReciprocal(const FVector& V)
{
	return FVector(SafeReciprocal(V.X), SafeReciprocal(V.Y), SafeReciprocal(V.Z));
}
} // namespace

FTransform::FTransform(const FRotator& InRotation, const FVector& InTranslation, const FVector& InScale3D)
	: Rotation(InRotation.Quaternion())
	, Translation(InTranslation)
	, Scale3D(InScale3D)
{
}

FTransform FTransform::operator*(const FTransform& Other) const
{
	FTransform Result;
	// The right-hand quaternion acts first, so this turns by this transform and then by Other.
	Result.Rotation = Other.Rotation * Rotation;
	Result.Scale3D = Scale3D * Other.Scale3D;
	// Other scales and turns this offset too: (1, 0, 0) under an Other with scale 2 and
	// translation (10, 0, 0) lands at (12, 0, 0).
	Result.Translation = Other.TransformPosition(Translation);
	return Result;
}

FVector FTransform::TransformPosition(const FVector& V) const
{
	return Rotation.RotateVector(V * Scale3D) + Translation;
}

FVector FTransform::TransformVector(const FVector& V) const
{
	return Rotation.RotateVector(V * Scale3D);
}

FVector FTransform::TransformVectorNoScale(const FVector& V) const
{
	return Rotation.RotateVector(V);
}

FVector FTransform::InverseTransformPosition(const FVector& V) const
{
	// Scale comes out last, in local axes. Going through Inverse instead would lose exactness for
	// a rotated non-uniform scale.
	return Rotation.UnrotateVector(V - Translation) * SafeReciprocal(Scale3D);
}

FVector FTransform::InverseTransformVector(const FVector& V) const
{
	return Rotation.UnrotateVector(V) * SafeReciprocal(Scale3D);
}

FVector FTransform::InverseTransformVectorNoScale(const FVector& V) const
{
	return Rotation.UnrotateVector(V);
}

FQuat FTransform::TransformRotation(const FQuat& Q) const
{
	return Rotation * Q;
}

FTransform FTransform::Inverse() const
{
	FTransform Result;
	Result.Rotation = Rotation.Inverse();
	Result.Scale3D = SafeReciprocal(Scale3D);
	// This is where InverseTransformPosition sends the origin. Scale 2 with translation (10, 0, 0)
	// inverts to scale 0.5 and translation (-5, 0, 0), which takes (12, 0, 0) back to (1, 0, 0).
	Result.Translation = Result.Rotation.RotateVector(-Translation) * Result.Scale3D;
	return Result;
}

FRotator FTransform::Rotator() const
{
	return Rotation.Rotator();
}

FVector FTransform::GetScaledAxis(EAxis Axis) const
{
	switch (Axis)
	{
		case EAxis::X:
			return TransformVector(FVector::ForwardVector);
		case EAxis::Y:
			return TransformVector(FVector::RightVector);
		case EAxis::Z:
			return TransformVector(FVector::UpVector);
		case EAxis::None:
			break;
	}
	return FVector::ZeroVector;
}

FVector FTransform::GetUnitAxis(EAxis Axis) const
{
	switch (Axis)
	{
		case EAxis::X:
			return Rotation.GetForwardVector();
		case EAxis::Y:
			return Rotation.GetRightVector();
		case EAxis::Z:
			return Rotation.GetUpVector();
		case EAxis::None:
			break;
	}
	return FVector::ZeroVector;
}

bool FTransform::Equals(const FTransform& Other, double Tolerance) const
{
	return Rotation.Equals(Other.Rotation, Tolerance) && Translation.Equals(Other.Translation, Tolerance)
		&& Scale3D.Equals(Other.Scale3D, Tolerance);
}

bool FTransform::ContainsNaN() const
{
	return Rotation.ContainsNaN() || Translation.ContainsNaN() || Scale3D.ContainsNaN();
}

FString FTransform::ToString() const
{
	return Translation.ToString() + TEXT("|") + Rotator().ToString() + TEXT("|") + Scale3D.ToString();
}
