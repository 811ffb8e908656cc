#pragma once

// AKVEnemy: an enemy or the guardian, a walking character without a controller.
// Registered in "/Script/Korvanthel" at module start-up.

#include "Movement/Character.h"

class AKVEnemy : public ACharacter
{
	KV_DECLARE_CLASS(AKVEnemy, ACharacter)

public:
	AKVEnemy() = default;
};
