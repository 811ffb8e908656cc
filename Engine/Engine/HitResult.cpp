/*
 * Resolves the weak references of a hit and resets it for reuse.
 */
#include "Engine/HitResult.h"

#include "Engine/Actor.h"
#include "Engine/PrimitiveComponent.h"

AActor* FHitResult::GetActor() const
{
	return Actor.Get();
}

UPrimitiveComponent* FHitResult::GetComponent() const
{
	return Component.Get();
}

void FHitResult::Reset(double InTime, bool bPreserveTraceData)
{
	// Copied first, because the assignment below overwrites every field.
	const FVector SavedStart = TraceStart;
	const FVector SavedEnd = TraceEnd;
	*this = FHitResult(InTime);
	if (bPreserveTraceData)
	{
		TraceStart = SavedStart;
		TraceEnd = SavedEnd;
	}
}
