/*
 * Assembles a pawn from a capsule root and a movement component, and keeps the jump state they
 * share. Jump only raises a flag; the movement's tick calls CheckJumpInput, which tries to turn it
 * into a jump, and later ClearJumpInput, which drops it whether or not a jump followed.
 */
#include "Movement/Character.h"

#include "CoreUObject/Reflection.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/HitResult.h"
#include "Movement/CharacterMovementComponent.h"

BEGIN_CLASS(ACharacter, "/Script/Engine")
FIELD_NOSAVE(CapsuleComponent)
FIELD_NOSAVE(CharacterMovement)
END_CLASS()

namespace
{
constexpr float DefaultCapsuleRadiusCm = 34.0f;
constexpr float DefaultCapsuleHalfHeightCm = 88.0f;
} // namespace

ACharacter::ACharacter()
{
	CapsuleComponent = CreateDefaultSubobject<UCapsuleComponent>(FName(TEXT("CollisionCylinder")));
	CapsuleComponent->InitCapsuleSize(DefaultCapsuleRadiusCm, DefaultCapsuleHalfHeightCm);
	const bool bProfileApplied = CapsuleComponent->SetCollisionProfileName(FName(TEXT("Pawn")));
	check(bProfileApplied);
	SetRootComponent(CapsuleComponent);
	CharacterMovement = CreateDefaultSubobject<UCharacterMovementComponent>(FName(TEXT("CharMoveComp")));
	// The movement component moves whatever it is given here, so it must be the root capsule for
	// the whole actor to follow.
	CharacterMovement->SetUpdatedComponent(CapsuleComponent);
}

UPawnMovementComponent* ACharacter::GetMovementComponent() const
{
	return CharacterMovement;
}

void ACharacter::Jump()
{
	bPressedJump = true;
}

void ACharacter::StopJumping()
{
	bPressedJump = false;
}

// The ground test applies whatever JumpMaxCount says, so a higher count alone gives no jump in the
// air.
bool ACharacter::CanJump() const
{
	if (CharacterMovement == nullptr || !CharacterMovement->IsActive() || JumpCurrentCount >= JumpMaxCount)
	{
		return false;
	}
	return CharacterMovement->IsMovingOnGround();
}

void ACharacter::LaunchCharacter(const FVector& LaunchVelocity, bool bXYOverride, bool bZOverride)
{
	if (CharacterMovement == nullptr || LaunchVelocity.ContainsNaN())
	{
		return;
	}
	// With a present velocity of (300, 0, -50), a launch of (0, 0, 400) and only bZOverride set,
	// the result is (300, 0, 400).
	const FVector Present = CharacterMovement->Velocity;
	FVector Final = LaunchVelocity;
	if (!bXYOverride)
	{
		Final.X += Present.X;
		Final.Y += Present.Y;
	}
	if (!bZOverride)
	{
		Final.Z += Present.Z;
	}
	CharacterMovement->Launch(Final);
}

void ACharacter::Landed(const FHitResult& Hit) {}

void ACharacter::OnMovementModeChanged(EMovementMode PreviousMode)
{
	// The movement has already switched when it calls this, so its present mode is the new one.
	if (CharacterMovement != nullptr && CharacterMovement->IsMovingOnGround())
	{
		JumpCurrentCount = 0;
	}
}

void ACharacter::CheckJumpInput(float DeltaSeconds)
{
	if (!bPressedJump || CharacterMovement == nullptr)
	{
		return;
	}
	if (CanJump() && CharacterMovement->DoJump())
	{
		// Counted only after DoJump succeeds, so a refused jump uses nothing up.
		++JumpCurrentCount;
	}
}

void ACharacter::ClearJumpInput(float DeltaSeconds)
{
	bPressedJump = false;
}
