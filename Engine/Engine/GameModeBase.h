#pragma once

// AGameModeBase: the rules object of a level, spawned first when the world begins play. It names the classes
// of the player's pawn, controller and HUD; before any actor's BeginPlay, StartPlay spawns the player
// controller, gives it a HUD and spawns and possesses the default pawn at the player start (the default
// transform). Spawn order is therefore game mode, controller, HUD, pawn.

#include "Core/Transform.h"
#include "Engine/Actor.h"
#include "Engine/SubclassOf.h"

class AController;
class AHUD;
class APawn;
class APlayerController;

class AGameModeBase : public AActor
{
	DECLARE_CLASS(AGameModeBase, AActor)

public:
	AGameModeBase();

	TSubclassOf<APawn> DefaultPawnClass;
	TSubclassOf<APlayerController> PlayerControllerClass;
	TSubclassOf<AHUD> HUDClass;

	// Called once by the world before play begins: Login, the HUD, RestartPlayer.
	virtual void StartPlay();
	// Spawns the player controller (PlayerControllerClass, or APlayerController when unset).
	virtual APlayerController* Login();
	// Spawns the default pawn for the controller and lets it possess it (nothing without DefaultPawnClass).
	virtual void RestartPlayer(AController* NewPlayer);
	virtual APawn* SpawnDefaultPawnFor(AController* NewPlayer, const FTransform& SpawnTransform);
	// Where new pawns appear; the default transform here (levels are built in code, without player starts).
	virtual FTransform FindPlayerStartTransform(AController* Player) const;
};
