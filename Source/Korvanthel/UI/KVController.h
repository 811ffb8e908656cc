#pragma once

// AKVController: the player controller that owns the menu.
// Registered in "/Script/Korvanthel" at module start-up.

#include "Engine/PlayerController.h"

class AKVController : public APlayerController
{
	KV_DECLARE_CLASS(AKVController, APlayerController)

public:
	AKVController() = default;
};
