#pragma once

// ASmokeGameMode: the engine smoke program's game mode: the default controller, a camera pawn and the smoke HUD,
// and a lit test scene built in code (tinted basic-shape blocks, two suns, a sky light and the sky sphere), so
// the renderer has something to show. One block turns slowly so a running frame loop is visible.

#include "Engine/GameModeBase.h"

class AStaticMeshActor;

class ASmokeGameMode : public AGameModeBase
{
	DECLARE_CLASS(ASmokeGameMode, AGameModeBase)

public:
	ASmokeGameMode();

	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;

private:
	void BuildTestScene(UWorld& World);

	AStaticMeshActor* Turner = nullptr;
};
