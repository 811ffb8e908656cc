// The mech's input: the named axes and actions of the key bindings bound to its handlers, and the handlers that
// only move, look or hold controls. The player's preferences are read at every call, so a change applies at once.

#include "Korvanthel/Actors/KVPawn.h"

#include "Core/Name.h"
#include "Core/Rotator.h"
#include "Engine/Controller.h"
#include "Engine/InputComponent.h"

#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
// Keeps only the yaw of the control rotation, so looking up or down does not tilt the walking
// direction: at yaw 90 and pitch 60, forward is still the flat direction of yaw 90. Without a
// controller the yaw is 0 and forward is the world's X axis.
FRotator GetYawOnly(const AController* Controller)
{
	return FRotator(0.0, Controller != nullptr ? Controller->GetControlRotation().Yaw : 0.0, 0.0);
}

// No controller, or one of another class, counts as having no menu open, because the cast then
// gives null.
bool IsMenuOpen(const AController* Controller)
{
	const AKVController* KVController = Cast<AKVController>(Controller);
	return KVController != nullptr && KVController->bMenuOpen;
}
} // namespace

void AKVPawn::SetupPlayerInputComponent(UInputComponent* PlayerInputComponent)
{
	Super::SetupPlayerInputComponent(PlayerInputComponent);
	if (PlayerInputComponent == nullptr)
	{
		return;
	}
	UInputComponent& Input = *PlayerInputComponent;
	// Each name must match the key bindings exactly; the handlers are reached by no other link
	// than this text.
	Input.BindAxis(FName(TEXT("Forward")), this, &AKVPawn::MoveForward);
	Input.BindAxis(FName(TEXT("Right")), this, &AKVPawn::MoveRight);
	Input.BindAxis(FName(TEXT("Turn")), this, &AKVPawn::Turn);
	Input.BindAxis(FName(TEXT("Look")), this, &AKVPawn::Look);
	Input.BindAction(FName(TEXT("Jump")), IE_Pressed, this, &AKVPawn::OnJump);
	Input.BindAction(FName(TEXT("Jump")), IE_Released, this, &AKVPawn::OnJumpReleased);
	Input.BindAction(FName(TEXT("Sprint")), IE_Pressed, this, &AKVPawn::OnSprintPressed);
	Input.BindAction(FName(TEXT("Sprint")), IE_Released, this, &AKVPawn::OnSprintReleased);
	Input.BindAction(FName(TEXT("Aim")), IE_Pressed, this, &AKVPawn::OnAimPressed);
	Input.BindAction(FName(TEXT("Aim")), IE_Released, this, &AKVPawn::OnAimReleased);
	Input.BindAction(FName(TEXT("Fire")), IE_Pressed, this, &AKVPawn::OnFirePressed);
	Input.BindAction(FName(TEXT("Fire")), IE_Released, this, &AKVPawn::OnFireReleased);
	Input.BindAction(FName(TEXT("Dash")), IE_Pressed, this, &AKVPawn::OnDash);
	Input.BindAction(FName(TEXT("Melee")), IE_Pressed, this, &AKVPawn::OnMelee);
	Input.BindAction(FName(TEXT("Interact")), IE_Pressed, this, &AKVPawn::OnInteract);
	Input.BindAction(FName(TEXT("Lock")), IE_Pressed, this, &AKVPawn::OnLock);
	Input.BindAction(FName(TEXT("Revive")), IE_Pressed, this, &AKVPawn::OnRevivePressed);
	// Without this flag the binding is skipped while the game is paused, so the key could not
	// close a menu in a paused game.
	Input.BindAction(FName(TEXT("Pause")), IE_Pressed, this, &AKVPawn::OnPause).bExecuteWhenPaused = true;
	Input.BindAction(FName(TEXT("NextTarget")), IE_Pressed, this, &AKVPawn::OnNextTarget);
	Input.BindAction(FName(TEXT("Defense")), IE_Pressed, this, &AKVPawn::OnDefense);
	Input.BindAction(FName(TEXT("Utility")), IE_Pressed, this, &AKVPawn::OnUtility);
}

void AKVPawn::MoveForward(float Value)
{
	// Only Reviving stops walking here; OnJump tests Downed as well.
	if (State.Reviving)
	{
		return;
	}
	AddMovementInput(GetYawOnly(GetController()).GetForwardVector(), Value);
}

void AKVPawn::MoveRight(float Value)
{
	if (State.Reviving)
	{
		return;
	}
	AddMovementInput(GetYawOnly(GetController()).GetRightVector(), Value);
}

void AKVPawn::Turn(float Value)
{
	const UKVGameInstance* GI = GetKVGameInstance();
	AddControllerYawInput(Value * (GI != nullptr ? GI->Preferences.Sensitivity : 1.0f));
}

void AKVPawn::Look(float Value)
{
	const UKVGameInstance* GI = GetKVGameInstance();
	const float Scaled = Value * (GI != nullptr ? GI->Preferences.Sensitivity : 1.0f);
	// Inversion is applied after the sensitivity: a Value of 0.5 at sensitivity 2 gives 1.0, or
	// -1.0 with InvertY. Without a game instance the raw Value goes through.
	AddControllerPitchInput(GI != nullptr && GI->Preferences.InvertY ? -Scaled : Scaled);
}

void AKVPawn::OnJump()
{
	if (State.Downed || State.Reviving)
	{
		return;
	}
	Jump();
}

void AKVPawn::OnJumpReleased()
{
	// The release is not tested against the mech's state, so a jump that began before the mech
	// went down still ends.
	StopJumping();
}

void AKVPawn::OnSprintPressed()
{
	bSprinting = true;
}

void AKVPawn::OnSprintReleased()
{
	bSprinting = false;
}

void AKVPawn::OnAimPressed()
{
	// A refused press leaves bAiming as it was; it does not lower the aim.
	if (State.Downed || State.Reviving || IsMenuOpen(GetController()))
	{
		return;
	}
	const UKVGameInstance* GI = GetKVGameInstance();
	const bool bToggle = GI != nullptr && GI->Preferences.AimToggle;
	// In toggle mode each accepted press flips the aim and OnAimReleased does nothing; in hold
	// mode the press raises it and the release lowers it.
	bAiming = bToggle ? !bAiming : true;
}

void AKVPawn::OnAimReleased()
{
	const UKVGameInstance* GI = GetKVGameInstance();
	if (GI == nullptr || !GI->Preferences.AimToggle)
	{
		bAiming = false;
	}
}

void AKVPawn::OnFirePressed()
{
	// The flag says only that the button is down. It is set even when the mech is downed or a menu
	// is open, so it does not mean that a shot is allowed.
	bFireHeld = true;
}

void AKVPawn::OnFireReleased()
{
	bFireHeld = false;
}

void AKVPawn::OnInteract()
{
	if (AKVGameMode* GameMode = GetKVGameMode())
	{
		GameMode->Interact();
	}
}

void AKVPawn::OnPause()
{
	AKVController* KVController = Cast<AKVController>(GetController());
	if (KVController == nullptr)
	{
		return;
	}
	// One key both opens and closes: bMenuOpen of the controller decides, so a menu opened by
	// other means is closed by it too.
	if (KVController->bMenuOpen)
	{
		KVController->CloseMenu();
	}
	else
	{
		KVController->OpenMenu(FString(TEXT("MISION")));
	}
}
