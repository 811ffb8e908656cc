/*
 * Keeps a component's place in an attachment tree. The relative location, rotation and scale are
 * what the setters store; ComponentToWorld and WorldRotation are derived from them and from the
 * parent. Setters write the relative values and then call UpdateComponentToWorld, which recomputes
 * the world transform, runs OnUpdateTransform and descends into the children. World-space setters
 * first go through SetRelativeFromWorld, the inverse of ComputeWorldTransform. AttachParent and
 * the parent's AttachChildren must change together, and the parent chain must stay free of loops.
 */
#include "Engine/SceneComponent.h"

#include "CoreUObject/Reflection.h"

#include <cmath>

BEGIN_CLASS(USceneComponent, "/Script/Engine")
FIELD_NOSAVE(AttachParent)
FIELD_NOSAVE(AttachChildren)
END_CLASS()

namespace
{
// A parent scale component below this cannot be divided out when solving a relative scale.
constexpr double MinDivisibleScale = 1.e-8;

// A world scale of 3 under a parent scale of 2 gives 1.5; under a parent scale of 0 the 3 is
// returned unchanged instead of an infinity.
double SafeDivideScale(double Value, double ParentScale)
{
	return std::fabs(ParentScale) < MinDivisibleScale ? Value : Value / ParentScale;
}
} // namespace

USceneComponent::USceneComponent() {}

// Leaves the relative values alone, so the component moves to the same offset from its new parent.
// Null is allowed and unlinks it. Attaching to itself, its current parent or one of its own
// descendants does nothing; the last would close a loop and the parent walks would not end.
void USceneComponent::SetupAttachment(USceneComponent* InParent)
{
	if (InParent == this || InParent == AttachParent || (InParent != nullptr && InParent->IsAttachedBelow(this)))
	{
		return;
	}
	if (AttachParent != nullptr)
	{
		AttachParent->AttachChildren.Remove(this);
	}
	AttachParent = InParent;
	if (AttachParent != nullptr)
	{
		AttachParent->AttachChildren.Add(this);
	}
	if (IsRegistered())
	{
		UpdateComponentToWorld();
	}
}

// Climbs the parent chain. The component itself does not count, which is why callers test for self
// separately.
bool USceneComponent::IsAttachedBelow(const USceneComponent* Candidate) const
{
	for (const USceneComponent* Parent = AttachParent; Parent != nullptr; Parent = Parent->AttachParent)
	{
		if (Parent == Candidate)
		{
			return true;
		}
	}
	return false;
}

// Repeats the checks because SetupAttachment refuses silently, and unlike it rejects null. The
// update runs even if the component is unregistered or already has this parent.
bool USceneComponent::AttachToComponent(USceneComponent* InParent)
{
	if (InParent == nullptr || InParent == this || InParent->IsAttachedBelow(this))
	{
		return false;
	}
	SetupAttachment(InParent);
	UpdateComponentToWorld();
	return true;
}

void USceneComponent::DetachFromComponent()
{
	if (AttachParent == nullptr)
	{
		return;
	}
	// Saved before the link is cut, so that the world values can become the relative ones and the
	// component stays where it is.
	const FTransform World = ComponentToWorld;
	const FRotator WorldRotator = WorldRotation;
	AttachParent->AttachChildren.Remove(this);
	AttachParent = nullptr;
	RelativeLocation = World.GetLocation();
	// WorldRotation is used rather than World.Rotator(), because with absolute rotation it holds
	// the angles exactly as they were set.
	RelativeRotation = WorldRotator;
	RelativeScale3D = World.GetScale3D();
	UpdateComponentToWorld();
}

FTransform USceneComponent::GetRelativeTransform() const
{
	return FTransform(RelativeRotation, RelativeLocation, RelativeScale3D);
}

void USceneComponent::SetRelativeLocation(const FVector& NewLocation)
{
	RelativeLocation = NewLocation;
	UpdateComponentToWorld();
}

void USceneComponent::SetRelativeRotation(const FRotator& NewRotation)
{
	RelativeRotation = NewRotation;
	UpdateComponentToWorld();
}

