#pragma once

// One resumable expedition: the hand-over between the live world and the profile. Saved under the registered
// name "KVRun". Copies are deep. A move copies every scalar, the loadout's scalars and the player state, takes
// the Resolution text and every array (the loadout's slots included) and leaves the source's text and arrays
// empty; starting an expedition replaces the profile's run this way.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Guid.h"
#include "Core/String.h"
#include "CoreUObject/Reflection.h"

#include "Korvanthel/Data/KVChunk.h"
#include "Korvanthel/Data/KVEnemyState.h"
#include "Korvanthel/Data/KVLoadout.h"
#include "Korvanthel/Data/KVObjective.h"
#include "Korvanthel/Data/KVPlayerState.h"
#include "Korvanthel/Data/KVPropState.h"
#include "Korvanthel/Data/KVShotState.h"

struct FKVRun
{
	int32 GeneratorRevision = 0;     // route generator revision, 0 or 2 (2 whenever RouteVariant is above 0)
	int32 RouteVariant = 0;          // route variant 0..2
	bool TechnicalSamples = false;   // the run uses the sample mesh and sounds
	int32 PreviewDesign = -1;        // piece design tried without owning it in a training run, -1 none
	int32 TrialScene = -1;           // training scene 0..2, -1 outside training
	FGuid Id;                        // run id; none means the profile holds no expedition
	FString Resolution;              // outcome once settled: "EXTRACTED", "TRAINING", "FAILED" or "ABANDONED"
	bool Active = false;             // the expedition is running or resumable
	bool Lab = false;                // training run (no rewards)
	bool BossDead = false;           // the guardian was defeated
	bool Carrying = false;           // cargo is coupled to the mech
	bool Fallback = false;           // the route generator used its fallback route
	int32 Seed = 1;                  // contract seed of the route and plans
	int32 LootSeed = 1;              // state of the loot random stream, written back at every run save
	int32 NextId = 1;                // next run-local id, at least 1
	int32 Stage = 0;                 // 0..2 current objective, 3 guardian, 4 extraction
	int32 Focus = 0;                 // mod kind guaranteed by the contract, 0..11
	int32 Hazards = 1;               // hazard bits: 1 cold, 2 mud, 4 interference
	int32 Spawned = 0;               // enemies spawned so far, at least 0
	int32 ShotsFired = 0;            // shots fired, at least 0
	int32 HeatLocks = 0;             // overheats, at least 0
	int32 MeleeKills = 0;            // melee finishers, at least 0
	float DamageTaken = 0.0f;        // damage taken by the mech; finite, at least 0
	float Elapsed = 0.0f;            // seconds of expedition time; finite, at least 0
	FKVLoadout Loadout;              // the build frozen at deployment
	FKVPlayerState Player;           // the mech at the last save
	TArray<FKVChunk> Chunks;         // route sectors, 10 to 12 in an active run
	TArray<FKVObjective> Objectives; // exactly 3 in an active run
	TArray<FKVEnemyState> Enemies;   // saved enemies
	TArray<FKVPropState> Props;      // saved props
	TArray<FKVShotState> Shots;      // saved unresolved projectiles
	TArray<int32> Loot;              // six pending resource amounts (banked only on extraction), each at least 0
	TArray<int32> Mods;              // mod kinds found in the run (banked only on extraction), each 0..11

	FKVRun() = default;
	FKVRun(const FKVRun& Other) = default;
	FKVRun& operator=(const FKVRun& Other) = default;
	// Same as the move assignment below, into a default-constructed run.
	FKVRun(FKVRun&& Other) noexcept;
	// See the file comment; what this run held is dropped. Self-move is a no-op.
	FKVRun& operator=(FKVRun&& Other) noexcept;
	~FKVRun() = default;

	friend bool operator==(const FKVRun& A, const FKVRun& B) = default;
};

DECLARE_STRUCT(FKVRun)
