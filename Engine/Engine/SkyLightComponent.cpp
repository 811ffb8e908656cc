/*
 * Registers the component class with reflection; its recapture counter works inline.
 */
#include "Engine/SkyLightComponent.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(USkyLightComponent, "/Script/Engine")
END_CLASS()