void USceneComponent::SetRelativeScale3D(const FVector& NewScale)
{
	RelativeScale3D = NewScale;
	UpdateComponentToWorld();
}

void USceneComponent::SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation)
{
	RelativeLocation = NewLocation;
	RelativeRotation = NewRotation;
	UpdateComponentToWorld();
}

void USceneComponent::SetRelativeTransform(const FTransform& NewTransform)
{
	RelativeLocation = NewTransform.GetLocation();
	RelativeRotation = NewTransform.Rotator();
	RelativeScale3D = NewTransform.GetScale3D();
	UpdateComponentToWorld();
}

// Rewrites just the parts whose flag is set and leaves the world transform stale, so the caller
// must update afterwards. With an unrotated parent at X = 100 and scale 2, world X = 150 becomes
// (150 - 100) / 2 = 25, which ComputeWorldTransform turns back into 100 + 2 * 25.
void USceneComponent::SetRelativeFromWorld(const FTransform& World, bool bLocation, bool bRotation, bool bScale)
{
	const bool bHasParent = AttachParent != nullptr;
	const FTransform Parent = bHasParent ? AttachParent->GetSocketTransform() : FTransform::Identity;
	if (bLocation)
	{
		RelativeLocation = (!bHasParent || bAbsoluteLocation) ? World.GetLocation()
															  : Parent.InverseTransformPosition(World.GetLocation());
	}
	if (bRotation)
	{
		// Undoes the product in ComputeWorldTransform, so the parent's inverse has to stand on the
		// left. With a parent yaw of 30, a world yaw of 90 becomes 60.
		RelativeRotation = (!bHasParent || bAbsoluteRotation)
			? World.Rotator()
			: (Parent.GetRotation().Inverse() * World.GetRotation()).Rotator();
	}
	if (bScale)
	{
		const FVector WorldScale = World.GetScale3D();
		const FVector ParentScale = Parent.GetScale3D();
		RelativeScale3D = (!bHasParent || bAbsoluteScale)
			? WorldScale
			: FVector(SafeDivideScale(WorldScale.X, ParentScale.X), SafeDivideScale(WorldScale.Y, ParentScale.Y),
				SafeDivideScale(WorldScale.Z, ParentScale.Z));
	}
}

void USceneComponent::SetWorldLocation(const FVector& NewLocation)
{
	SetRelativeFromWorld(FTransform(FQuat::Identity, NewLocation), true, false, false);
	UpdateComponentToWorld();
}

void USceneComponent::SetWorldRotation(const FRotator& NewRotation)
{
	// With no parent rotation to take out, the rotator is stored directly. A trip through a
	// quaternion could replace the angles with equivalent ones, such as a yaw of 450 with 90.
	if (AttachParent == nullptr || bAbsoluteRotation)
	{
		RelativeRotation = NewRotation;
	}
	else
	{
		SetRelativeFromWorld(FTransform(NewRotation), false, true, false);
	}
	UpdateComponentToWorld();
}

void USceneComponent::SetWorldScale3D(const FVector& NewScale)
{
	SetRelativeFromWorld(FTransform(FQuat::Identity, FVector::ZeroVector, NewScale), false, false, true);
	UpdateComponentToWorld();
}

void USceneComponent::SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation)
{
	// Both parts are written before the single update, so OnUpdateTransform does not see the new
	// location with the old rotation.
	SetRelativeFromWorld(FTransform(NewRotation, NewLocation), true, false, false);
	if (AttachParent == nullptr || bAbsoluteRotation)
	{
		RelativeRotation = NewRotation;
	}
	else
	{
		SetRelativeFromWorld(FTransform(NewRotation, NewLocation), false, true, false);
	}
	UpdateComponentToWorld();
}

void USceneComponent::SetWorldTransform(const FTransform& NewTransform)
{
	SetRelativeFromWorld(NewTransform, true, true, true);
	UpdateComponentToWorld();
}

void USceneComponent::AddWorldOffset(const FVector& DeltaLocation)
{
	SetWorldLocation(GetComponentLocation() + DeltaLocation);
}

void USceneComponent::AddRelativeRotation(const FRotator& DeltaRotation)
{
	SetRelativeRotation(RelativeRotation + DeltaRotation);
}

