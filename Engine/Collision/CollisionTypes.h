#pragma once

// Channels, shapes and results of the collision scene. Units are centimetres; a capsule is upright, its
// HalfHeight measured from the centre to the tip (so it is at least Radius); box half-extents are in the box's
// own frame, which its rotation turns into the world.

#include "Core/CoreTypes.h"
#include "Core/Array.h"
#include "Core/Quat.h"
#include "Core/Vector.h"

// Channels are indices 0 to 7 (the world numbers them: 2 is the pawn channel, 3 visibility); a shape blocks
// the channels whose bits are set in its mask.
constexpr int32 NumCollisionChannels = 8;

constexpr uint8 CollisionChannelBit(int32 Channel)
{
	return Channel >= 0 && Channel < NumCollisionChannels ? static_cast<uint8>(1u << static_cast<uint32>(Channel)) : 0;
}
constexpr uint8 BlockAllChannels = 0xFF;

using FCollisionShapeId = int32;
constexpr FCollisionShapeId InvalidCollisionShape = -1;

// Who a shape belongs to. The scene never dereferences these; they come back in hits and drive ignore lists.
struct FCollisionOwner
{
	const void* Actor = nullptr;     // the owning actor, the unit of ignore lists
	const void* Component = nullptr; // the component the shape stands for
	bool bIsPawn = false;            // ignored by queries that ignore every pawn
};

// What a query skips besides shapes that do not block its channel.
struct FCollisionQueryFilter
{
	TArray<const void*> IgnoredActors;
	bool bIgnorePawns = false;

	void AddIgnoredActor(const void* Actor) { IgnoredActors.Add(Actor); }
};

// First blocking hit of a trace or sweep.
struct FCollisionHit
{
	bool bBlockingHit = false;      // false: nothing in the way (the other fields are defaults)
	bool bStartPenetrating = false; // the shape started inside (or the segment started in a box)
	double Time = 1.0;              // fraction of the way from start to end where the hit happened, 0 to 1
	double Distance = 0.0;          // Time times the length of the way
	FVector Location;               // trace: the impact point; sweep: the capsule centre at the hit
	FVector ImpactPoint;            // point on the hit shape's surface
	FVector Normal;                 // trace: the face normal; sweep: from the hit shape toward the capsule
	FVector ImpactNormal;           // normal of the hit shape's surface at ImpactPoint
	double PenetrationDepth = 0.0;  // with bStartPenetrating: how far along Normal the shape must move to be free
	FCollisionShapeId Shape = InvalidCollisionShape;
	FCollisionOwner Owner;
};

// One blocking overlap with its minimum translation (move the query shape by Direction * Depth to free it).
struct FCollisionOverlap
{
	FCollisionShapeId Shape = InvalidCollisionShape;
	FCollisionOwner Owner;
	FVector Direction; // unit; zero when no direction frees it (degenerate)
	double Depth = 0.0;
};
