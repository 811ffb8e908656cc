#pragma once

// UPawnMovementComponent: a movement component that drives a pawn and reads its movement input.

#include "Engine/MovementComponent.h"

class APawn;

class UPawnMovementComponent : public UMovementComponent
{
	DECLARE_CLASS(UPawnMovementComponent, UMovementComponent)

public:
	// The owner as a pawn, or nullptr.
	APawn* GetPawnOwner() const;
};
