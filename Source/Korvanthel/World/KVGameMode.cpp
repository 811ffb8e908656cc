#include "Korvanthel/World/KVGameMode.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(AKVGameMode, "/Script/Korvanthel")
END_CLASS()
