#pragma once

// The saved state of one enemy; the enemy actor embeds one. Saved under the registered name "KVEnemyState".
// Times in seconds, angles in degrees, positions in world units.

#include "Core/CoreTypes.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"
#include "CoreUObject/Reflection.h"

struct FKVEnemyState
{
	int32 Id = 0;              // run-local id
	int32 Kind = 0;            // enemy kind 0..5 (5 is the guardian)
	int32 Room = 0;            // index of the route sector it belongs to
	int32 Wave = -1;           // wave that brought it, -1..2 (-1: none)
	FVector Location;          // position
	FRotator Rotation;         // facing
	float Health = 60.0f;      // current health, at least 0; exactly 0 when Dead
	float Cooldown = 1.0f;     // seconds until the next attack may start
	float Windup = 0.0f;       // seconds left of a telegraphed attack
	float Exposure = 0.0f;     // seconds the guardian's core stays open
	float Slow = 0.0f;         // seconds of slow left
	float SlowImmune = 0.0f;   // seconds of immunity to slow left
	float SlowStrength = 0.0f; // fraction of speed removed while slowed, 0..1
	int32 Attack = 0;          // guardian attack index 0..2
	int32 Phase = 0;           // guardian phase 0..1
	int32 AddsUsed = 0;        // guardian escorts summoned 0..2
	FVector Aim;               // aim point fixed when a windup starts
	bool Dead = false;         // destroyed

	friend bool operator==(const FKVEnemyState& A, const FKVEnemyState& B) = default;
};

DECLARE_STRUCT(FKVEnemyState)
