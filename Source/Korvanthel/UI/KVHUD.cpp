#include "Korvanthel/UI/KVHUD.h"

#include "CoreUObject/Reflection.h"

KV_BEGIN_CLASS(AKVHUD, "/Script/Korvanthel")
KV_END_CLASS()
