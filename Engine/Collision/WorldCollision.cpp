/*
 * Turns primitive components into shapes in Scene and answers the world's traces, sweeps and
 * overlap tests from them. After Install, the added, moved and changed callbacks go through
 * Refresh, which computes a box or capsule and adds or updates the shape recorded in Mirrors.
 * Queries build their filter in the shared ScratchFilter, run on Scene and copy the results into
 * engine types, turning the stored owners back into actor and component pointers. Mirrors and
 * Scene must change together, because the id in a mirror is how a component's shape is found
 * again.
 */
#include "Collision/WorldCollision.h"

#include "Core/Box.h"
#include "Core/Transform.h"
#include "Engine/Actor.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/Pawn.h"
#include "Engine/PrimitiveComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"

#include <cmath>

namespace
{
// The engine's basic shapes are 100 units across and centred, so a mesh without bounds of its own spans this.
constexpr double BasicShapeHalfSizeCm = 50.0;

struct FBoxGeometry
{
	FVector Center;
	FQuat Rotation = FQuat::Identity;
	FVector HalfExtent;
};

struct FCapsuleGeometry
{
	FVector Center;
	double Radius = 0.0;
	double HalfHeight = 0.0;
};

// False for a component without a mesh: it has no shape to collide with.
bool ComputeBox(const UStaticMeshComponent& Mesh, FBoxGeometry& OutBox)
{
	FVector LocalCenter = FVector::ZeroVector;
	FVector LocalHalf(BasicShapeHalfSizeCm);
	const UStaticMesh* Asset = Mesh.GetStaticMesh();
	if (Asset == nullptr)
	{
		return false;
	}
	if (Asset->GetBounds().IsValid())
	{
		LocalCenter = Asset->GetBounds().GetCenter();
		LocalHalf = Asset->GetBounds().GetExtent();
	}
	const FTransform& ToWorld = Mesh.GetComponentTransform();
	OutBox.Center = ToWorld.TransformPosition(LocalCenter);
	OutBox.Rotation = ToWorld.GetRotation();
	// The absolute value keeps half extents positive under a mirroring scale: a half size of 50
	// with scale -2 gives 100, not -100.
	OutBox.HalfExtent = (LocalHalf * ToWorld.GetScale3D()).GetAbs();
	return true;
}

void ComputeCapsule(const UCapsuleComponent& Capsule, FCapsuleGeometry& OutCapsule)
{
	OutCapsule.Center = Capsule.GetComponentLocation();
	OutCapsule.Radius = Capsule.GetScaledCapsuleRadius();
	OutCapsule.HalfHeight = Capsule.GetScaledCapsuleHalfHeight();
}

// Zero means the component blocks nothing, either because queries are off or because no channel
// responds with Block. Refresh relies on this and uses Mask != 0 as the shape's enabled state. The
// uint8 has room for eight channel bits.
uint8 ComputeBlockMask(const UPrimitiveComponent& Component)
{
	if (!Component.IsQueryCollisionEnabled())
	{
		return 0;
	}
	uint8 Mask = 0;
	for (int32 Channel = 0; Channel < ECC_MAX; ++Channel)
	{
		if (Component.GetCollisionResponseToChannel(static_cast<ECollisionChannel>(Channel)) == ECR_Block)
		{
			Mask = static_cast<uint8>(Mask | CollisionChannelBit(Channel));
		}
	}
	return Mask;
}

FCollisionOwner MakeOwner(const UPrimitiveComponent& Component)
{
	FCollisionOwner Owner;
	const AActor* Actor = Component.GetOwner();
	Owner.Actor = Actor;
	Owner.Component = &Component;
	Owner.bIsPawn = Actor != nullptr && Actor->IsA(APawn::StaticClass());
	return Owner;
}

// The static_cast must name the same type that MakeOwner stored, and the const_cast drops the
// const that MakeOwner added, since hit results carry mutable pointers.
AActor* OwnerActor(const FCollisionOwner& Owner)
{
	return const_cast<AActor*>(static_cast<const AActor*>(Owner.Actor));
}

UPrimitiveComponent* OwnerComponent(const FCollisionOwner& Owner)
{
	return const_cast<UPrimitiveComponent*>(static_cast<const UPrimitiveComponent*>(Owner.Component));
}

// The trace and sweep call this only after a hit, so the caller's OutHit keeps its old contents on
// a miss.
void CopyHit(const FCollisionHit& Hit, FHitResult& OutHit)
{
	OutHit.bBlockingHit = Hit.bBlockingHit;
	OutHit.bStartPenetrating = Hit.bStartPenetrating;
	OutHit.Time = Hit.Time;
	OutHit.Distance = Hit.Distance;
	OutHit.Location = Hit.Location;
	OutHit.ImpactPoint = Hit.ImpactPoint;
	OutHit.Normal = Hit.Normal;
	OutHit.ImpactNormal = Hit.ImpactNormal;
	OutHit.PenetrationDepth = Hit.PenetrationDepth;
	OutHit.Actor = OwnerActor(Hit.Owner);
	OutHit.Component = OwnerComponent(Hit.Owner);
}

bool IsFiniteVector(const FVector& V)
{
	return !V.ContainsNaN();
}
} // namespace

