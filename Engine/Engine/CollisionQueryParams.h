#pragma once

// FCollisionQueryParams: what a trace, sweep or overlap skips: the actors on its ignore list (every component
// of each), and with bIgnorePawns every pawn's shapes. Nothing else is filtered here; the channel decides which
// shapes block.

#include "Core/Array.h"
#include "Core/Name.h"

class AActor;

struct FCollisionQueryParams
{
	FName TraceTag;             // a label for logs; no effect on the result
	bool bTraceComplex = false; // accepted; every shape is simple here
	bool bIgnorePawns = false;  // skip every shape whose owner is a pawn

	FCollisionQueryParams() = default;
	explicit FCollisionQueryParams(FName InTraceTag, bool bInTraceComplex = false,
		const AActor* InIgnoreActor = nullptr);

	// Adds Actor to the ignore list; nullptr and an actor already listed change nothing.
	void AddIgnoredActor(const AActor* Actor);
	// Same for every actor of the list.
	void AddIgnoredActors(const TArray<AActor*>& Actors);
	void AddIgnoredActors(const TArray<const AActor*>& Actors);
	void ClearIgnoredActors() { IgnoredActors.Reset(); }
	const TArray<const AActor*>& GetIgnoredActors() const { return IgnoredActors; }
	bool IsActorIgnored(const AActor* Actor) const;

	static const FCollisionQueryParams DefaultQueryParam;

private:
	TArray<const AActor*> IgnoredActors;
};
