#pragma once

// One generated route sector. Saved under the registered name "KVChunk"; angles in degrees.

#include "Core/CoreTypes.h"
#include "Core/Vector.h"
#include "CoreUObject/Reflection.h"

struct FKVChunk
{
	FVector Center;        // world centre of the sector floor
	float Yaw = 0.0f;      // sector heading, degrees
	float Slope = 0.0f;    // floor slope, degrees; magnitude below 48
	int32 Style = 0;       // layout style 0..2
	bool Optional = false; // side sector added after the main ones

	friend bool operator==(const FKVChunk& A, const FKVChunk& B) = default;
};

DECLARE_STRUCT(FKVChunk)
