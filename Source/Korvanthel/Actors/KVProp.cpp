#include "Korvanthel/Actors/KVProp.h"

#include "CoreUObject/Reflection.h"

KV_BEGIN_CLASS(AKVProp, "/Script/Korvanthel")
KV_END_CLASS()
