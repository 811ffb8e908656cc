/*
 * Registers the save-game base class, which reflects no fields itself.
 */
#include "CoreUObject/SaveGame.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(USaveGame, "/Script/Engine")
END_CLASS()
