/*
 * Chooses the scene component to move and resets its motion. Registration takes the owner's root
 * only when nothing was set before, so an earlier SetUpdatedComponent wins.
 */
#include "Engine/MovementComponent.h"

#include "CoreUObject/Reflection.h"
#include "Engine/Actor.h"
#include "Engine/SceneComponent.h"

BEGIN_CLASS(UMovementComponent, "/Script/Engine")
FIELD_NOSAVE(UpdatedComponent)
END_CLASS()

UMovementComponent::UMovementComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
}

void UMovementComponent::SetUpdatedComponent(USceneComponent* NewUpdatedComponent)
{
	UpdatedComponent = NewUpdatedComponent;
}

void UMovementComponent::StopMovementImmediately()
{
	Velocity = FVector::ZeroVector;
	if (UpdatedComponent != nullptr)
	{
		// The scene component holds its own velocity, which would keep the old value if only ours
		// were cleared.
		UpdatedComponent->ComponentVelocity = FVector::ZeroVector;
	}
}

void UMovementComponent::OnRegister()
{
	Super::OnRegister();
	if (UpdatedComponent == nullptr)
	{
		if (AActor* Owner = GetOwner())
		{
			UpdatedComponent = Owner->GetRootComponent();
		}
	}
}
