/*
 * Places an actor through its root component, keeps its component list, and runs its registration,
 * play and destruction steps. Components join through AddOwnedComponent and wait there until
 * RegisterAllComponents places the root and registers them; ones added later register on joining.
 * DispatchBeginPlay then enables ticks and starts play, RouteEndPlay ends it once, and
 * DestroyAllComponents unregisters the components and marks them as garbage. The boolean flags
 * guard these steps against repeats and re-entry. Loops that call component hooks walk a copy of
 * the list, because a hook may add or remove components.
 */
#include "Engine/Actor.h"

#include "CoreUObject/Reflection.h"
#include "Engine/ActorComponent.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/CollisionQueryParams.h"
#include "Engine/CollisionShape.h"
#include "Engine/HitResult.h"
#include "Engine/PrimitiveComponent.h"
#include "Engine/SceneComponent.h"
#include "Engine/World.h"

BEGIN_CLASS(AActor, "/Script/Engine")
FIELD_NOSAVE(RootComponent)
FIELD_NOSAVE(OwnedComponents)
FIELD_NOSAVE(Owner)
END_CLASS()

AActor::AActor() {}

UWorld* AActor::GetWorld() const
{
	// The world is looked up through the outer chain on each call and never cached, so the result
	// is nullptr for an actor with no world among its outers.
	return GetTypedOuter<UWorld>();
}

UGameInstance* AActor::GetGameInstance() const
{
	const UWorld* World = GetWorld();
	return World != nullptr ? World->GetGameInstance() : nullptr;
}

void AActor::AddOwnedComponent(UActorComponent* Component)
{
	// Adding a component twice is harmless, which lets RegisterComponent call this for one that
	// CreateDefaultSubobject has already added.
	if (Component == nullptr || OwnedComponents.Contains(Component))
	{
		return;
	}
	OwnedComponents.Add(Component);
	USceneComponent* Scene = Cast<USceneComponent>(Component);
	// A scene component that is already attached to a parent is not taken as root, since its
	// placement depends on that parent.
	if (RootComponent == nullptr && Scene != nullptr && Scene->GetAttachParent() == nullptr)
	{
		RootComponent = Scene;
	}
	// Before RegisterAllComponents has run, the component just stays in the list and is registered
	// with the others. Afterwards it is registered here, with its world transform computed first
	// so that OnRegister sees the right place.
	if (bComponentsRegistered)
	{
		if (Scene != nullptr)
		{
			Scene->UpdateComponentToWorld();
		}
		Component->OnRegister();
	}
}

void AActor::RemoveOwnedComponent(UActorComponent* Component)
{
	if (Component == nullptr || !OwnedComponents.Contains(Component))
	{
		return;
	}
	// Unregistering comes before removal, so OnUnregister still finds the component in its owner's
	// list and the root pointer intact.
	if (Component->IsRegistered())
	{
		Component->OnUnregister();
	}
	OwnedComponents.Remove(Component);
	// No other component is promoted. The actor stays without a root until SetRootComponent is
	// called or another unattached scene component is added.
	if (RootComponent == Component)
	{
		RootComponent = nullptr;
	}
}

void AActor::SetRootComponent(USceneComponent* NewRoot)
{
	// A component of another actor is ignored without notice and the old root stays. Passing
	// nullptr clears the root.
	if (NewRoot == nullptr || NewRoot->GetOwner() == this)
	{
		RootComponent = NewRoot;
	}
}

