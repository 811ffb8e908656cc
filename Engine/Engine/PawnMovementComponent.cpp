/*
 * Finds the owning pawn by casting the owner; other actors give nullptr.
 */
#include "Engine/PawnMovementComponent.h"

#include "CoreUObject/Reflection.h"
#include "Engine/Pawn.h"

BEGIN_CLASS(UPawnMovementComponent, "/Script/Engine")
END_CLASS()

APawn* UPawnMovementComponent::GetPawnOwner() const
{
	return Cast<APawn>(GetOwner());
}