// The three axis vectors come from the cached world rotation alone, so scale does not affect them.
FVector USceneComponent::GetForwardVector() const
{
	return ComponentToWorld.GetRotation().GetForwardVector();
}

FVector USceneComponent::GetRightVector() const
{
	return ComponentToWorld.GetRotation().GetRightVector();
}

FVector USceneComponent::GetUpVector() const
{
	return ComponentToWorld.GetRotation().GetUpVector();
}

// Children place themselves against this, both in ComputeWorldTransform and in
// SetRelativeFromWorld. It returns the cached transform, so a parent must be updated before its
// children.
FTransform USceneComponent::GetSocketTransform() const
{
	return ComponentToWorld;
}

// The stored numbers stay and only their meaning changes, so an attached component can jump:
// relative X = 25 under an unscaled, unrotated parent at 100 goes from world 125 to 25.
void USceneComponent::SetUsingAbsoluteLocation(bool bInAbsolute)
{
	bAbsoluteLocation = bInAbsolute;
	UpdateComponentToWorld();
}

void USceneComponent::SetUsingAbsoluteRotation(bool bInAbsolute)
{
	bAbsoluteRotation = bInAbsolute;
	UpdateComponentToWorld();
}

void USceneComponent::SetUsingAbsoluteScale(bool bInAbsolute)
{
	bAbsoluteScale = bInAbsolute;
	UpdateComponentToWorld();
}

// Propagation reaches all descendants and overwrites their own flags, so hiding and showing a
// branch does not bring back a child that was hidden before.
void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren)
{
	bVisible = bNewVisibility;
	if (bPropagateToChildren)
	{
		for (USceneComponent* Child : AttachChildren)
		{
			if (Child != nullptr)
			{
				Child->SetVisibility(bNewVisibility, true);
			}
		}
	}
}

void USceneComponent::SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren)
{
	bHiddenInGame = bNewHidden;
	if (bPropagateToChildren)
	{
		for (USceneComponent* Child : AttachChildren)
		{
			if (Child != nullptr)
			{
				Child->SetHiddenInGame(bNewHidden, true);
			}
		}
	}
}

// Each absolute flag takes its part out of the parent's influence on its own. The parent rotation
// is on the left, so the relative one applies first; scales multiply per axis, 2 and 3 giving 6.
FTransform USceneComponent::ComputeWorldTransform() const
{
	const FQuat RelativeQuat = RelativeRotation.Quaternion();
	if (AttachParent == nullptr)
	{
		return FTransform(RelativeQuat, RelativeLocation, RelativeScale3D);
	}
	const FTransform Parent = AttachParent->GetSocketTransform();
	const FVector Location = bAbsoluteLocation ? RelativeLocation : Parent.TransformPosition(RelativeLocation);
	const FQuat Rotation = bAbsoluteRotation ? RelativeQuat : Parent.GetRotation() * RelativeQuat;
	const FVector Scale = bAbsoluteScale ? RelativeScale3D : Parent.GetScale3D() * RelativeScale3D;
	return FTransform(Rotation, Location, Scale);
}

// The order matters: the callback needs the stored transform, and children read it through
// GetSocketTransform. While the callback runs, the children still have their old transforms.
void USceneComponent::UpdateComponentToWorld()
{
	ComponentToWorld = ComputeWorldTransform();
	// Keeps the set angles where the parent has no say in the rotation, instead of reading them
	// back from the quaternion.
	WorldRotation = (AttachParent == nullptr || bAbsoluteRotation) ? RelativeRotation : ComponentToWorld.Rotator();
	OnUpdateTransform();
	UpdateChildTransforms();
}

void USceneComponent::UpdateChildTransforms()
{
	// Copied first: a child's transform callback may not attach or detach, but a copy keeps the walk safe.
	const TArray<USceneComponent*> Children = AttachChildren;
	for (USceneComponent* Child : Children)
	{
		if (Child != nullptr && !Child->IsGarbage())
		{
			Child->UpdateComponentToWorld();
		}
	}
}

void USceneComponent::OnUpdateTransform() {}

void USceneComponent::OnUnregister()
{
	Super::OnUnregister();
}
