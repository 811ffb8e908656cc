#include "Engine/LightComponent.h"

#include "CoreUObject/Reflection.h"

KV_BEGIN_CLASS(ULightComponent, "/Script/Engine")
KV_END_CLASS()
