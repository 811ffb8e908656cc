#include "Korvanthel/Actors/KVProjectile.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(AKVProjectile, "/Script/Korvanthel")
END_CLASS()
