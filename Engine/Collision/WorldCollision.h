#pragma once

// FWorldCollision: keeps an FCollisionScene in step with a world's primitive components and answers the world's
// collision queries from it. A static-mesh component with a mesh becomes an oriented box: the mesh's local
// bounds under the component's world transform (the basic "Cube" spans -50..50, so its half extent is 50 x the
// world scale; a mesh without bounds counts as that cube). A capsule component becomes an upright capsule,
// flagged a pawn when its owner is an APawn. A shape blocks the channels its component's response Blocks, and
// only while the component's effective collision takes part in queries (its own setting and its actor's
// collision switch); otherwise it stays in the scene, disabled. Moves update shapes in place. Other primitive
// kinds do not collide.

#include "Collision/CollisionScene.h"
#include "Core/Map.h"
#include "CoreUObject/WeakObjectPtr.h"
#include "Engine/PrimitiveListener.h"
#include "Engine/WorldCollisionInterface.h"

class UPrimitiveComponent;
class UWorld;

class FWorldCollision final : public IPrimitiveListener, public IWorldCollision
{
public:
	FWorldCollision() = default;
	// Uninstalls from its world when still installed.
	~FWorldCollision() override;
	FWorldCollision(const FWorldCollision&) = delete;
	FWorldCollision& operator=(const FWorldCollision&) = delete;

	// Listens to World (mirroring every primitive it already holds) and becomes its collision provider.
	// Installing on another world first uninstalls from the current one. Must outlive the installation.
	void Install(UWorld& World);
	// Stops listening, clears the world's provider (when it is still this one) and forgets every shape.
	void Uninstall();
	UWorld* GetWorld() const;

	// The mirrored scene, for tests and statistics.
	const FCollisionScene& GetScene() const { return Scene; }
	// Components currently mirrored (with a shape, enabled or not).
	int32 NumMirroredComponents() const { return Mirrors.Num(); }
	// True when Component has an enabled shape in the scene.
	bool IsComponentColliding(const UPrimitiveComponent* Component) const;

	// IPrimitiveListener
	void OnPrimitiveAdded(UPrimitiveComponent* Component) override;
	void OnPrimitiveMoved(UPrimitiveComponent* Component) override;
	void OnPrimitiveChanged(UPrimitiveComponent* Component) override;
	void OnPrimitiveRemoved(UPrimitiveComponent* Component) override;

	// IWorldCollision
	bool LineTraceSingle(const FVector& Start, const FVector& End, ECollisionChannel Channel,
		const FCollisionQueryParams& Params, FHitResult& OutHit) const override;
	bool SweepSingle(const FVector& Start, const FVector& End, const FQuat& Rotation, ECollisionChannel Channel,
		const FCollisionShape& Shape, const FCollisionQueryParams& Params, FHitResult& OutHit) const override;
	bool OverlapBlockingTest(const FVector& Position, const FQuat& Rotation, ECollisionChannel Channel,
		const FCollisionShape& Shape, const FCollisionQueryParams& Params) const override;
	int32 ComputePenetrations(const FVector& Position, ECollisionChannel Channel, const FCollisionShape& Shape,
		const FCollisionQueryParams& Params, TArray<FOverlapResult>& OutOverlaps) const override;

private:
	enum class EMirrorKind : uint8
	{
		Box,
		Capsule,
	};
	struct FMirror
	{
		FCollisionShapeId Shape = InvalidCollisionShape;
		EMirrorKind Kind = EMirrorKind::Box;
	};

	// Adds, updates or removes Component's shape to match its present state.
	void Refresh(UPrimitiveComponent* Component, bool bGeometryOnly);
	const FCollisionQueryFilter& MakeFilter(const FCollisionQueryParams& Params) const;
	void ForgetAll();

	FCollisionScene Scene;
	TMap<const UPrimitiveComponent*, FMirror> Mirrors;
	TWeakObjectPtr<UWorld> World;
	// Reused by every query so building the filter does not allocate per query.
	mutable FCollisionQueryFilter ScratchFilter;
	mutable TArray<FCollisionOverlap> ScratchOverlaps;
};
