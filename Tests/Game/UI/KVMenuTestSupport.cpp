/*
 * Registers the menu tests' game mode class and has it spawn the game's own pawn, controller and
 * HUD.
 */
#include "Game/Support/KVMenuTestSupport.h"

#include "CoreUObject/Reflection.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/UI/KVHUD.h"

BEGIN_CLASS(AKVMenuTestGameMode, "/Script/Korvanthel")
END_CLASS()

AKVMenuTestGameMode::AKVMenuTestGameMode()
{
	DefaultPawnClass = AKVPawn::StaticClass();
	PlayerControllerClass = AKVController::StaticClass();
	HUDClass = AKVHUD::StaticClass();
}