void AActor::RegisterAllComponents(const FVector& SpawnLocation, const FRotator& SpawnRotation,
	const FVector& SpawnScale)
{
	if (bComponentsRegistered)
	{
		return;
	}
	if (RootComponent != nullptr)
	{
		RootComponent->SetRelativeLocationAndRotation(SpawnLocation, SpawnRotation);
		// A scale set in the constructor is kept as a factor: a root scale of (2, 2, 2) spawned
		// with (1, 1, 3) becomes (2, 2, 6).
		RootComponent->SetRelativeScale3D(RootComponent->GetRelativeScale3D() * SpawnScale);
	}
	// Every tree is placed before anything is reported, so listeners see final transforms.
	const TArray<UActorComponent*> Components = OwnedComponents;
	for (UActorComponent* Component : Components)
	{
		USceneComponent* Scene = Cast<USceneComponent>(Component);
		if (Scene != nullptr && Scene->GetAttachParent() == nullptr)
		{
			Scene->UpdateComponentToWorld();
		}
	}
	// Set before the loop, so a component added from within an OnRegister call, which is not in
	// the copy, is registered at once by AddOwnedComponent.
	bComponentsRegistered = true;
	for (UActorComponent* Component : Components)
	{
		// Checked again for each component, because an earlier OnRegister may have destroyed or
		// registered this one.
		if (IsValid(Component) && !Component->IsRegistered())
		{
			Component->OnRegister();
		}
	}
}

// Does not end the components' play, so RouteEndPlay has to run first, as it does in Destroy. The
// list and the root pointer are left filled with the marked objects.
void AActor::DestroyAllComponents()
{
	const TArray<UActorComponent*> Components = OwnedComponents;
	for (UActorComponent* Component : Components)
	{
		if (Component == nullptr)
		{
			continue;
		}
		if (Component->IsRegistered())
		{
			Component->OnUnregister();
		}
		Component->MarkAsGarbage();
	}
}

FVector AActor::GetActorLocation() const
{
	return RootComponent != nullptr ? RootComponent->GetComponentLocation() : FVector::ZeroVector;
}

FRotator AActor::GetActorRotation() const
{
	return RootComponent != nullptr ? RootComponent->GetComponentRotation() : FRotator::ZeroRotator;
}

FQuat AActor::GetActorQuat() const
{
	return RootComponent != nullptr ? RootComponent->GetComponentQuat() : FQuat::Identity;
}

FVector AActor::GetActorScale3D() const
{
	// Without a root the scale is one, not zero, so it stays neutral when multiplied.
	return RootComponent != nullptr ? RootComponent->GetComponentScale() : FVector::OneVector;
}

FTransform AActor::GetActorTransform() const
{
	return RootComponent != nullptr ? RootComponent->GetComponentTransform() : FTransform::Identity;
}

FVector AActor::GetActorForwardVector() const
{
	return RootComponent != nullptr ? RootComponent->GetForwardVector() : FVector::ForwardVector;
}

FVector AActor::GetActorRightVector() const
{
	return RootComponent != nullptr ? RootComponent->GetRightVector() : FVector::RightVector;
}

FVector AActor::GetActorUpVector() const
{
	return RootComponent != nullptr ? RootComponent->GetUpVector() : FVector::UpVector;
}

