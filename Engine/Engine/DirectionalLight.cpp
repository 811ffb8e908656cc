/*
 * Registers the directional light actor for reflection and builds it around one light component
 * that also serves as its root.
 */
#include "Engine/DirectionalLight.h"

#include "CoreUObject/Reflection.h"
#include "Engine/DirectionalLightComponent.h"

BEGIN_CLASS(ADirectionalLight, "/Script/Engine")
FIELD_NOSAVE(LightComponent)
END_CLASS()

ADirectionalLight::ADirectionalLight()
{
	LightComponent = CreateDefaultSubobject<UDirectionalLightComponent>(FName(TEXT("LightComponent0")));
	SetRootComponent(LightComponent);
}
