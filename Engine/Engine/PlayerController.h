#pragma once

// APlayerController: the local player's controller. Each frame, before any tick, the engine lets it process
// input (ProcessPlayerInput; also while paused, so a pause key can unpause): the yaw and pitch input gathered
// since the last frame is scaled (InputYawScale, InputPitchScale) and added to the control rotation, pitch
// clamped to [-ViewPitchLimitDeg, ViewPitchLimitDeg], and the pawn faces the new rotation; while the game is
// paused the view input is dropped. ConsoleCommand runs engine console commands. The view point is the
// pawn's first active camera.

#include "Core/Array.h"
#include "Core/String.h"
#include "Core/Vector2D.h"
#include "CoreUObject/WeakObjectPtr.h"
#include "Engine/Controller.h"
#include "Engine/InputCoreTypes.h"
#include "Engine/InputMode.h"

class AHUD;
class UCameraComponent;
class UGameEngine;
class UInputComponent;
class UPlayerInput;

class APlayerController : public AController
{
	DECLARE_CLASS(APlayerController, AController)

public:
	APlayerController();

	// Degrees of control rotation per unit of view input (mouse deltas and the pawn's view input).
	float InputYawScale = 2.5f;
	float InputPitchScale = -2.5f;
	float InputRollScale = 1.0f;
	static constexpr double ViewPitchLimitDeg = 89.9;

	// Also performs the controller's full tick while paused when its tick allows it (see World.h).
	bool bShouldPerformFullTickWhenPaused = false;
	bool bShowMouseCursor = false;

	void AddYawInput(float Value);
	void AddPitchInput(float Value);
	void AddRollInput(float Value);
	// The view input gathered this frame, not yet applied.
	FRotator GetPendingRotationInput() const { return RotationInput; }

	// Runs one engine console command ("quit", "t.MaxFPS 60", "r.VSync 0", "sg.ShadowQuality 1", ...), logged
	// when bWriteToLog. Returns the engine's reply ("" for a command without one); unknown commands are logged
	// and ignored.
	FString ConsoleCommand(const FString& Command, bool bWriteToLog = true);

	// Pauses or unpauses the world; true when the world now is in the requested state.
	bool SetPause(bool bPause);
	bool IsPaused() const;

	AHUD* GetHUD() const { return MyHUD; }
	// Spawns a HUD of HUDClass owned by this controller (destroying the previous one); nullptr class removes it.
	void ClientSetHUD(UClass* HUDClass);

	// The point and direction the player sees from: the pawn's first active camera, else the pawn's eyes
	// (location raised by BaseEyeHeight, control rotation), else the controller's own place.
	virtual void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const;
	// Horizontal field of view of that view point in degrees.
	float GetViewFieldOfView() const;
	// Projects a world point into the viewport in pixels (origin top left, Y down). False, with OutScreen
	// untouched, for a point at or behind the near plane or without a viewport size.
	[[nodiscard]] bool ProjectWorldLocationToScreen(const FVector& WorldLocation, FVector2D& OutScreenLocation,
		bool bPlayerViewportRelative = false) const;
	// Distance of the near plane in cm used by the projection.
	static constexpr double NearClipPlaneCm = 10.0;

	// Called by the engine once per frame before the ticks.
	virtual void ProcessPlayerInput(float DeltaSeconds, bool bGamePaused);
	// Applies the gathered view input to the control rotation and turns the pawn.
	virtual void UpdateRotation(float DeltaSeconds);

	void EndPlay(EEndPlayReason Reason) override;

	// Input (PlayerController_Input.cpp) -------------------------------------------------------------------
	// The player's key state and named mappings; made with the controller, never nullptr after construction.
	UPlayerInput* PlayerInput = nullptr;
	// Hands one key event to the player input: the path real keys take and simulated ones share. It takes
	// effect when the controller next processes input (the frame's input step, before the ticks). False for
	// an event the player input refuses (invalid key, axis key, amount not finite).
	virtual bool InputKey(FKey Key, EInputEvent EventType, float AmountDepressed = 1.0f);
	// Hands one axis value to the player input (a mouse delta or a gamepad position); same timing.
	virtual bool InputAxis(FKey Key, float Value);
	// Releases every held key and zeroes the axes (UPlayerInput::FlushPressedKeys). Overrides call this and
	// clear what their pawn holds. The engine calls it on a window focus change when FlushKeysOnFocusChange.
	virtual void FlushPressedKeys();
	// Whether a change of the window's focus flushes the pressed keys; true unless overridden.
	virtual bool FlushKeysOnFocusChange() const;
	// Switches between game-only and game-and-UI input (InputMode.h). Takes effect for the next event.
	void SetInputMode(const FInputModeDataBase& InData);
	const FInputModeDataBase& GetInputMode() const { return InputMode; }
	// The input step of ProcessPlayerInput: gives a newly controlled pawn its input component (through the
	// pawn's SetupPlayerInputComponent), then lets the player input apply the queued events and dispatch.
	void TickPlayerInput(float DeltaSeconds, bool bGamePaused);
	// The components the player input dispatches to, first first: the controlled pawn's input component.
	void BuildInputStack(TArray<UInputComponent*>& OutStack) const;

private:
	UCameraComponent* FindViewCamera() const;
	UGameEngine* GetEngine() const;
	void UpdatePawnInputComponent();

	AHUD* MyHUD = nullptr;
	FRotator RotationInput = FRotator::ZeroRotator;
	TWeakObjectPtr<APawn> InputPawn;                    // the pawn whose input component is set up
	TWeakObjectPtr<UInputComponent> PawnInputComponent; // made by this controller for InputPawn
	FInputModeDataBase InputMode;
};
