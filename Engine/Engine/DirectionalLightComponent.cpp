#include "Engine/DirectionalLightComponent.h"

#include "CoreUObject/Reflection.h"

KV_BEGIN_CLASS(UDirectionalLightComponent, "/Script/Engine")
KV_END_CLASS()

UDirectionalLightComponent::UDirectionalLightComponent() {}
