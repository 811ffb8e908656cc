#pragma once

// AKVGameMode: the game mode of every level: it builds the levels and runs the mission rules.
// Registered in "/Script/Korvanthel" at module start-up.

#include "Engine/GameModeBase.h"

class AKVGameMode : public AGameModeBase
{
	KV_DECLARE_CLASS(AKVGameMode, AGameModeBase)

public:
	AKVGameMode() = default;
};
