/*
 * Counts the test character's landings and notes its position and walking state, after the base
 * class has handled each one.
 */
#include "Engine/Movement/MovementTestFixture.h"

#include "CoreUObject/Reflection.h"
#include "Movement/CharacterMovementComponent.h"

BEGIN_CLASS(ATestLandingCharacter, "/Script/EngineMovementTests")
END_CLASS()

void ATestLandingCharacter::Landed(const FHitResult& Hit)
{
	Super::Landed(Hit);
	++LandedCount;
	LandedLocation = GetActorLocation();
	bWalkingWhenLanded = GetCharacterMovement()->IsMovingOnGround();
}
