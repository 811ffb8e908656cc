/*
 * Registers the light component class with reflection under the engine's script package.
 */
#include "Engine/LightComponent.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(ULightComponent, "/Script/Engine")
END_CLASS()
