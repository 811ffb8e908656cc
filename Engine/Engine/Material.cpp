#include "Engine/Material.h"

#include "CoreUObject/Reflection.h"

KV_BEGIN_CLASS(UMaterial, "/Script/Engine")
KV_END_CLASS()
