#pragma once

// USceneComponent: a component with a place. Its relative transform is taken in its attach parent's frame
// (or its attach parent's socket, see GetSocketTransform); its world transform is scale, then rotation, then
// translation composed up the chain, kept up to date whenever this component or any parent moves. Absolute
// flags take the relative location, rotation or scale as world values. Centimetres and degrees.

#include "Core/Array.h"
#include "Core/Rotator.h"
#include "Core/Transform.h"
#include "Core/Vector.h"
#include "Engine/ActorComponent.h"

class USceneComponent : public UActorComponent
{
	DECLARE_CLASS(USceneComponent, UActorComponent)

public:
	USceneComponent();

	// Constructor-time attachment: sets the parent without moving anything else.
	void SetupAttachment(USceneComponent* InParent);
	// Attaches at run time keeping the relative transform (the world transform follows the new parent).
	// False (nothing changes) for nullptr, itself, or a parent that is attached below this component.
	[[nodiscard]] bool AttachToComponent(USceneComponent* InParent);
	// Keeps the world transform: the relative one becomes the old world one.
	void DetachFromComponent();
	USceneComponent* GetAttachParent() const { return AttachParent; }
	const TArray<USceneComponent*>& GetAttachChildren() const { return AttachChildren; }

	void SetRelativeLocation(const FVector& NewLocation);
	void SetRelativeRotation(const FRotator& NewRotation);
	void SetRelativeScale3D(const FVector& NewScale);
	void SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation);
	void SetRelativeTransform(const FTransform& NewTransform);
	const FVector& GetRelativeLocation() const { return RelativeLocation; }
	const FRotator& GetRelativeRotation() const { return RelativeRotation; }
	const FVector& GetRelativeScale3D() const { return RelativeScale3D; }
	FTransform GetRelativeTransform() const;

	// World placement; the relative values are solved from the parent (exactly for uniform parent scales).
	void SetWorldLocation(const FVector& NewLocation);
	void SetWorldRotation(const FRotator& NewRotation);
	void SetWorldScale3D(const FVector& NewScale);
	void SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation);
	void SetWorldTransform(const FTransform& NewTransform);
	void AddWorldOffset(const FVector& DeltaLocation);
	void AddRelativeRotation(const FRotator& DeltaRotation);

	const FTransform& GetComponentTransform() const { return ComponentToWorld; }
	FVector GetComponentLocation() const { return ComponentToWorld.GetLocation(); }
	// Exactly the relative rotation for a component without a parent (or with absolute rotation), else the
	// composed rotation converted back to degrees.
	FRotator GetComponentRotation() const { return WorldRotation; }
	FQuat GetComponentQuat() const { return ComponentToWorld.GetRotation(); }
	FVector GetComponentScale() const { return ComponentToWorld.GetScale3D(); }
	// The rotated unit axes of the world transform.
	FVector GetForwardVector() const;
	FVector GetRightVector() const;
	FVector GetUpVector() const;
	// The frame children attached to this component are placed in; the component transform unless a subclass
	// has a socket (the spring arm's end).
	virtual FTransform GetSocketTransform() const;

	// Absolute flags: the matching relative value is a world value.
	void SetUsingAbsoluteLocation(bool bInAbsolute);
	void SetUsingAbsoluteRotation(bool bInAbsolute);
	void SetUsingAbsoluteScale(bool bInAbsolute);
	bool IsUsingAbsoluteLocation() const { return bAbsoluteLocation; }
	bool IsUsingAbsoluteRotation() const { return bAbsoluteRotation; }
	bool IsUsingAbsoluteScale() const { return bAbsoluteScale; }

	// Visibility in the rendered scene (not collision). Hidden in game hides also when visible.
	void SetVisibility(bool bNewVisibility, bool bPropagateToChildren = false);
	bool IsVisible() const { return bVisible; }
	void SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren = false);
	bool IsHiddenInGame() const { return bHiddenInGame; }
	// Render hint only: a static component is not expected to move.
	void SetMobility(EComponentMobility::Type NewMobility) { Mobility = NewMobility; }
	EComponentMobility::Type GetMobility() const { return Mobility; }

	// Velocity of the component in cm/s for components that report one (movement components set it on the
	// component they move).
	FVector ComponentVelocity = FVector::ZeroVector;

	// Recomputes the world transform from the parent and pushes it down to every child.
	void UpdateComponentToWorld();

	void OnUnregister() override;

protected:
	// Called after the world transform changed (this component's or a parent's move).
	virtual void OnUpdateTransform();
	// Recomputes the children only (a socket moved without the component moving).
	void UpdateChildTransforms();

private:
	FTransform ComputeWorldTransform() const;
	bool IsAttachedBelow(const USceneComponent* Candidate) const;
	void SetRelativeFromWorld(const FTransform& World, bool bLocation, bool bRotation, bool bScale);

	USceneComponent* AttachParent = nullptr;
	TArray<USceneComponent*> AttachChildren;
	FVector RelativeLocation = FVector::ZeroVector;
	FRotator RelativeRotation = FRotator::ZeroRotator;
	FVector RelativeScale3D = FVector::OneVector;
	FTransform ComponentToWorld;
	FRotator WorldRotation = FRotator::ZeroRotator;
	bool bAbsoluteLocation = false;
	bool bAbsoluteRotation = false;
	bool bAbsoluteScale = false;
	bool bVisible = true;
	bool bHiddenInGame = false;
	EComponentMobility::Type Mobility = EComponentMobility::Movable;
};
