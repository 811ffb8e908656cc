#pragma once

// IWorldCollision: the collision queries a world forwards to its provider (the collision module mirrors the
// world's primitives and answers them). Channels are the world's; the query parameters filter actors and pawns.
// Every query with non-finite input answers "no hit" / "no overlap". Outputs are reset first.

#include "Core/Array.h"
#include "Core/Quat.h"
#include "Core/Vector.h"
#include "Engine/CollisionQueryParams.h"
#include "Engine/CollisionShape.h"
#include "Engine/EngineTypes.h"
#include "Engine/HitResult.h"
#include "Engine/OverlapResult.h"

class IWorldCollision
{
public:
	virtual ~IWorldCollision() = default;

	// First blocking hit along Start -> End on Channel; true when OutHit blocks.
	virtual bool LineTraceSingle(const FVector& Start, const FVector& End, ECollisionChannel Channel,
		const FCollisionQueryParams& Params, FHitResult& OutHit) const = 0;
	// First blocking hit of Shape moved from Start to End (centres). Capsules and spheres stay upright whatever
	// Rotation says; a line shape is a line trace; a box cannot be swept (false, no hit).
	virtual bool SweepSingle(const FVector& Start, const FVector& End, const FQuat& Rotation, ECollisionChannel Channel,
		const FCollisionShape& Shape, const FCollisionQueryParams& Params, FHitResult& OutHit) const = 0;
	// True when Shape at Position (a box turned by Rotation, or an upright capsule) overlaps a shape that blocks
	// Channel. Touching is not overlapping. A line shape never overlaps.
	virtual bool OverlapBlockingTest(const FVector& Position, const FQuat& Rotation, ECollisionChannel Channel,
		const FCollisionShape& Shape, const FCollisionQueryParams& Params) const = 0;
	// Every blocking overlap of an upright capsule at Position with its minimum translation, in a fixed order;
	// returns the count. Other shapes list nothing (0).
	virtual int32 ComputePenetrations(const FVector& Position, ECollisionChannel Channel, const FCollisionShape& Shape,
		const FCollisionQueryParams& Params, TArray<FOverlapResult>& OutOverlaps) const = 0;
};
