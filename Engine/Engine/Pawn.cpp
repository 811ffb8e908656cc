/*
 * Links a pawn to its controller, forwards view input to it and gathers movement input.
 * AddMovementInput can run several times before ConsumeMovementInputVector takes the sum and
 * clears it. The controller link is set by PossessedBy and dropped by UnPossessed or Destroyed.
 */
#include "Engine/Pawn.h"

#include "CoreUObject/Reflection.h"
#include "Engine/Controller.h"
#include "Engine/PawnMovementComponent.h"
#include "Engine/PlayerController.h"

BEGIN_CLASS(APawn, "/Script/Engine")
FIELD_NOSAVE(Controller)
END_CLASS()

APawn::APawn() {}

bool APawn::IsPlayerControlled() const
{
	return Cast<APlayerController>(Controller) != nullptr;
}

FRotator APawn::GetControlRotation() const
{
	return IsValid(Controller) ? Controller->GetControlRotation() : GetActorRotation();
}

FRotator APawn::GetViewRotation() const
{
	return GetControlRotation();
}

void APawn::FaceRotation(const FRotator& NewControlRotation, float DeltaSeconds)
{
	if (!bUseControllerRotationPitch && !bUseControllerRotationYaw && !bUseControllerRotationRoll)
	{
		return;
	}
	const FRotator Current = GetActorRotation();
	// Axes whose flag is off keep the actor's own angle. With only yaw on, a view of pitch 20, yaw
	// 90 turns a level actor to pitch 0, yaw 90.
	const FRotator Target(bUseControllerRotationPitch ? NewControlRotation.Pitch : Current.Pitch,
		bUseControllerRotationYaw ? NewControlRotation.Yaw : Current.Yaw,
		bUseControllerRotationRoll ? NewControlRotation.Roll : Current.Roll);
	if (Target != Current)
	{
		SetActorRotation(Target);
	}
}

void APawn::AddControllerYawInput(float Value)
{
	if (Value != 0.0f)
	{
		if (APlayerController* Player = Cast<APlayerController>(Controller))
		{
			Player->AddYawInput(Value);
		}
	}
}

void APawn::AddControllerPitchInput(float Value)
{
	if (Value != 0.0f)
	{
		if (APlayerController* Player = Cast<APlayerController>(Controller))
		{
			Player->AddPitchInput(Value);
		}
	}
}

void APawn::AddControllerRollInput(float Value)
{
	if (Value != 0.0f)
	{
		if (APlayerController* Player = Cast<APlayerController>(Controller))
		{
			Player->AddRollInput(Value);
		}
	}
}

void APawn::AddMovementInput(const FVector& WorldDirection, float ScaleValue, bool bForce)
{
	// A NaN must not get in: it would spoil the whole sum until the next consume.
	if (ScaleValue == 0.0f || WorldDirection.IsZero() || WorldDirection.ContainsNaN())
	{
		return;
	}
	// The direction is not normalised, so its length counts too: (1,0,0) at 0.5 plus (0,1,0) at 1
	// gives (0.5,1,0).
	ControlInputVector += WorldDirection * static_cast<double>(ScaleValue);
}

FVector APawn::ConsumeMovementInputVector()
{
	LastControlInputVector = ControlInputVector;
	ControlInputVector = FVector::ZeroVector;
	return LastControlInputVector;
}

UPawnMovementComponent* APawn::GetMovementComponent() const
{
	return FindComponentByClass<UPawnMovementComponent>();
}

FVector APawn::GetVelocity() const
{
	if (const UPawnMovementComponent* Movement = GetMovementComponent())
	{
		return Movement->Velocity;
	}
	return Super::GetVelocity();
}

void APawn::PossessedBy(AController* NewController)
{
	Controller = NewController;
}

void APawn::UnPossessed()
{
	Controller = nullptr;
}

void APawn::Destroyed()
{
	// The controller may already hold another pawn, and UnPossess would then release that one
	// instead.
	if (IsValid(Controller) && Controller->GetPawn() == this)
	{
		Controller->UnPossess();
	}
	Controller = nullptr;
	Super::Destroyed();
}
