#pragma once

// FFindFloorResult: what the floor test under a walking character found: a capsule swept straight down, and
// when the capsule first meets an edge it cannot stand on, a line from its centre down to the floor below.

#include "Engine/HitResult.h"

struct FFindFloorResult
{
	bool bBlockingHit = false;   // something is under the capsule within the test's reach
	bool bWalkableFloor = false; // and its contact normal is within the walkable angle
	bool bLineTrace = false;     // found by the line straight down from the capsule's centre (the capsule itself met
								 // an edge it cannot stand on first, as when it presses against a step)
	double FloorDist = 0.0;      // cm from the capsule's bottom down to the floor (0 when touching)
	FHitResult HitResult;        // the test's hit; Normal is the surface normal the character walks along

	bool IsWalkableFloor() const { return bBlockingHit && bWalkableFloor; }
	void Clear() { *this = FFindFloorResult(); }
};
