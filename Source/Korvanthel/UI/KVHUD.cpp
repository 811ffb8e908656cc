#include "Korvanthel/UI/KVHUD.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(AKVHUD, "/Script/Korvanthel")
END_CLASS()
