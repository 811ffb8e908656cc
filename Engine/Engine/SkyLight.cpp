#include "Engine/SkyLight.h"

#include "CoreUObject/Reflection.h"
#include "Engine/SkyLightComponent.h"

KV_BEGIN_CLASS(ASkyLight, "/Script/Engine")
KV_FIELD_NOSAVE(LightComponent)
KV_END_CLASS()

ASkyLight::ASkyLight()
{
	LightComponent = CreateDefaultSubobject<USkyLightComponent>(FName(TEXT("SkyLightComponent0")));
	SetRootComponent(LightComponent);
}
