#include "CoreUObject/SaveGame.h"

#include "CoreUObject/Reflection.h"

KV_BEGIN_CLASS(USaveGame, "/Script/Engine")
KV_END_CLASS()
