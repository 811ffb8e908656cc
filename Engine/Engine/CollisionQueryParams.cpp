/*
 * Builds the ignore list of a query, with both list overloads going through AddIgnoredActor so
 * that it holds no nullptr and no duplicates.
 */
#include "Engine/CollisionQueryParams.h"

const FCollisionQueryParams FCollisionQueryParams::DefaultQueryParam;

FCollisionQueryParams::FCollisionQueryParams(FName InTraceTag, bool bInTraceComplex, const AActor* InIgnoreActor)
	: TraceTag(InTraceTag)
	, bTraceComplex(bInTraceComplex)
{
	// The default nullptr is dropped by the call, leaving the list empty.
	AddIgnoredActor(InIgnoreActor);
}

void FCollisionQueryParams::AddIgnoredActor(const AActor* Actor)
{
	if (Actor != nullptr && !IgnoredActors.Contains(Actor))
	{
		IgnoredActors.Add(Actor);
	}
}

void FCollisionQueryParams::AddIgnoredActors(const TArray<AActor*>& Actors)
{
	for (const AActor* Actor : Actors)
	{
		AddIgnoredActor(Actor);
	}
}

void FCollisionQueryParams::AddIgnoredActors(const TArray<const AActor*>& Actors)
{
	for (const AActor* Actor : Actors)
	{
		AddIgnoredActor(Actor);
	}
}

bool FCollisionQueryParams::IsActorIgnored(const AActor* Actor) const
{
	// nullptr is never ignored, so shapes without an owner are not skipped by this test.
	return Actor != nullptr && IgnoredActors.Contains(Actor);
}
