#pragma once

// ACharacter: a pawn that walks: an upright capsule root ("CollisionCylinder", the "Pawn" profile, radius 34,
// half height 88 until changed) moved by its UCharacterMovementComponent ("CharMoveComp"), which ticks right
// after it. Jump requests a jump that the next movement update performs when the character stands on the ground
// (one jump from the ground; a request in the air is dropped). The movement calls Landed when a fall ends on a
// walkable floor. Centimetres, seconds.

#include "Core/Vector.h"
#include "Engine/Pawn.h"
#include "Movement/MovementMode.h"

class UCapsuleComponent;
class UCharacterMovementComponent;
struct FHitResult;

class ACharacter : public APawn
{
	DECLARE_CLASS(ACharacter, APawn)

public:
	ACharacter();

	UCapsuleComponent* GetCapsuleComponent() const { return CapsuleComponent; }
	UCharacterMovementComponent* GetCharacterMovement() const { return CharacterMovement; }
	UPawnMovementComponent* GetMovementComponent() const override;

	// Jumping ---------------------------------------------------------------------------------------------------
	// Asks for a jump; the next movement update jumps when CanJump holds then, and the request ends with it.
	virtual void Jump();
	// Drops a pending jump request.
	virtual void StopJumping();
	// True when a jump could start now: on the ground, movement active, fewer than JumpMaxCount jumps made.
	bool CanJump() const;
	bool bPressedJump = false;  // a jump request waits for the next movement update
	int32 JumpMaxCount = 1;     // jumps allowed before landing again
	int32 JumpCurrentCount = 0; // jumps made since the character last stood on the ground

	// Launch --------------------------------------------------------------------------------------------------------
	// Sets the velocity at once and puts the movement into falling: the horizontal part is LaunchVelocity's when
	// bXYOverride, else added to the present one; likewise the vertical part with bZOverride.
	virtual void LaunchCharacter(const FVector& LaunchVelocity, bool bXYOverride, bool bZOverride);

	// Notifications from the movement -------------------------------------------------------------------------------
	// A fall ended on a walkable floor (the movement is walking already). Hit is the landing contact.
	virtual void Landed(const FHitResult& Hit);
	// The movement mode changed from PreviousMode to the present one; entering walking resets the jump count.
	virtual void OnMovementModeChanged(EMovementMode PreviousMode);

	// Internal: the movement's update brackets its physics with these.
	void CheckJumpInput(float DeltaSeconds);
	void ClearJumpInput(float DeltaSeconds);

private:
	UCapsuleComponent* CapsuleComponent = nullptr;
	UCharacterMovementComponent* CharacterMovement = nullptr;
};
