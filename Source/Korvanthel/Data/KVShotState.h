#pragma once

// The saved state of one projectile; the projectile actor embeds one. Saved under the registered name
// "KVShotState". Copies are deep; a move transfers Hits and leaves the source's Hits empty, scalars kept.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Vector.h"
#include "CoreUObject/Reflection.h"

#include "Korvanthel/Data/KVHitRecord.h"

struct FKVShotState
{
	int32 Id = 0;                 // run-local id
	int32 OwnerId = 0;            // id of the enemy that fired it; 0 for the mech's shots
	bool Hostile = false;         // fired by an enemy
	int32 Geometry = 0;           // weapon geometry 0..2 of a mech shot
	int32 Behavior = 0;           // weapon behaviour 0..2 of a mech shot
	int32 Element = 0;            // element 0..5
	FVector Location;             // position
	FVector Velocity;             // world units per second
	FVector Acceleration;         // constant acceleration of arcing bombs, world units per second squared
	FVector BlastTarget;          // point an area shot detonates at
	float FlightRemaining = 0.0f; // seconds of flight left, 0..10
	bool HostileArea = false;     // hostile area shot that detonates at BlastTarget
	float Damage = 1.0f;          // damage of a hit
	float Remaining = 1.0f;       // distance the shot may still travel, world units
	float Radius = 0.0f;          // blast radius, world units
	int32 Penetrated = 0;         // targets already pierced, 0..1
	TArray<FKVHitRecord> Hits;    // targets already damaged by this shot (mech shots only)

	FKVShotState() = default;
	FKVShotState(const FKVShotState& Other) = default;
	FKVShotState& operator=(const FKVShotState& Other) = default;
	// Same as the move assignment below, into a default-constructed value.
	FKVShotState(FKVShotState&& Other) noexcept;
	// Copies every scalar, takes Other's Hits (dropping ours) and leaves Other.Hits empty; self-move is a no-op.
	FKVShotState& operator=(FKVShotState&& Other) noexcept;
	~FKVShotState() = default;

	friend bool operator==(const FKVShotState& A, const FKVShotState& B) = default;
};

DECLARE_STRUCT(FKVShotState)
