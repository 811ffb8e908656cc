#include "Engine/SoundBase.h"

#include "CoreUObject/Reflection.h"

KV_BEGIN_CLASS(USoundBase, "/Script/Engine")
KV_END_CLASS()
