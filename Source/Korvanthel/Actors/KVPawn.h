#pragma once

// AKVPawn: the player's mech, a walking character.
// Registered in "/Script/Korvanthel" at module start-up.

#include "Movement/Character.h"

class AKVPawn : public ACharacter
{
	KV_DECLARE_CLASS(AKVPawn, ACharacter)

public:
	AKVPawn() = default;
};
