#pragma once

// FOverlapResult: one blocking overlap of a query shape, with the minimum translation that frees the query
// shape from it (move by PenetrationDirection * PenetrationDepth). The character movement pushes out with it.

#include "Core/Vector.h"
#include "CoreUObject/WeakObjectPtr.h"

class AActor;
class UPrimitiveComponent;

struct FOverlapResult
{
	TWeakObjectPtr<AActor> Actor;
	TWeakObjectPtr<UPrimitiveComponent> Component;
	FVector PenetrationDirection;  // unit; zero when no direction frees the shape
	double PenetrationDepth = 0.0; // cm
	bool bBlockingHit = true;      // every listed overlap blocks the query's channel

	AActor* GetActor() const;
	UPrimitiveComponent* GetComponent() const;
};
