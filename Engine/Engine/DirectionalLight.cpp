#include "Engine/DirectionalLight.h"

#include "CoreUObject/Reflection.h"
#include "Engine/DirectionalLightComponent.h"

KV_BEGIN_CLASS(ADirectionalLight, "/Script/Engine")
KV_FIELD_NOSAVE(LightComponent)
KV_END_CLASS()

ADirectionalLight::ADirectionalLight()
{
	LightComponent = CreateDefaultSubobject<UDirectionalLightComponent>(FName(TEXT("LightComponent0")));
	SetRootComponent(LightComponent);
}
