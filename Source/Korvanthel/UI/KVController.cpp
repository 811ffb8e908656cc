#include "Korvanthel/UI/KVController.h"

#include "CoreUObject/Reflection.h"

KV_BEGIN_CLASS(AKVController, "/Script/Korvanthel")
KV_END_CLASS()
