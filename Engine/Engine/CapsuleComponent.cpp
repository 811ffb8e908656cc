/*
 * Keeps a capsule's radius and half height valid and derives its scaled sizes and bounds. The
 * setters all go through InitCapsuleSize, which holds the half height at or above the radius.
 */
#include "Engine/CapsuleComponent.h"

#include "Core/MathUtility.h"
#include "CoreUObject/Reflection.h"

#include <cmath>

BEGIN_CLASS(UCapsuleComponent, "/Script/Engine")
END_CLASS()

namespace
{
float SanitiseLength(float Value)
{
	return std::isfinite(Value) && Value > 0.0f ? Value : 0.0f;
}
} // namespace

UCapsuleComponent::UCapsuleComponent() {}

void UCapsuleComponent::InitCapsuleSize(float InRadius, float InHalfHeight)
{
	// The radius is set first because the half height is raised to the new one: (50, 30) is stored
	// as 50 and 50.
	CapsuleRadius = SanitiseLength(InRadius);
	CapsuleHalfHeight = FMath::Max(SanitiseLength(InHalfHeight), CapsuleRadius);
}

void UCapsuleComponent::SetCapsuleSize(float InRadius, float InHalfHeight, bool bUpdateOverlaps)
{
	InitCapsuleSize(InRadius, InHalfHeight);
	UpdateBounds();
}

void UCapsuleComponent::SetCapsuleRadius(float InRadius, bool bUpdateOverlaps)
{
	// A raised half height stays raised: from 22/44, radius 60 gives 60/60, and going back to 22
	// gives 22/60.
	SetCapsuleSize(InRadius, CapsuleHalfHeight, bUpdateOverlaps);
}

void UCapsuleComponent::SetCapsuleHalfHeight(float InHalfHeight, bool bUpdateOverlaps)
{
	SetCapsuleSize(CapsuleRadius, InHalfHeight, bUpdateOverlaps);
}

float UCapsuleComponent::GetScaledCapsuleRadius() const
{
	const FVector Scale = GetComponentScale().GetAbs();
	return CapsuleRadius * static_cast<float>(FMath::Min(Scale.X, Scale.Y));
}

float UCapsuleComponent::GetScaledCapsuleHalfHeight() const
{
	const FVector Scale = GetComponentScale().GetAbs();
	const float Radius = GetScaledCapsuleRadius();
	// Uneven scale can break the rule again: 22/44 at scale (2, 2, 0.5) gives radius 44 and half
	// height 22, raised to 44.
	return FMath::Max(CapsuleHalfHeight * static_cast<float>(Scale.Z), Radius);
}

FBox UCapsuleComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	const FVector Scale = LocalToWorld.GetScale3D().GetAbs();
	const double Radius = CapsuleRadius * FMath::Min(Scale.X, Scale.Y);
	const double HalfHeight = FMath::Max(CapsuleHalfHeight * Scale.Z, Radius);
	// The capsule stays upright whatever its rotation, so its box is axis-aligned around the centre.
	return FBox::BuildAABB(LocalToWorld.GetLocation(), FVector(Radius, Radius, HalfHeight));
}
