#pragma once

// AKVGameMode: the game mode of every level: it builds the base and the expeditions from code, owns the live
// world's four lists, runs the mission rules and dispatches the automation checks.
// Registered in "/Script/Korvanthel" at module start-up. Distances are centimetres, times seconds.
// Each block below belongs to one topic file (KVGameMode_<Topic>.cpp); add members inside their own block.

#include "Core/Array.h"
#include "Core/String.h"
#include "Engine/GameModeBase.h"

class AActor;
class AKVEnemy;
class AKVPawn;
class AKVProp;
class UKVGameInstance;

class AKVGameMode : public AGameModeBase
{
	DECLARE_CLASS(AKVGameMode, AGameModeBase)

public:
	AKVGameMode() = default;

	// ---- Lifecycle, lights, sky and the base (KVGameMode.cpp, KVGameMode_Base.cpp) ----
	bool bInBase = true;           // the base level is the current level
	UKVGameInstance* GI = nullptr; // the running game instance, cached at begin of play
	AKVPawn* Robot = nullptr;      // the player's mech
	TArray<AActor*> Scenery;       // every block and decoration of the current level
	TArray<AKVEnemy*> Enemies;     // every enemy spawned for the current level, dead ones included
	TArray<AKVProp*> Props;        // objective props, loot and cover
	// ---- end lifecycle ----

	// ---- Level building (KVGameMode_Level.cpp) ----
	// ---- end level building ----

	// ---- Spawning props and projectiles from records (KVGameMode_Spawn.cpp) ----
	// ---- end spawning ----

	// ---- Mission flow (KVGameMode_Mission.cpp) ----
	// Ends the expedition as failed with Message as the notice; acts only outside the base with an active run.
	void FailExpedition(const FString& Message);
	// The share of the mech's acceleration the hazards leave: 1 in the base; cold and mud lower it outside.
	float GetHazardAccelerationFactor() const;
	// ---- end mission flow ----

	// ---- Mission rules and interaction (KVGameMode_Rules.cpp) ----
	// The mech's "Interact" action: terminals in the base, props, extraction and cargo in an expedition.
	void Interact();
	// ---- end mission rules ----

	// ---- Objective readouts for the HUD and the menu (KVGameMode_Readouts.cpp) ----
	// ---- end readouts ----

	// ---- Automation harness (Automation/KVHarness*.cpp) ----
	// ---- end automation harness ----

	// ---- Check drivers, one file each under Automation/ ----
	// ---- end check drivers ----

protected:
	// ---- Protected: lifecycle ----
	// ---- end protected lifecycle ----

	// ---- Protected: level building ----
	// ---- end protected level building ----

	// ---- Protected: mission flow and rules ----
	// ---- end protected mission flow and rules ----

private:
	// ---- Private state: lifecycle ----
	// ---- end private lifecycle ----

	// ---- Private state: mission flow and rules ----
	// ---- end private mission flow and rules ----

	// ---- Private state: automation ----
	// ---- end private automation ----
};
