/*
 * Builds the sky light actor around one component, made as a default subobject and set as root.
 */
#include "Engine/SkyLight.h"

#include "CoreUObject/Reflection.h"
#include "Engine/SkyLightComponent.h"

BEGIN_CLASS(ASkyLight, "/Script/Engine")
FIELD_NOSAVE(LightComponent)
END_CLASS()

ASkyLight::ASkyLight()
{
	LightComponent = CreateDefaultSubobject<USkyLightComponent>(FName(TEXT("SkyLightComponent0")));
	SetRootComponent(LightComponent);
}
