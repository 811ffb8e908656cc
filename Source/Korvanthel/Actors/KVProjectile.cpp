#include "Korvanthel/Actors/KVProjectile.h"

#include "CoreUObject/Reflection.h"

KV_BEGIN_CLASS(AKVProjectile, "/Script/Korvanthel")
KV_END_CLASS()
