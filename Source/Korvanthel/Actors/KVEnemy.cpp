#include "Korvanthel/Actors/KVEnemy.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(AKVEnemy, "/Script/Korvanthel")
END_CLASS()
