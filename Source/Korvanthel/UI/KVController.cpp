#include "Korvanthel/UI/KVController.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(AKVController, "/Script/Korvanthel")
END_CLASS()
