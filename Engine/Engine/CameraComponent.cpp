/*
 * Bounds the camera's field of view: asking for 200 stores 170, and NaN keeps the old value.
 */
#include "Engine/CameraComponent.h"

#include "Core/MathUtility.h"
#include "CoreUObject/Reflection.h"

BEGIN_CLASS(UCameraComponent, "/Script/Engine")
END_CLASS()

UCameraComponent::UCameraComponent() {}

void UCameraComponent::SetFieldOfView(float InFieldOfView)
{
	if (!FMath::IsFinite(InFieldOfView))
	{
		return;
	}
	FieldOfView = FMath::Clamp(InFieldOfView, MinFieldOfViewDeg, MaxFieldOfViewDeg);
}
