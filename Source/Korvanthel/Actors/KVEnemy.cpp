#include "Korvanthel/Actors/KVEnemy.h"

#include "CoreUObject/Reflection.h"

KV_BEGIN_CLASS(AKVEnemy, "/Script/Korvanthel")
KV_END_CLASS()
