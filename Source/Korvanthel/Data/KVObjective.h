#pragma once

// One of the three objectives of a run. Saved under the registered name "KVObjective"; times in seconds.

#include "Core/CoreTypes.h"
#include "CoreUObject/Reflection.h"

struct FKVObjective
{
	int32 Family = 0;        // objective family 0..5
	int32 Wave = 0;          // current wave 0..3 of a wave objective
	int32 Step = 0;          // progress step 0..2
	int32 Signals = 0;       // signals registered 0..3
	float Capture = 0.0f;    // relay capture progress
	float WaveDelay = 0.0f;  // seconds until the next wave
	bool Started = false;    // the mech reached the objective
	bool Complete = false;   // the objective is done
	float FinishedAt = 0.0f; // run Elapsed seconds at completion, at least 0

	friend bool operator==(const FKVObjective& A, const FKVObjective& B) = default;
};

DECLARE_STRUCT(FKVObjective)
