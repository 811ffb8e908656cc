#pragma once

// AKVPawn: the player's mech, a walking character.
// Registered in "/Script/Korvanthel" at module start-up. Distances are centimetres, times seconds.
// Each block below belongs to one topic file; add members inside their own block.

#include "Movement/Character.h"

class AKVPawn : public ACharacter
{
	DECLARE_CLASS(AKVPawn, ACharacter)

public:
	AKVPawn() = default;

	// ---- Body, build, input, movement, camera and saved state (KVPawn.cpp, KVPawn_Input.cpp) ----
	// ---- end body and movement ----

	// ---- Combat: weapon, heat, lock-on, melee, guard, pulse, damage, downed (KVPawn_Combat.cpp) ----
	// ---- end combat ----

protected:
	// ---- Protected: body and movement ----
	// ---- end protected body and movement ----

	// ---- Protected: combat ----
	// ---- end protected combat ----

private:
	// ---- Private state: body and movement ----
	// ---- end private body and movement ----

	// ---- Private state: combat ----
	// ---- end private combat ----
};
