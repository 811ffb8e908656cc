#include "Engine/CameraComponent.h"

#include "Core/MathUtility.h"
#include "CoreUObject/Reflection.h"

KV_BEGIN_CLASS(UCameraComponent, "/Script/Engine")
KV_END_CLASS()

UCameraComponent::UCameraComponent() {}

void UCameraComponent::SetFieldOfView(float InFieldOfView)
{
	if (!FMath::IsFinite(InFieldOfView))
	{
		return;
	}
	FieldOfView = FMath::Clamp(InFieldOfView, MinFieldOfViewDeg, MaxFieldOfViewDeg);
}