FWorldCollision::~FWorldCollision()
{
	Uninstall();
}

void FWorldCollision::Install(UWorld& InWorld)
{
	// Installing again on the same world must stop here, or the listener would be torn down and
	// every shape rebuilt.
	if (World.Get() == &InWorld)
	{
		return;
	}
	// Has to run before World is overwritten, because Uninstall finds the old world through that
	// pointer.
	Uninstall();
	World = &InWorld;
	InWorld.SetWorldCollision(this);
	InWorld.AddPrimitiveListener(this, true);
}

void FWorldCollision::Uninstall()
{
	if (UWorld* Current = World.Get(true))
	{
		Current->RemovePrimitiveListener(this);
		// Another provider may have been set since; it is left in place.
		if (Current->GetWorldCollision() == this)
		{
			Current->SetWorldCollision(nullptr);
		}
	}
	// Runs even when the world is already gone, so the shapes are dropped in that case too. With
	// nothing installed, this and ForgetAll have no effect.
	World.Reset();
	ForgetAll();
}

UWorld* FWorldCollision::GetWorld() const
{
	return World.Get();
}

bool FWorldCollision::IsComponentColliding(const UPrimitiveComponent* Component) const
{
	const FMirror* Mirror = Mirrors.Find(Component);
	if (Mirror == nullptr)
	{
		return false;
	}
	return Scene.IsValidShape(Mirror->Shape) && Scene.IsShapeEnabled(Mirror->Shape);
}

void FWorldCollision::OnPrimitiveAdded(UPrimitiveComponent* Component)
{
	Refresh(Component, false);
}

void FWorldCollision::OnPrimitiveMoved(UPrimitiveComponent* Component)
{
	// A move leaves the collision responses alone, so the block mask is not recomputed for a shape
	// that is already mirrored.
	Refresh(Component, true);
}

void FWorldCollision::OnPrimitiveChanged(UPrimitiveComponent* Component)
{
	Refresh(Component, false);
}

void FWorldCollision::OnPrimitiveRemoved(UPrimitiveComponent* Component)
{
	if (const FMirror* Mirror = Mirrors.Find(Component))
	{
		// The shape goes first: Mirror points into the map, so its id must be read before the
		// entry is erased.
		Scene.RemoveShape(Mirror->Shape);
		Mirrors.Remove(Component);
	}
}

// Decides between add, update and remove from what the component is now and whether Mirrors knows
// it, not from which callback came in. An added event for a mirrored component therefore updates
// it in place, and a move of an unmirrored one adds it with its full mask, whatever bGeometryOnly
// says.
void FWorldCollision::Refresh(UPrimitiveComponent* Component, bool bGeometryOnly)
{
	if (Component == nullptr)
	{
		return;
	}
	const UStaticMeshComponent* Mesh = Cast<UStaticMeshComponent>(Component);
	const UCapsuleComponent* Capsule = Cast<UCapsuleComponent>(Component);
	FMirror* Mirror = Mirrors.Find(Component);
	if (Mesh == nullptr && Capsule == nullptr)
	{
		return;
	}
	FBoxGeometry Box;
	FCapsuleGeometry Cylinder;
	if (Mesh != nullptr)
	{
		if (!ComputeBox(*Mesh, Box))
		{
			// A component whose mesh was taken away loses its shape here; one that never had a
			// shape passes through unchanged.
			OnPrimitiveRemoved(Component);
			return;
		}
	}
	else
	{
		ComputeCapsule(*Capsule, Cylinder);
	}
	if (Mirror == nullptr)
	{
		FMirror Added;
		const uint8 Mask = ComputeBlockMask(*Component);
		if (Mesh != nullptr)
		{
			Added.Kind = EMirrorKind::Box;
			Added.Shape = Scene.AddBox(MakeOwner(*Component), Box.Center, Box.Rotation, Box.HalfExtent, Mask);
		}
		else
		{
			Added.Kind = EMirrorKind::Capsule;
			Added.Shape =
				Scene.AddCapsule(MakeOwner(*Component), Cylinder.Center, Cylinder.Radius, Cylinder.HalfHeight, Mask);
		}
		// No mirror is recorded when the scene refuses the shape, so the next event for this
		// component tries the add again.
		if (Added.Shape == InvalidCollisionShape)
		{
			return;
		}
		Scene.SetEnabled(Added.Shape, Mask != 0);
		Mirrors.Add(Component, Added);
		return;
	}
	// Kind was fixed by the component's class when the shape was added, so the geometry computed
	// above is the one this branch needs.
	if (Mirror->Kind == EMirrorKind::Box)
	{
		Scene.UpdateBox(Mirror->Shape, Box.Center, Box.Rotation, Box.HalfExtent);
	}
	else
	{
		Scene.UpdateCapsule(Mirror->Shape, Cylinder.Center, Cylinder.Radius, Cylinder.HalfHeight);
	}
	if (!bGeometryOnly)
	{
		const uint8 Mask = ComputeBlockMask(*Component);
		Scene.SetBlockMask(Mirror->Shape, Mask);
		Scene.SetEnabled(Mirror->Shape, Mask != 0);
	}
}

