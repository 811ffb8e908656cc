#pragma once

// AActor: anything placed in the world. An actor is made only by UWorld::SpawnActor (its outer is the world),
// builds its components in its constructor with CreateDefaultSubobject, and is placed through its root
// component (location, rotation and scale; doubles, centimetres, degrees). Destroy makes it invalid at once for
// every list and weak pointer; its memory is reclaimed after the frame.
// Lifetime: constructor -> spawn (components registered, spawn transform applied) -> BeginPlay (at once when
// the world already plays, else when it begins play) -> Tick each frame -> EndPlay (destroyed or the world
// ends) -> reclaimed. BeginPlay and EndPlay of the base class run the components' own; overrides call them.

#include "Core/Array.h"
#include "Core/Box.h"
#include "Core/Name.h"
#include "Core/Rotator.h"
#include "Core/Transform.h"
#include "Core/Vector.h"
#include "CoreUObject/Object.h"
#include "CoreUObject/WeakObjectPtr.h"
#include "Engine/EngineTypes.h"
#include "Engine/TickFunction.h"

class UActorComponent;
class UGameInstance;
class USceneComponent;
struct FHitResult;
class UWorld;

class AActor : public UObject
{
	DECLARE_CLASS(AActor, UObject)

public:
	AActor();

	FTickFunction PrimaryActorTick;
	TArray<FName> Tags;

	// The world the actor lives in (its outer), or nullptr.
	UWorld* GetWorld() const;
	UGameInstance* GetGameInstance() const;

	// Components -------------------------------------------------------------------------------------------
	// For constructors: makes a component of T named Name owned by this actor. The first scene component made
	// becomes the root unless SetRootComponent chose one.
	template <typename T>
	T* CreateDefaultSubobject(FName Name)
	{
		T* Component = NewObject<T>(this, T::StaticClass(), Name);
		AddOwnedComponent(Component);
		return Component;
	}
	void SetRootComponent(USceneComponent* NewRoot);
	USceneComponent* GetRootComponent() const { return RootComponent; }
	// Every component in creation order.
	const TArray<UActorComponent*>& GetComponents() const { return OwnedComponents; }
	// The first component that is a T, or nullptr.
	template <typename T>
	T* FindComponentByClass() const
	{
		for (UActorComponent* Component : OwnedComponents)
		{
			if (T* Typed = Cast<T>(Component))
			{
				return Typed;
			}
		}
		return nullptr;
	}
	// Every component that is a T, in creation order (OutComponents is emptied first).
	template <typename T>
	void GetComponents(TArray<T*>& OutComponents) const
	{
		OutComponents.Reset();
		for (UActorComponent* Component : OwnedComponents)
		{
			if (T* Typed = Cast<T>(Component))
			{
				OutComponents.Add(Typed);
			}
		}
	}

