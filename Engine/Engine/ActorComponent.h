#pragma once

// UActorComponent: a piece of behaviour owned by one actor (its outer). Components are made in the owner's
// constructor with AActor::CreateDefaultSubobject, or later with NewObject(Owner) followed by RegisterComponent.
// A component ticks right after its owner in the world's tick order, while it is active and its tick is on.

#include "CoreUObject/Object.h"
#include "Engine/EngineTypes.h"
#include "Engine/TickFunction.h"

class AActor;
class UWorld;

class UActorComponent : public UObject
{
	DECLARE_CLASS(UActorComponent, UObject)

public:
	UActorComponent();

	FTickFunction PrimaryComponentTick;
	bool bAutoActivate = true; // active when play begins

	// The actor this component belongs to (its outer); nullptr only for a component made outside an actor.
	AActor* GetOwner() const;
	// The owner's world, or nullptr.
	UWorld* GetWorld() const;

	// An inactive component does not tick; movement components stop moving while inactive.
	virtual void Activate(bool bReset = false);
	virtual void Deactivate();
	void SetActive(bool bNewActive, bool bReset = false);
	bool IsActive() const { return bIsActive; }

	void SetComponentTickEnabled(bool bEnabled) { PrimaryComponentTick.SetTickFunctionEnable(bEnabled); }
	bool IsComponentTickEnabled() const { return PrimaryComponentTick.IsTickFunctionEnabled(); }

	// Adds a component made after its owner's construction to the owner; begins its play when the owner
	// already plays. Components made with CreateDefaultSubobject are registered already.
	void RegisterComponent();
	bool IsRegistered() const { return bRegistered; }
	// Ends the component's play, detaches it and marks it destroyed (IsValid false at once).
	virtual void DestroyComponent();

	// Play lifetime, run by the owner's BeginPlay and EndPlay (the base versions of those).
	virtual void BeginPlay();
	virtual void EndPlay(EEndPlayReason Reason);
	bool HasBegunPlay() const { return bHasBegunPlay; }
	// Per-frame update; DeltaSeconds is the frame's delta.
	virtual void TickComponent(float DeltaSeconds);

	// Internal: called by the owner when the component joins it (construction or RegisterComponent).
	virtual void OnRegister();
	// Internal: called by the owner before the component leaves it or the owner is destroyed.
	virtual void OnUnregister();

private:
	bool bIsActive = false;
	bool bRegistered = false;
	bool bHasBegunPlay = false;
	bool bActivatedOnce = false;
};
