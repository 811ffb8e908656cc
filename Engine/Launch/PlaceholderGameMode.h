#pragma once

// APlaceholderGameMode: the game mode the executable runs when no game mode is named (no game module linked, or
// one that names none yet): the default controller, a camera pawn and the placeholder HUD, and a lit test scene
// built in code (the game's base colours on basic-shape blocks, two suns, a sky light and the sky sphere), so the
// renderer has something to show. One block turns slowly so a running frame loop is visible.

#include "Engine/GameModeBase.h"

class AStaticMeshActor;

class APlaceholderGameMode : public AGameModeBase
{
	DECLARE_CLASS(APlaceholderGameMode, AGameModeBase)

public:
	APlaceholderGameMode();

	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;

private:
	void BuildTestScene(UWorld& World);

	AStaticMeshActor* Turner = nullptr;
};
