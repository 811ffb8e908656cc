#pragma once

// APlaceholderGameMode: the game mode the executable runs when it is linked without a game module: the
// default controller and HUD, a plain pawn, and a sun and a sky light so a renderer has something to light.

#include "Engine/GameModeBase.h"

class APlaceholderGameMode : public AGameModeBase
{
	KV_DECLARE_CLASS(APlaceholderGameMode, AGameModeBase)

public:
	APlaceholderGameMode();

	void BeginPlay() override;
};
