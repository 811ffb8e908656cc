#pragma once

// The saved state of one objective, loot or cover prop; the prop actor embeds one.
// Saved under the registered name "KVPropState".

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"
#include "CoreUObject/Reflection.h"

struct FKVPropState
{
	FRotator Rotation;       // facing
	int32 Id = 0;            // run-local id
	int32 Kind = 0;          // prop kind 0..8 (7 is loot, 4 is cargo)
	int32 Objective = -1;    // index of the objective it belongs to, -1..2 (-1: none)
	int32 Index = 0;         // its number within the objective
	FVector Location;        // position
	float Health = 100.0f;   // current health, at least 0
	float Progress = 0.0f;   // kind-specific progress or lifetime
	bool Used = false;       // consumed
	bool Active = true;      // present in the world
	TArray<int32> Resources; // loot amounts: six entries on a loot prop, empty or six otherwise
	TArray<int32> Mods;      // mod kinds carried by a loot prop

	friend bool operator==(const FKVPropState& A, const FKVPropState& B) = default;

	// Appends deep copies of Source[First .. First + Count) to OutTarget. False, and OutTarget untouched, when
	// the range does not lie inside Source.
	[[nodiscard]] static bool CopyConstructRange(const TArray<FKVPropState>& Source, int32 First, int32 Count,
		TArray<FKVPropState>& OutTarget);
};

DECLARE_STRUCT(FKVPropState)
