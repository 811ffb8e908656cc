#pragma once

// FCollisionScene: the exact collision queries of the game's world over oriented boxes and upright capsules.
// Static boxes sit in a uniform grid over X/Y; the few capsules are tested one by one. Queries are
// deterministic: the same shapes and the same query give bit-identical answers, and of two hits at the same
// time the shape added first wins. Segments that start inside a box report a blocking hit at time 0 with
// bStartPenetrating; the rules are written down in docs/collision.md.

#include "Collision/CollisionTypes.h"
#include "Core/Array.h"
#include "Core/Box.h"
#include "Core/CoreTypes.h"
#include "Core/Quat.h"
#include "Core/Vector.h"

class FCollisionScene
{
public:
	FCollisionScene();
	~FCollisionScene();
	FCollisionScene(const FCollisionScene&) = delete;
	FCollisionScene& operator=(const FCollisionScene&) = delete;

	// A box centred at Center, turned by Rotation, with HalfExtent in its own frame (negative extents count as
	// their absolute value). BlockMask: CollisionChannelBit per blocked channel.
	FCollisionShapeId AddBox(const FCollisionOwner& Owner, const FVector& Center, const FQuat& Rotation,
		const FVector& HalfExtent, uint8 BlockMask = BlockAllChannels);
	// An upright capsule; HalfHeight is raised to Radius when below it.
	FCollisionShapeId AddCapsule(const FCollisionOwner& Owner, const FVector& Center, double Radius, double HalfHeight,
		uint8 BlockMask = BlockAllChannels);
	// Moves or reshapes a shape; false when the id is unknown or of the other kind.
	bool UpdateBox(FCollisionShapeId Shape, const FVector& Center, const FQuat& Rotation, const FVector& HalfExtent);
	bool UpdateCapsule(FCollisionShapeId Shape, const FVector& Center, double Radius, double HalfHeight);
	bool SetBlockMask(FCollisionShapeId Shape, uint8 BlockMask);
	// A disabled shape is skipped by every query until enabled again.
	bool SetEnabled(FCollisionShapeId Shape, bool bEnabled);
	// False for a disabled or unknown shape.
	bool IsShapeEnabled(FCollisionShapeId Shape) const;
	bool RemoveShape(FCollisionShapeId Shape);
	bool IsValidShape(FCollisionShapeId Shape) const;
	int32 NumShapes() const;
	// World bounds of a shape; an invalid box for an unknown id.
	FBox GetShapeBounds(FCollisionShapeId Shape) const;

	// First blocking hit along the segment Start -> End. A zero-length segment hits only when it starts inside.
	[[nodiscard]] bool LineTraceSingle(const FVector& Start, const FVector& End, int32 Channel,
		const FCollisionQueryFilter& Filter, FCollisionHit& OutHit) const;
	// First blocking hit of an upright capsule moved from Start to End (centres).
	[[nodiscard]] bool SweepCapsuleSingle(const FVector& Start, const FVector& End, double Radius, double HalfHeight,
		int32 Channel, const FCollisionQueryFilter& Filter, FCollisionHit& OutHit) const;
	// True when the box (at any rotation) overlaps a blocking shape; touching is not overlapping,
	// containment is.
	bool OverlapBlockingBox(const FVector& Center, const FQuat& Rotation, const FVector& HalfExtent, int32 Channel,
		const FCollisionQueryFilter& Filter) const;
	bool OverlapBlockingCapsule(const FVector& Center, double Radius, double HalfHeight, int32 Channel,
		const FCollisionQueryFilter& Filter) const;
	// Every blocking overlap of the capsule with its minimum translation, in shape order (OutOverlaps cleared).
	int32 ComputeCapsuleOverlaps(const FVector& Center, double Radius, double HalfHeight, int32 Channel,
		const FCollisionQueryFilter& Filter, TArray<FCollisionOverlap>& OutOverlaps) const;

private:
	struct FImpl;
	FImpl* Impl = nullptr;
};
