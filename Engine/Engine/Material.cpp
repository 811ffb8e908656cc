/*
 * Registers the base material class with reflection and lists no fields.
 */
#include "Engine/Material.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(UMaterial, "/Script/Engine")
END_CLASS()
