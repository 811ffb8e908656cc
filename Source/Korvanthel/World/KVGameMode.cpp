#include "Korvanthel/World/KVGameMode.h"

#include "CoreUObject/Reflection.h"

KV_BEGIN_CLASS(AKVGameMode, "/Script/Korvanthel")
KV_END_CLASS()
