#include "Korvanthel/Actors/KVProp.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(AKVProp, "/Script/Korvanthel")
END_CLASS()
