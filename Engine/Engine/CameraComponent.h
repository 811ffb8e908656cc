#pragma once

// UCameraComponent: a point of view: its world location and rotation (forward = the rotated +X axis) and a
// horizontal field of view in degrees. The player controller's view point is the first active camera of the
// pawn it controls.

#include "Engine/SceneComponent.h"

class UCameraComponent : public USceneComponent
{
	DECLARE_CLASS(UCameraComponent, USceneComponent)

public:
	UCameraComponent();

	float FieldOfView = 90.0f; // degrees, horizontal

	// Clamped into [MinFieldOfViewDeg, MaxFieldOfViewDeg]; a value that is not finite is ignored.
	void SetFieldOfView(float InFieldOfView);

	static constexpr float MinFieldOfViewDeg = 5.0f;
	static constexpr float MaxFieldOfViewDeg = 170.0f;
};
