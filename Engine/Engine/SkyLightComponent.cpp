#include "Engine/SkyLightComponent.h"

#include "CoreUObject/Reflection.h"

KV_BEGIN_CLASS(USkyLightComponent, "/Script/Engine")
KV_END_CLASS()
