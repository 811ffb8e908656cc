#pragma once

// AKVEnemy: an enemy or the guardian, a walking character without a controller.
// Registered in "/Script/Korvanthel" at module start-up. Distances are centimetres, times seconds.
// Each block below belongs to one topic file; add members inside their own block.

#include "Movement/Character.h"

class AKVEnemy : public ACharacter
{
	DECLARE_CLASS(AKVEnemy, ACharacter)

public:
	AKVEnemy() = default;

	// ---- Construction, state record and body (KVEnemy.cpp) ----
	// ---- end construction ----

	// ---- Behaviour: tick, attacks, damage, slow, guardian (KVEnemy_Behaviour.cpp) ----
	// ---- end behaviour ----

	// ---- Navigation state (World/KVNavigation.cpp) ----
	// ---- end navigation state ----

protected:
	// ---- Protected: construction ----
	// ---- end protected construction ----

	// ---- Protected: behaviour ----
	// ---- end protected behaviour ----

private:
	// ---- Private state: construction ----
	// ---- end private construction ----

	// ---- Private state: behaviour ----
	// ---- end private behaviour ----
};
