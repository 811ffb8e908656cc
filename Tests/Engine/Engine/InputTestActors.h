#pragma once

// Pawn, controller and game mode of the input tests. The pawn binds the game's named axes and actions the way
// the game's mech does (Pause also while paused) and records every call; Turn and Look feed the controller's
// view input, so mouse look can be followed into the control rotation. Bindings follow a table like the
// game's sixteen key bindings plus the four fixed ones (ApplyInputTestBindings).

#include "Core/Array.h"
#include "Core/Function.h"
#include "Core/String.h"
#include "Engine/GameModeBase.h"
#include "Engine/InputCoreTypes.h"
#include "Engine/Pawn.h"
#include "Engine/PlayerController.h"

class UInputComponent;
class UPlayerInput;

class AInputTestPawn : public APawn
{
	DECLARE_CLASS(AInputTestPawn, APawn)

public:
	TArray<FString> Calls;       // "Jump.Pressed", "Pause.Pressed", ... in call order
	TArray<float> ForwardValues; // one per processed frame the Forward binding ran
	TArray<float> RightValues;
	TArray<float> TurnValues;
	TArray<float> LookValues;
	int32 SetupCount = 0;
	TFunction<void(AInputTestPawn&)> OnPauseHook; // runs inside the Pause handler

	void SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) override;

	void MoveForward(float Value) { ForwardValues.Add(Value); }
	void MoveRight(float Value) { RightValues.Add(Value); }
	void Turn(float Value);
	void Look(float Value);
	void OnJumpPressed() { Calls.Add(TEXT("Jump.Pressed")); }
	void OnJumpReleased() { Calls.Add(TEXT("Jump.Released")); }
	void OnSprintPressed() { Calls.Add(TEXT("Sprint.Pressed")); }
	void OnSprintReleased() { Calls.Add(TEXT("Sprint.Released")); }
	void OnAimPressed() { Calls.Add(TEXT("Aim.Pressed")); }
	void OnAimReleased() { Calls.Add(TEXT("Aim.Released")); }
	void OnFirePressed() { Calls.Add(TEXT("Fire.Pressed")); }
	void OnFireReleased() { Calls.Add(TEXT("Fire.Released")); }
	void OnMelee() { Calls.Add(TEXT("Melee.Pressed")); }
	void OnNextTarget() { Calls.Add(TEXT("NextTarget.Pressed")); }
	void OnDefense() { Calls.Add(TEXT("Defense.Pressed")); }
	void OnPause();
};

class AInputTestController : public APlayerController
{
	DECLARE_CLASS(AInputTestController, APlayerController)

public:
	int32 FlushCount = 0;
	bool bFlushOnFocusChange = true;

	void FlushPressedKeys() override;
	bool FlushKeysOnFocusChange() const override { return bFlushOnFocusChange; }
};

class AInputTestGameMode : public AGameModeBase
{
	DECLARE_CLASS(AInputTestGameMode, AGameModeBase)

public:
	AInputTestGameMode();
};

// One row of a binding table: an axis (with its scale) or an action on a key.
struct FInputTestBinding
{
	const TCHAR* Name;
	const TCHAR* KeyName;
	bool bAxis;
	float Scale;
};

// The bindings the tests start from: the game's default keys for the names the test pawn binds, and the fixed
// Turn (MouseX, 1), Look (MouseY, -1), Pause (Escape) and the second wheel direction for NextTarget.
extern const TArray<FInputTestBinding> DefaultInputTestBindings;

// Removes every mapping and adds the table's, then rebuilds the key maps (as the game's ApplyBindings does).
void ApplyInputTestBindings(UPlayerInput& PlayerInput, const TArray<FInputTestBinding>& Bindings);
