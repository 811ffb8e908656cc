#pragma once

// UMovementComponent: moves one scene component of its owner (the updated component, by default the owner's
// root) and keeps a velocity in cm/s. The movement module derives the character's movement from it.

#include "Core/Vector.h"
#include "Engine/ActorComponent.h"

class USceneComponent;

class UMovementComponent : public UActorComponent
{
	DECLARE_CLASS(UMovementComponent, UActorComponent)

public:
	UMovementComponent();

	FVector Velocity = FVector::ZeroVector; // cm/s

	void SetUpdatedComponent(USceneComponent* NewUpdatedComponent);
	USceneComponent* GetUpdatedComponent() const { return UpdatedComponent; }
	// Zeroes the velocity at once.
	virtual void StopMovementImmediately();

	void OnRegister() override;

private:
	USceneComponent* UpdatedComponent = nullptr;
};
