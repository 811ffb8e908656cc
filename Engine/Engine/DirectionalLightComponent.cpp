/*
 * Registers the directional light component class, adding no reflected fields.
 */
#include "Engine/DirectionalLightComponent.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(UDirectionalLightComponent, "/Script/Engine")
END_CLASS()

UDirectionalLightComponent::UDirectionalLightComponent() {}
