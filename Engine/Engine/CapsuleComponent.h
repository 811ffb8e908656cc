#pragma once

// UCapsuleComponent: an upright capsule (the pawn shape): a radius and a half height measured from the centre
// to the tip of a cap, so the half height is at least the radius. Scaled values use the component's world
// scale: the radius takes the smaller of X and Y, the half height takes Z.

#include "Engine/PrimitiveComponent.h"

class UCapsuleComponent : public UPrimitiveComponent
{
	DECLARE_CLASS(UCapsuleComponent, UPrimitiveComponent)

public:
	UCapsuleComponent();

	// Radius and half height in cm; negative values become 0 and the half height is raised to the radius.
	// bUpdateOverlaps is accepted for the callers' sake: the shape change is always reported to the world.
	void SetCapsuleSize(float InRadius, float InHalfHeight, bool bUpdateOverlaps = true);
	// Same, for use in constructors.
	void InitCapsuleSize(float InRadius, float InHalfHeight);
	void SetCapsuleRadius(float InRadius, bool bUpdateOverlaps = true);
	void SetCapsuleHalfHeight(float InHalfHeight, bool bUpdateOverlaps = true);

	float GetUnscaledCapsuleRadius() const { return CapsuleRadius; }
	float GetUnscaledCapsuleHalfHeight() const { return CapsuleHalfHeight; }
	float GetScaledCapsuleRadius() const;
	float GetScaledCapsuleHalfHeight() const;

	FBox CalcBounds(const FTransform& LocalToWorld) const override;

private:
	float CapsuleRadius = 22.0f;
	float CapsuleHalfHeight = 44.0f;
};