// The returned reference is to ScratchFilter, so it holds only until the next call, and queries on
// one object must not overlap across threads. The ignored actors are cleared first, or those of
// the previous query would carry over.
const FCollisionQueryFilter& FWorldCollision::MakeFilter(const FCollisionQueryParams& Params) const
{
	ScratchFilter.IgnoredActors.Reset();
	for (const AActor* Actor : Params.GetIgnoredActors())
	{
		ScratchFilter.IgnoredActors.Add(Actor);
	}
	ScratchFilter.bIgnorePawns = Params.bIgnorePawns;
	return ScratchFilter;
}

void FWorldCollision::ForgetAll()
{
	for (const TPair<const UPrimitiveComponent*, FMirror>& Pair : Mirrors)
	{
		Scene.RemoveShape(Pair.Value.Shape);
	}
	// Emptied only after the loop, which still reads the shape ids from the map.
	Mirrors.Empty();
}

bool FWorldCollision::LineTraceSingle(const FVector& Start, const FVector& End, ECollisionChannel Channel,
	const FCollisionQueryParams& Params, FHitResult& OutHit) const
{
	FCollisionHit Hit;
	if (!Scene.LineTraceSingle(Start, End, static_cast<int32>(Channel), MakeFilter(Params), Hit))
	{
		return false;
	}
	CopyHit(Hit, OutHit);
	return true;
}

bool FWorldCollision::SweepSingle(const FVector& Start, const FVector& End, const FQuat& Rotation,
	ECollisionChannel Channel, const FCollisionShape& Shape, const FCollisionQueryParams& Params,
	FHitResult& OutHit) const
{
	// A line shape has no volume to sweep, so it takes the trace path. Shapes other than lines and
	// capsules report no hit.
	if (Shape.IsLine())
	{
		return LineTraceSingle(Start, End, Channel, Params, OutHit);
	}
	if (!Shape.IsCapsule())
	{
		return false;
	}
	FCollisionHit Hit;
	// Rotation is not passed on: capsules are swept upright.
	if (!Scene.SweepCapsuleSingle(Start, End, Shape.Radius, Shape.HalfHeight, static_cast<int32>(Channel),
			MakeFilter(Params), Hit))
	{
		return false;
	}
	CopyHit(Hit, OutHit);
	return true;
}

bool FWorldCollision::OverlapBlockingTest(const FVector& Position, const FQuat& Rotation, ECollisionChannel Channel,
	const FCollisionShape& Shape, const FCollisionQueryParams& Params) const
{
	// Tested before the scene is asked; a position that fails counts as not blocked.
	if (!IsFiniteVector(Position))
	{
		return false;
	}
	if (Shape.IsBox())
	{
		return Scene.OverlapBlockingBox(Position, Rotation, Shape.HalfExtent, static_cast<int32>(Channel),
			MakeFilter(Params));
	}
	if (Shape.IsCapsule())
	{
		return Scene.OverlapBlockingCapsule(Position, Shape.Radius, Shape.HalfHeight, static_cast<int32>(Channel),
			MakeFilter(Params));
	}
	return false;
}

int32 FWorldCollision::ComputePenetrations(const FVector& Position, ECollisionChannel Channel,
	const FCollisionShape& Shape, const FCollisionQueryParams& Params, TArray<FOverlapResult>& OutOverlaps) const
{
	// Cleared before the shape test, so a shape that is not a capsule returns 0 with an empty
	// array rather than old results.
	OutOverlaps.Reset();
	if (!Shape.IsCapsule())
	{
		return 0;
	}
	Scene.ComputeCapsuleOverlaps(Position, Shape.Radius, Shape.HalfHeight, static_cast<int32>(Channel),
		MakeFilter(Params), ScratchOverlaps);
	for (const FCollisionOverlap& Overlap : ScratchOverlaps)
	{
		// The reference is filled before the next Emplace_GetRef, which may move the array's
		// storage and leave it dangling.
		FOverlapResult& Result = OutOverlaps.Emplace_GetRef();
		Result.Actor = OwnerActor(Overlap.Owner);
		Result.Component = OwnerComponent(Overlap.Owner);
		Result.PenetrationDirection = Overlap.Direction;
		Result.PenetrationDepth = Overlap.Depth;
	}
	return OutOverlaps.Num();
}
