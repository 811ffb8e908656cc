#include "Korvanthel/Actors/KVPawn.h"

#include "CoreUObject/Reflection.h"

KV_BEGIN_CLASS(AKVPawn, "/Script/Korvanthel")
KV_END_CLASS()
