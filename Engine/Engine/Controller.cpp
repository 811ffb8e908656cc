/*
 * Links a controller and a pawn in both directions, releasing old links on each side before making
 * the new one.
 */
#include "Engine/Controller.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(AController, "/Script/Engine")
FIELD_NOSAVE(Pawn)
END_CLASS()

AController::AController()
{
	PrimaryActorTick.bCanEverTick = true;
}

void AController::Possess(APawn* InPawn)
{
	// Returning early keeps the current control rotation when the same pawn is possessed again.
	if (InPawn == Pawn && InPawn != nullptr)
	{
		return;
	}
	UnPossess();
	if (!IsValid(InPawn) || InPawn->IsActorBeingDestroyed())
	{
		return;
	}
	if (AController* Previous = InPawn->GetController(); IsValid(Previous) && Previous != this)
	{
		Previous->UnPossess();
	}
	Pawn = InPawn;
	Pawn->PossessedBy(this);
	SetControlRotation(Pawn->GetActorRotation());
}

void AController::UnPossess()
{
	APawn* Released = Pawn;
	// Cleared before the pawn is told, so a nested UnPossess finds nothing to release.
	Pawn = nullptr;
	if (IsValid(Released) && Released->GetController() == this)
	{
		Released->UnPossessed();
	}
}

void AController::SetControlRotation(const FRotator& NewRotation)
{
	if (!NewRotation.ContainsNaN())
	{
		ControlRotation = NewRotation;
	}
}

void AController::Destroyed()
{
	UnPossess();
	Super::Destroyed();
}