bool AActor::SetActorLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutHit)
{
	// Reset ahead of every return, so a caller never reads a hit left over from an earlier move.
	if (OutHit != nullptr)
	{
		*OutHit = FHitResult();
	}
	if (RootComponent == nullptr)
	{
		return false;
	}
	const UCapsuleComponent* Capsule = Cast<UCapsuleComponent>(RootComponent);
	UWorld* World = GetWorld();
	if (!bSweep || Capsule == nullptr || World == nullptr)
	{
		RootComponent->SetWorldLocation(NewLocation);
		return true;
	}
	constexpr double SweepPullbackCm = 0.1; // stop short of the contact so the next sweep starts free
	const FVector Start = RootComponent->GetComponentLocation();
	const FVector Delta = NewLocation - Start;
	const double Length = Delta.Size();
	// The NaN test is needed because a NaN length would pass the comparison with zero. The length
	// test also protects the division by Length below.
	if (NewLocation.ContainsNaN() || Length <= 0.0)
	{
		return false;
	}
	FCollisionQueryParams Params;
	Params.AddIgnoredActor(this);
	const FCollisionShape Shape =
		FCollisionShape::MakeCapsule(Capsule->GetScaledCapsuleRadius(), Capsule->GetScaledCapsuleHalfHeight());
	FHitResult Hit;
	FVector End = NewLocation;
	if (World->SweepSingleByChannel(Hit, Start, NewLocation, FQuat::Identity, Capsule->GetCollisionObjectType(), Shape,
			Params))
	{
		if (OutHit != nullptr)
		{
			*OutHit = Hit;
		}
		// The hit has already been copied out, so the caller can see what blocked the move even
		// when the actor stays in place.
		if (Hit.bStartPenetrating)
		{
			return false;
		}
		// For a move from X = 0 to X = 100 with a contact at distance 40, Travel is 39.9 and the
		// actor ends at X = 39.9. A contact at 0.05 gives a negative Travel and no move, so the
		// pullback never pushes the actor backwards.
		const double Travel = Hit.Distance - SweepPullbackCm;
		if (Travel <= 0.0)
		{
			return false;
		}
		End = Start + Delta * (Travel / Length);
	}
	RootComponent->SetWorldLocation(End);
	return true;
}

bool AActor::SetActorRotation(const FRotator& NewRotation)
{
	if (RootComponent == nullptr)
	{
		return false;
	}
	RootComponent->SetWorldRotation(NewRotation);
	return true;
}

bool AActor::SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation)
{
	if (RootComponent == nullptr)
	{
		return false;
	}
	RootComponent->SetWorldLocationAndRotation(NewLocation, NewRotation);
	return true;
}

bool AActor::SetActorTransform(const FTransform& NewTransform)
{
	if (RootComponent == nullptr)
	{
		return false;
	}
	RootComponent->SetWorldTransform(NewTransform);
	return true;
}

void AActor::SetActorScale3D(const FVector& NewScale)
{
	if (RootComponent != nullptr)
	{
		RootComponent->SetWorldScale3D(NewScale);
	}
}

void AActor::AddActorWorldOffset(const FVector& DeltaLocation)
{
	if (RootComponent != nullptr)
	{
		RootComponent->AddWorldOffset(DeltaLocation);
	}
}

bool AActor::TeleportTo(const FVector& DestLocation, const FRotator& DestRotation)
{
	return SetActorLocationAndRotation(DestLocation, DestRotation);
}

FVector AActor::GetVelocity() const
{
	return RootComponent != nullptr ? RootComponent->ComponentVelocity : FVector::ZeroVector;
}

void AActor::SetActorHiddenInGame(bool bNewHidden)
{
	// Setting the same value again sends no notifications to the primitives.
	if (bHidden == bNewHidden)
	{
		return;
	}
	bHidden = bNewHidden;
	for (UActorComponent* Component : OwnedComponents)
	{
		if (UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component))
		{
			Primitive->NotifyCollisionChanged();
		}
	}
}

void AActor::SetActorEnableCollision(bool bNewEnabled)
{
	if (bActorEnableCollision == bNewEnabled)
	{
		return;
	}
	bActorEnableCollision = bNewEnabled;
	for (UActorComponent* Component : OwnedComponents)
	{
		if (UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component))
		{
			Primitive->NotifyCollisionChanged();
		}
	}
}

bool AActor::ActorHasTag(FName Tag) const
{
	// The None name never matches, even if Tags holds such an entry.
	return !Tag.IsNone() && Tags.Contains(Tag);
}

FBox AActor::GetComponentsBoundingBox(bool bNonColliding) const
{
	FBox Box;
	for (const UActorComponent* Component : OwnedComponents)
	{
		const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
		// Unregistered primitives are left out whatever bNonColliding says.
		if (Primitive == nullptr || !Primitive->IsRegistered())
		{
			continue;
		}
		if (bNonColliding || Primitive->IsCollisionEnabled())
		{
			Box += Primitive->GetBounds();
		}
	}
	return Box;
}

