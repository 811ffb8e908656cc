#include "Korvanthel/Actors/KVPawn.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(AKVPawn, "/Script/Korvanthel")
END_CLASS()
