#include "Engine/SoundConcurrency.h"

#include "CoreUObject/Reflection.h"

KV_BEGIN_CLASS(USoundConcurrency, "/Script/Engine")
KV_END_CLASS()
