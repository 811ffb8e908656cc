/*
 * Gives the input tests a pawn that records what its bindings deliver and a table of keys to drive
 * them. The table is loaded into the player input as mappings from key to name, and the pawn binds
 * handlers to the same names. The name is the only link between the two, so one changed on a
 * single side no longer reaches its handler. The game mode selects this pawn and controller, whose
 * records the tests then read.
 */
#include "Engine/Engine/InputTestActors.h"

#include "CoreUObject/Reflection.h"
#include "Engine/InputComponent.h"
#include "Engine/PlayerInput.h"

BEGIN_CLASS(AInputTestPawn, "/Script/EngineTests")
END_CLASS()
BEGIN_CLASS(AInputTestController, "/Script/EngineTests")
END_CLASS()
BEGIN_CLASS(AInputTestGameMode, "/Script/EngineTests")
END_CLASS()

const TArray<FInputTestBinding> DefaultInputTestBindings = {
	{TEXT("Forward"), TEXT("W"), true, 1.0f},
	{TEXT("Forward"), TEXT("S"), true, -1.0f},
	{TEXT("Right"), TEXT("A"), true, -1.0f},
	{TEXT("Right"), TEXT("D"), true, 1.0f},
	{TEXT("Jump"), TEXT("SpaceBar"), false, 1.0f},
	{TEXT("Sprint"), TEXT("LeftShift"), false, 1.0f},
	{TEXT("Aim"), TEXT("RightMouseButton"), false, 1.0f},
	{TEXT("Fire"), TEXT("LeftMouseButton"), false, 1.0f},
	{TEXT("Melee"), TEXT("F"), false, 1.0f},
	{TEXT("Defense"), TEXT("One"), false, 1.0f},
	{TEXT("NextTarget"), TEXT("MouseScrollUp"), false, 1.0f},
	{TEXT("Turn"), TEXT("MouseX"), true, 1.0f},
	{TEXT("Look"), TEXT("MouseY"), true, -1.0f},
	{TEXT("Pause"), TEXT("Escape"), false, 1.0f},
	{TEXT("NextTarget"), TEXT("MouseScrollDown"), false, 1.0f},
};

void ApplyInputTestBindings(UPlayerInput& PlayerInput, const TArray<FInputTestBinding>& Bindings)
{
	// Without this, old mappings would survive next to the new ones: after moving Melee from F to
	// V, both keys would trigger it.
	PlayerInput.RemoveAllMappings();
	for (const FInputTestBinding& Binding : Bindings)
	{
		if (Binding.bAxis)
		{
			// The scale carries the direction. W adds 1 and S adds -1 to Forward, so holding both
			// gives 0.
			PlayerInput.AddAxisMapping(FInputAxisKeyMapping(FName(Binding.Name), FKey(Binding.KeyName), Binding.Scale));
		}
		else
		{
			// Actions have no scale, so the row's Scale is not used here.
			PlayerInput.AddActionMapping(FInputActionKeyMapping(FName(Binding.Name), FKey(Binding.KeyName)));
		}
	}
	// The argument must be false to keep the mappings just added; passing true restores the
	// defaults and discards them.
	PlayerInput.ForceRebuildingKeyMaps(false);
}

void AInputTestPawn::SetupPlayerInputComponent(UInputComponent* PlayerInputComponent)
{
	Super::SetupPlayerInputComponent(PlayerInputComponent);
	// Lets tests prove that the bindings are made once per possession; a second run would bind
	// each handler twice.
	++SetupCount;
	// Axis handlers run every processed frame, even at value 0, so their records grow by one per
	// frame. Action handlers below add a record only when a key changes.
	PlayerInputComponent->BindAxis(FName(TEXT("Forward")), this, &AInputTestPawn::MoveForward);
	PlayerInputComponent->BindAxis(FName(TEXT("Right")), this, &AInputTestPawn::MoveRight);
	PlayerInputComponent->BindAxis(FName(TEXT("Turn")), this, &AInputTestPawn::Turn);
	PlayerInputComponent->BindAxis(FName(TEXT("Look")), this, &AInputTestPawn::Look);
	PlayerInputComponent->BindAction(FName(TEXT("Jump")), IE_Pressed, this, &AInputTestPawn::OnJumpPressed);
	PlayerInputComponent->BindAction(FName(TEXT("Jump")), IE_Released, this, &AInputTestPawn::OnJumpReleased);
	PlayerInputComponent->BindAction(FName(TEXT("Sprint")), IE_Pressed, this, &AInputTestPawn::OnSprintPressed);
	PlayerInputComponent->BindAction(FName(TEXT("Sprint")), IE_Released, this, &AInputTestPawn::OnSprintReleased);
	PlayerInputComponent->BindAction(FName(TEXT("Aim")), IE_Pressed, this, &AInputTestPawn::OnAimPressed);
	PlayerInputComponent->BindAction(FName(TEXT("Aim")), IE_Released, this, &AInputTestPawn::OnAimReleased);
	PlayerInputComponent->BindAction(FName(TEXT("Fire")), IE_Pressed, this, &AInputTestPawn::OnFirePressed);
	PlayerInputComponent->BindAction(FName(TEXT("Fire")), IE_Released, this, &AInputTestPawn::OnFireReleased);
	// This action and the next two bind the press only, so releasing their keys must leave no
	// record.
	PlayerInputComponent->BindAction(FName(TEXT("Melee")), IE_Pressed, this, &AInputTestPawn::OnMelee);
	PlayerInputComponent->BindAction(FName(TEXT("NextTarget")), IE_Pressed, this, &AInputTestPawn::OnNextTarget);
	PlayerInputComponent->BindAction(FName(TEXT("Defense")), IE_Pressed, this, &AInputTestPawn::OnDefense);
	// The flag is set on the binding that BindAction hands back. Without it Escape could pause the
	// game but never resume it, because unmarked actions are skipped while paused.
	PlayerInputComponent->BindAction(FName(TEXT("Pause")), IE_Pressed, this, &AInputTestPawn::OnPause)
		.bExecuteWhenPaused = true;
}

void AInputTestPawn::Turn(float Value)
{
	// Records the scaled axis value as delivered, before the controller turns it into degrees.
	TurnValues.Add(Value);
	AddControllerYawInput(Value);
}

void AInputTestPawn::Look(float Value)
{
	LookValues.Add(Value);
	AddControllerPitchInput(Value);
}

void AInputTestPawn::OnPause()
{
	// Recorded before the hook runs, so the press is on record even when the hook flushes the
	// input or toggles the pause.
	Calls.Add(TEXT("Pause.Pressed"));
	if (OnPauseHook)
	{
		OnPauseHook(*this);
	}
}

void AInputTestController::FlushPressedKeys()
{
	// Counts every flush, whether a test calls it directly or a window focus change causes it.
	++FlushCount;
	Super::FlushPressedKeys();
}

AInputTestGameMode::AInputTestGameMode()
{
	// The player input fixture casts the spawned pawn and controller to these two classes and
	// stops its set-up if either cast fails.
	DefaultPawnClass = AInputTestPawn::StaticClass();
	PlayerControllerClass = AInputTestController::StaticClass();
}