	// Placement (through the root; an actor without a root sits at the origin) --------------------------------
	FVector GetActorLocation() const;
	FRotator GetActorRotation() const;
	FQuat GetActorQuat() const;
	FVector GetActorScale3D() const;
	FTransform GetActorTransform() const;
	FVector GetActorForwardVector() const;
	FVector GetActorRightVector() const;
	FVector GetActorUpVector() const;
	// Without bSweep a teleport: nothing blocks the move; false only for an actor without a root. With bSweep a
	// capsule root travels from where it stands toward NewLocation on its object channel, this actor ignored,
	// and stops at the first shape that blocks it (other pawns' capsules included), 0.1 cm short of the contact
	// and without sliding; a capsule that starts inside a shape stays. OutHit (when given, reset first) gets
	// the blocking hit. A root of another kind cannot be swept and teleports. With bSweep the result is whether
	// the actor moved at all.
	bool SetActorLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutHit = nullptr);
	bool SetActorRotation(const FRotator& NewRotation);
	bool SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation);
	bool SetActorTransform(const FTransform& NewTransform);
	void SetActorScale3D(const FVector& NewScale);
	void AddActorWorldOffset(const FVector& DeltaLocation);
	// Same as SetActorLocationAndRotation: a teleport always succeeds here.
	bool TeleportTo(const FVector& DestLocation, const FRotator& DestRotation);
	// Velocity in cm/s: the root component's, or for a pawn its movement component's.
	virtual FVector GetVelocity() const;

	// Visibility, collision, tags, bounds ----------------------------------------------------------------------
	void SetActorHiddenInGame(bool bNewHidden);
	bool IsHidden() const { return bHidden; }
	// Actor-level collision switch; off overrides every component (they report NoCollision).
	void SetActorEnableCollision(bool bNewEnabled);
	bool GetActorEnableCollision() const { return bActorEnableCollision; }
	// Tags compare as names (without regard to case).
	bool ActorHasTag(FName Tag) const;
	// The union of the primitive components' bounds; only the colliding ones unless bNonColliding. Invalid box
	// when there is none.
	FBox GetComponentsBoundingBox(bool bNonColliding = false) const;
	// Centre and half size of GetComponentsBoundingBox(!bOnlyCollidingComponents); zero vectors when empty.
	void GetActorBounds(bool bOnlyCollidingComponents, FVector& OutOrigin, FVector& OutBoxExtent) const;

	// Ticking ----------------------------------------------------------------------------------------------
	void SetActorTickEnabled(bool bEnabled) { PrimaryActorTick.SetTickFunctionEnable(bEnabled); }
	bool IsActorTickEnabled() const { return PrimaryActorTick.IsTickFunctionEnabled(); }
	void SetTickableWhenPaused(bool bTickableWhenPaused) { PrimaryActorTick.bTickEvenWhenPaused = bTickableWhenPaused; }
	// This actor ticks after Prerequisite in every frame both tick, from the next frame on. A cycle is broken in
	// the fixed order (logged once). nullptr and itself are ignored; adding twice changes nothing.
	void AddTickPrerequisiteActor(AActor* Prerequisite);
	void RemoveTickPrerequisiteActor(AActor* Prerequisite);
	const TArray<TWeakObjectPtr<AActor>>& GetTickPrerequisiteActors() const { return TickPrerequisites; }

	// Lifetime ---------------------------------------------------------------------------------------------
	virtual void PostInitializeComponents();
	virtual void BeginPlay();
	virtual void EndPlay(EEndPlayReason Reason);
	// Called when Destroy starts, before EndPlay.
	virtual void Destroyed();
	virtual void Tick(float DeltaSeconds);
	bool HasActorBegunPlay() const { return bActorHasBegunPlay; }
	// Ends play and marks the actor and its components destroyed; true also when it already was.
	bool Destroy();
	bool IsActorBeingDestroyed() const { return bActorIsBeingDestroyed; }

	void SetOwner(AActor* NewOwner) { Owner = NewOwner; }
	AActor* GetOwner() const { return Owner; }

	// Internal: used by the world and the components.
	void AddOwnedComponent(UActorComponent* Component);
	void RemoveOwnedComponent(UActorComponent* Component);
	// Places the root at the spawn place (location and rotation replaced, scale multiplied), then registers
	// every component made so far; later components register as they are added.
	void RegisterAllComponents(const FVector& SpawnLocation, const FRotator& SpawnRotation, const FVector& SpawnScale);
	bool AreComponentsRegistered() const { return bComponentsRegistered; }
	// Unregisters and marks every component destroyed (the actor is being destroyed).
	void DestroyAllComponents();
	void DispatchBeginPlay();
	void RouteEndPlay(EEndPlayReason Reason);
	void MarkBeingDestroyed() { bActorIsBeingDestroyed = true; }
	// Position in the world's spawn order (0 for the first actor spawned).
	int64 GetSpawnSerial() const { return SpawnSerial; }
	void SetSpawnSerial(int64 InSerial) { SpawnSerial = InSerial; }

private:
	USceneComponent* RootComponent = nullptr;
	TArray<UActorComponent*> OwnedComponents;
	AActor* Owner = nullptr;
	TArray<TWeakObjectPtr<AActor>> TickPrerequisites;
	int64 SpawnSerial = -1;
	bool bHidden = false;
	bool bActorEnableCollision = true;
	bool bActorHasBegunPlay = false;
	bool bActorIsBeingDestroyed = false;
	bool bActorEndedPlay = false;
	bool bComponentsRegistered = false;
};
