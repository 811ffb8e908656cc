/*
 * Keeps a component's registration, activation and play state, and ties them to the owning actor
 * found through the outer chain. RegisterComponent hands the component to its owner, which calls
 * OnRegister back, and then catches up on play if the owner has begun. DestroyComponent undoes
 * this in reverse: play ends, the owner unregisters and drops it, and it is marked as garbage.
 */
#include "Engine/ActorComponent.h"

#include "CoreUObject/Reflection.h"
#include "Engine/Actor.h"
#include "Engine/World.h"

BEGIN_CLASS(UActorComponent, "/Script/Engine")
END_CLASS()

UActorComponent::UActorComponent() {}

AActor* UActorComponent::GetOwner() const
{
	return GetTypedOuter<AActor>();
}

UWorld* UActorComponent::GetWorld() const
{
	const AActor* Owner = GetOwner();
	return Owner != nullptr ? Owner->GetWorld() : nullptr;
}

void UActorComponent::Activate(bool bReset)
{
	if (!bIsActive || bReset)
	{
		bIsActive = true;
	}
}

void UActorComponent::Deactivate()
{
	bIsActive = false;
}

void UActorComponent::SetActive(bool bNewActive, bool bReset)
{
	if (bNewActive)
	{
		Activate(bReset);
	}
	else
	{
		Deactivate();
	}
}

void UActorComponent::RegisterComponent()
{
	if (bRegistered || IsGarbage())
	{
		return;
	}
	AActor* Owner = GetOwner();
	if (Owner == nullptr)
	{
		return;
	}
	// If the owner has not registered its components yet, this only lists the component, and
	// RegisterAllComponents registers it later.
	Owner->AddOwnedComponent(this);
	if (Owner->HasActorBegunPlay() && !bHasBegunPlay)
	{
		PrimaryComponentTick.BeginPlayEnable();
		BeginPlay();
	}
}

void UActorComponent::DestroyComponent()
{
	if (IsGarbage())
	{
		return;
	}
	if (bHasBegunPlay)
	{
		EndPlay(EEndPlayReason::Destroyed);
	}
	if (AActor* Owner = GetOwner())
	{
		Owner->RemoveOwnedComponent(this);
	}
	else if (bRegistered)
	{
		OnUnregister();
	}
	MarkAsGarbage();
}

void UActorComponent::BeginPlay()
{
	bHasBegunPlay = true;
}

void UActorComponent::EndPlay(EEndPlayReason Reason)
{
	bHasBegunPlay = false;
}

void UActorComponent::TickComponent(float DeltaSeconds) {}

void UActorComponent::OnRegister()
{
	bRegistered = true;
	// Automatic activation happens once, so registering again does not wake a component that was
	// deactivated.
	if (bAutoActivate && !bActivatedOnce)
	{
		bActivatedOnce = true;
		Activate(false);
	}
}

void UActorComponent::OnUnregister()
{
	bRegistered = false;
}
