// UWorld's collision queries: each forwards to the world's collision provider; without one nothing is hit.

#include "Engine/World.h"

#include "Engine/CollisionShape.h"
#include "Engine/HitResult.h"
#include "Engine/OverlapResult.h"
#include "Engine/WorldCollisionInterface.h"

// Start and End are stored in the freshly reset hit before the provider is asked, so a query
// without a provider still reports where it ran. Neither may refer to a field of OutHit, because
// the reset comes before they are read.
bool UWorld::LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End,
	ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
	const FCollisionResponseParams& ResponseParam) const
{
	OutHit = FHitResult();
	OutHit.TraceStart = Start;
	OutHit.TraceEnd = End;
	if (Collision == nullptr)
	{
		return false;
	}
	return Collision->LineTraceSingle(Start, End, TraceChannel, Params, OutHit);
}

// Works like the line trace, with the shape and its rotation passed on.
// UCharacterMovementComponent::SweepCapsule makes its sweeps through here.
bool UWorld::SweepSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot,
	ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params,
	const FCollisionResponseParams& ResponseParam) const
{
	OutHit = FHitResult();
	OutHit.TraceStart = Start;
	OutHit.TraceEnd = End;
	if (Collision == nullptr)
	{
		return false;
	}
	return Collision->SweepSingle(Start, End, Rot, TraceChannel, CollisionShape, Params, OutHit);
}

// No provider means false, which a caller can't tell apart from a free place.
bool UWorld::OverlapBlockingTestByChannel(const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel,
	const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params,
	const FCollisionResponseParams& ResponseParam) const
{
	if (Collision == nullptr)
	{
		return false;
	}
	return Collision->OverlapBlockingTest(Pos, Rot, TraceChannel, CollisionShape, Params);
}

int32 UWorld::ComputePenetrationsByChannel(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos,
	ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params) const
{
	// The array is emptied even without a provider, so entries from an earlier call can't be taken
	// for this one's. Callers may reuse one array across calls.
	OutOverlaps.Reset();
	if (Collision == nullptr)
	{
		return 0;
	}
	return Collision->ComputePenetrations(Pos, TraceChannel, CollisionShape, Params, OutOverlaps);
}
