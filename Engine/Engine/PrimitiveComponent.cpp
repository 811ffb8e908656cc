/*
 * Holds a component's collision settings and bounds and tells the world whenever they change.
 * Setters store the new value and go through NotifyCollisionChanged, which stays silent until the
 * component is registered; registration then adds it with the settings and bounds it has by then.
 * Transform updates take their own path and report a move instead of a change.
 */
#include "Engine/PrimitiveComponent.h"

#include "CoreUObject/Reflection.h"
#include "Engine/Actor.h"
#include "Engine/EngineLog.h"
#include "Engine/World.h"

BEGIN_CLASS(UPrimitiveComponent, "/Script/Engine")
END_CLASS()

namespace
{
struct FCollisionProfile
{
	const TCHAR* Name;
	ECollisionEnabled::Type Enabled;
	ECollisionChannel ObjectType;
	ECollisionResponse VisibilityResponse; // the two channels that differ between the profiles
	ECollisionResponse CameraResponse;
	ECollisionResponse OtherResponse; // every other channel
};

// Each row is a complete preset: name, enabled state, object type, then the responses to
// visibility, camera and the remaining channels. A pawn thus blocks other channels but is ignored
// by visibility and camera queries.
constexpr FCollisionProfile CollisionProfiles[] = {
	{TEXT("BlockAll"), ECollisionEnabled::QueryAndPhysics, ECC_WorldStatic, ECR_Block, ECR_Block, ECR_Block},
	{TEXT("NoCollision"), ECollisionEnabled::NoCollision, ECC_WorldStatic, ECR_Ignore, ECR_Ignore, ECR_Ignore},
	{TEXT("Pawn"), ECollisionEnabled::QueryAndPhysics, ECC_Pawn, ECR_Ignore, ECR_Ignore, ECR_Block},
};

const FCollisionProfile* FindProfile(FName Name)
{
	for (const FCollisionProfile& Profile : CollisionProfiles)
	{
		if (FName(Profile.Name) == Name)
		{
			return &Profile;
		}
	}
	return nullptr;
}

bool IsValidChannel(ECollisionChannel Channel)
{
	return static_cast<int32>(Channel) >= 0 && static_cast<int32>(Channel) < ECC_MAX;
}
} // namespace

UPrimitiveComponent::UPrimitiveComponent()
{
	// The component is not registered yet, so this sets the defaults without notifying a world.
	// The call stands outside check so that it does not depend on the macro evaluating its
	// argument.
	const bool bApplied = SetCollisionProfileName(FName(TEXT("BlockAll")));
	check(bApplied);
}

// The owner's switch overrides the component's own state without changing it, so the stored
// setting applies again once the owner allows collision.
ECollisionEnabled::Type UPrimitiveComponent::GetCollisionEnabled() const
{
	const AActor* Owner = GetOwner();
	if (Owner != nullptr && !Owner->GetActorEnableCollision())
	{
		return ECollisionEnabled::NoCollision;
	}
	return CollisionEnabled;
}

void UPrimitiveComponent::SetCollisionEnabled(ECollisionEnabled::Type NewType)
{
	if (NewType > ECollisionEnabled::QueryAndPhysics)
	{
		UE_LOG(LogEngine, Warning, TEXT("SetCollisionEnabled: state %d on '%s' is not 0..3; ignored"),
			static_cast<int32>(NewType), *GetName());
		return;
	}
	// Compares with the stored state, not with what GetCollisionEnabled reports, so a change is
	// kept even while the owner has collision off.
	if (CollisionEnabled != NewType)
	{
		CollisionEnabled = NewType;
		NotifyCollisionChanged();
	}
}

bool UPrimitiveComponent::IsQueryCollisionEnabled() const
{
	const ECollisionEnabled::Type Enabled = GetCollisionEnabled();
	return Enabled == ECollisionEnabled::QueryOnly || Enabled == ECollisionEnabled::QueryAndPhysics;
}

// An unknown name changes nothing. A known one overwrites the enabled state, object type and every
// response, so single responses must be set after the profile, not before.
bool UPrimitiveComponent::SetCollisionProfileName(FName ProfileName)
{
	const FCollisionProfile* Profile = FindProfile(ProfileName);
	if (Profile == nullptr)
	{
		UE_LOG(LogEngine, Warning, TEXT("SetCollisionProfileName: unknown profile '%s' on '%s'; ignored"),
			*ProfileName.ToString(), *GetName());
		return false;
	}
	CollisionProfileName = FName(Profile->Name);
	CollisionEnabled = Profile->Enabled;
	ObjectType = Profile->ObjectType;
	for (int32 Channel = 0; Channel < ECC_MAX; ++Channel)
	{
		Responses[Channel] = Profile->OtherResponse;
	}
	// Must follow the loop, which has just filled these two channels with the general response.
	Responses[ECC_Visibility] = Profile->VisibilityResponse;
	Responses[ECC_Camera] = Profile->CameraResponse;
	NotifyCollisionChanged();
	return true;
}

void UPrimitiveComponent::SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse Response)
{
	// The channel is used as an array index, so a value outside 0 to ECC_MAX - 1 must not get past
	// here.
	if (!IsValidChannel(Channel))
	{
		return;
	}
	if (Responses[Channel] != Response)
	{
		Responses[Channel] = Response;
		NotifyCollisionChanged();
	}
}

void UPrimitiveComponent::SetCollisionResponseToAllChannels(ECollisionResponse Response)
{
	for (int32 Channel = 0; Channel < ECC_MAX; ++Channel)
	{
		Responses[Channel] = Response;
	}
	NotifyCollisionChanged();
}

ECollisionResponse UPrimitiveComponent::GetCollisionResponseToChannel(ECollisionChannel Channel) const
{
	return IsValidChannel(Channel) ? Responses[Channel] : ECR_Ignore;
}

void UPrimitiveComponent::SetCollisionObjectType(ECollisionChannel Channel)
{
	if (IsValidChannel(Channel) && ObjectType != Channel)
	{
		ObjectType = Channel;
		NotifyCollisionChanged();
	}
}

// There is no shape at this level, so the result is a default box whatever the transform.
FBox UPrimitiveComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	return FBox();
}

void UPrimitiveComponent::UpdateBounds()
{
	Bounds = CalcBounds(GetComponentTransform());
	NotifyCollisionChanged();
}

void UPrimitiveComponent::OnRegister()
{
	Super::OnRegister();
	// Computed before the world is told, so it finds current bounds when it adds the component.
	Bounds = CalcBounds(GetComponentTransform());
	if (UWorld* World = GetWorld())
	{
		World->NotifyPrimitiveAdded(this);
	}
}

void UPrimitiveComponent::OnUnregister()
{
	// Runs in the reverse order of OnRegister: the world lets go of the component before the base
	// class unregisters it.
	if (UWorld* World = GetWorld())
	{
		World->NotifyPrimitiveRemoved(this);
	}
	Super::OnUnregister();
}

void UPrimitiveComponent::NotifyCollisionChanged()
{
	if (!IsRegistered())
	{
		return;
	}
	if (UWorld* World = GetWorld())
	{
		World->NotifyPrimitiveChanged(this);
	}
}

void UPrimitiveComponent::OnUpdateTransform()
{
	Super::OnUpdateTransform();
	// Refreshed even when unregistered, so Bounds follows the transform; only the notice to the
	// world depends on registration.
	Bounds = CalcBounds(GetComponentTransform());
	if (!IsRegistered())
	{
		return;
	}
	if (UWorld* World = GetWorld())
	{
		World->NotifyPrimitiveMoved(this);
	}
}
