#pragma once

// APawn: an actor a controller can possess. It carries the controller's view (control rotation) and collects
// movement input between updates of its movement component: AddMovementInput sums world directions times
// scales, and the movement component takes the sum with ConsumeMovementInputVector (the last consumed sum stays
// readable). With bUseControllerRotationYaw (pitch, roll) the actor turns with the controller's view each frame.

#include "Core/Rotator.h"
#include "Core/Vector.h"
#include "Engine/Actor.h"

class AController;
class UInputComponent;
class UPawnMovementComponent;

class APawn : public AActor
{
	DECLARE_CLASS(APawn, AActor)

public:
	APawn();

	bool bUseControllerRotationPitch = false;
	bool bUseControllerRotationYaw = true;
	bool bUseControllerRotationRoll = false;
	float BaseEyeHeight = 64.0f; // cm above the actor's location, the view point without a camera

	AController* GetController() const { return Controller; }
	bool IsPlayerControlled() const;
	// The controller's control rotation; the actor rotation when nobody possesses the pawn.
	FRotator GetControlRotation() const;
	// The rotation a view from this pawn looks along (the control rotation).
	virtual FRotator GetViewRotation() const;
	// Turns the actor toward the view: each of yaw, pitch and roll taken when its flag is on.
	virtual void FaceRotation(const FRotator& NewControlRotation, float DeltaSeconds);

	// View input for the controller (ignored without a player controller).
	void AddControllerYawInput(float Value);
	void AddControllerPitchInput(float Value);
	void AddControllerRollInput(float Value);

	// Movement input: adds WorldDirection x ScaleValue to the pending sum (a zero scale adds nothing).
	void AddMovementInput(const FVector& WorldDirection, float ScaleValue = 1.0f, bool bForce = false);
	// The pending sum, which is then cleared; it becomes the last consumed input.
	FVector ConsumeMovementInputVector();
	FVector GetPendingMovementInputVector() const { return ControlInputVector; }
	FVector GetLastMovementInputVector() const { return LastControlInputVector; }
	// The movement component of this pawn, or nullptr (the first UPawnMovementComponent it owns).
	virtual UPawnMovementComponent* GetMovementComponent() const;

	FVector GetVelocity() const override;

	// Binds the pawn's handlers to named actions and axes on the input component a player controller made for
	// it (InputComponent.h); called by that controller's first input step after it took the pawn. The base
	// binds nothing; overrides call it first.
	virtual void SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) {}

	// Possession: called by AController::Possess / UnPossess.
	virtual void PossessedBy(AController* NewController);
	virtual void UnPossessed();

	void Destroyed() override;

private:
	AController* Controller = nullptr;
	FVector ControlInputVector = FVector::ZeroVector;
	FVector LastControlInputVector = FVector::ZeroVector;
};