void AActor::GetActorBounds(bool bOnlyCollidingComponents, FVector& OutOrigin, FVector& OutBoxExtent) const
{
	// The two flags have opposite meanings, hence the negation.
	const FBox Box = GetComponentsBoundingBox(!bOnlyCollidingComponents);
	OutOrigin = Box.IsValid() ? Box.GetCenter() : FVector::ZeroVector;
	OutBoxExtent = Box.IsValid() ? Box.GetExtent() : FVector::ZeroVector;
}

void AActor::AddTickPrerequisiteActor(AActor* Prerequisite)
{
	if (Prerequisite == nullptr || Prerequisite == this)
	{
		return;
	}
	for (const TWeakObjectPtr<AActor>& Existing : TickPrerequisites)
	{
		if (Existing.Get() == Prerequisite)
		{
			return;
		}
	}
	TickPrerequisites.Add(TWeakObjectPtr<AActor>(Prerequisite));
}

void AActor::RemoveTickPrerequisiteActor(AActor* Prerequisite)
{
	// Get(true) also matches an actor already marked as garbage. Entries that are no longer valid
	// are dropped in the same pass, so a call with nullptr just tidies the list.
	TickPrerequisites.RemoveAll([Prerequisite](const TWeakObjectPtr<AActor>& Existing)
		{ return Existing.Get(true) == Prerequisite || !Existing.IsValid(); });
}

void AActor::PostInitializeComponents() {}

void AActor::DispatchBeginPlay()
{
	if (bActorHasBegunPlay || bActorIsBeingDestroyed)
	{
		return;
	}
	// Ticks are enabled before BeginPlay runs, so a tick setting changed in a BeginPlay override
	// is not overwritten by this step.
	PrimaryActorTick.BeginPlayEnable();
	for (UActorComponent* Component : OwnedComponents)
	{
		if (Component != nullptr)
		{
			Component->PrimaryComponentTick.BeginPlayEnable();
		}
	}
	// Set before BeginPlay, so a component registered during it sees an actor in play and begins
	// its own play in RegisterComponent.
	bActorHasBegunPlay = true;
	BeginPlay();
}

void AActor::BeginPlay()
{
	const TArray<UActorComponent*> Components = OwnedComponents;
	for (UActorComponent* Component : Components)
	{
		// A component that began play through RegisterComponent is skipped here, so it does not
		// begin twice.
		if (IsValid(Component) && Component->IsRegistered() && !Component->HasBegunPlay())
		{
			Component->BeginPlay();
		}
	}
}

void AActor::EndPlay(EEndPlayReason Reason)
{
	const TArray<UActorComponent*> Components = OwnedComponents;
	for (UActorComponent* Component : Components)
	{
		if (Component != nullptr && Component->HasBegunPlay())
		{
			Component->EndPlay(Reason);
		}
	}
}

void AActor::RouteEndPlay(EEndPlayReason Reason)
{
	if (!bActorHasBegunPlay || bActorEndedPlay)
	{
		return;
	}
	// Set before the call, so destroying the actor from inside EndPlay does not run EndPlay again.
	// Nothing here resets it.
	bActorEndedPlay = true;
	EndPlay(Reason);
}

void AActor::Destroyed() {}

void AActor::Tick(float DeltaSeconds) {}

bool AActor::Destroy()
{
	if (bActorIsBeingDestroyed || IsGarbage())
	{
		return true;
	}
	if (UWorld* World = GetWorld())
	{
		return World->DestroyActor(this);
	}
	// Without a world the actor takes itself down. The flag goes first, so a nested Destroy from
	// Destroyed or EndPlay returns at once; the components end play before they are unregistered
	// and marked.
	bActorIsBeingDestroyed = true;
	Destroyed();
	RouteEndPlay(EEndPlayReason::Destroyed);
	DestroyAllComponents();
	MarkAsGarbage();
	return true;
}
