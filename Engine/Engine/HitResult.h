#pragma once

// FHitResult: the first blocking hit of a trace or a sweep, in world space (centimetres). The hit actor and
// component are held weakly: a hit kept past the frame reads nullptr once they are destroyed.

#include "Core/Vector.h"
#include "CoreUObject/WeakObjectPtr.h"

class AActor;
class UPrimitiveComponent;

struct FHitResult
{
	bool bBlockingHit = false;      // false: nothing blocked the way (the rest keeps its defaults)
	bool bStartPenetrating = false; // the query started inside the hit shape
	double Time = 1.0;              // fraction of the way from TraceStart to TraceEnd at the hit, 0 to 1
	double Distance = 0.0;          // Time times the length of the way
	FVector Location;               // trace: the impact point; sweep: the shape's centre at the hit
	FVector ImpactPoint;            // point on the hit shape's surface
	FVector Normal;                 // trace: the face normal; sweep: from the hit shape toward the swept shape
	FVector ImpactNormal;           // normal of the hit surface at ImpactPoint
	double PenetrationDepth = 0.0;  // with bStartPenetrating: how far along Normal to move to be free
	FVector TraceStart;
	FVector TraceEnd;
	TWeakObjectPtr<AActor> Actor;
	TWeakObjectPtr<UPrimitiveComponent> Component;

	FHitResult() = default;
	// A hit with Time set and nothing blocking.
	explicit FHitResult(double InTime)
		: Time(InTime)
	{
	}

	// The hit actor, or nullptr (no hit, a shape without an actor, or the actor is gone).
	AActor* GetActor() const;
	UPrimitiveComponent* GetComponent() const;
	// A blocking hit that did not start inside the shape.
	bool IsValidBlockingHit() const { return bBlockingHit && !bStartPenetrating; }
	// Back to "no hit" at Time, keeping TraceStart and TraceEnd when asked.
	void Reset(double InTime = 1.0, bool bPreserveTraceData = true);
};
