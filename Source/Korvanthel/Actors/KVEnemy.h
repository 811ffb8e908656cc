#pragma once

// AKVEnemy: an enemy or the guardian, a walking character without a controller.
// Registered in "/Script/Korvanthel" at module start-up. Distances are centimetres, times seconds.
// Each block below belongs to one topic file; add members inside their own block.

#include "Core/Array.h"
#include "Core/Vector.h"
#include "Korvanthel/Data/KVEnemyState.h"
#include "Movement/Character.h"

class AKVEnemy : public ACharacter
{
	DECLARE_CLASS(AKVEnemy, ACharacter)

public:
	AKVEnemy() = default;

	// ---- Construction, state record and body (KVEnemy.cpp) ----
	FKVEnemyState State; // the enemy's saved state
	// ---- end construction ----

	// ---- Behaviour: tick, attacks, damage, slow, guardian (KVEnemy_Behaviour.cpp) ----
	// ---- end behaviour ----

	// ---- Navigation state (World/KVNavigation.cpp) ----
	FVector NavGoal = FVector::ZeroVector; // the probed target the current path was planned for
	TArray<FVector> NavPath;               // waypoints still to reach, first first; never the start
	float ReplanSeconds = 0.0f;            // seconds before the path may be replanned; 0.75 after each plan
	bool bNavTraceLogged = false;          // this enemy's navigation trace was written (never reset)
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
