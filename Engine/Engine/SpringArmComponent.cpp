/*
 * Keeps the camera boom's socket up to date: registering and each tick recompute it from the
 * component's location and the target rotation. The result is stored relative to the component,
 * and attached children are then placed again through GetSocketTransform.
 */
#include "Engine/SpringArmComponent.h"

#include "Core/MathUtility.h"
#include "CoreUObject/Reflection.h"
#include "Engine/Actor.h"
#include "Engine/Pawn.h"

BEGIN_CLASS(USpringArmComponent, "/Script/Engine")
END_CLASS()

USpringArmComponent::USpringArmComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
}

FRotator USpringArmComponent::GetTargetRotation() const
{
	if (bUsePawnControlRotation)
	{
		if (const APawn* Pawn = Cast<APawn>(GetOwner()))
		{
			return Pawn->GetViewRotation();
		}
	}
	// Also reached when pawn control is asked for but the owner is not a pawn.
	return GetComponentRotation();
}

void USpringArmComponent::UpdateDesiredArmLocation(bool bDoLag, float DeltaSeconds)
{
	const FRotator DesiredRotation = GetTargetRotation();
	const FVector ArmOrigin = GetComponentLocation() + TargetOffset;
	FVector DesiredOrigin = ArmOrigin;
	if (bDoLag && bEnableCameraLag && bHasPreviousOrigin)
	{
		const double Alpha =
			FMath::Clamp(static_cast<double>(DeltaSeconds) * static_cast<double>(CameraLagSpeed), 0.0, 1.0);
		// At speed 10 and a 0.02 s step Alpha is 0.2, closing a fifth of the gap; the clamp stops
		// long frames overshooting.
		DesiredOrigin = PreviousDesiredOrigin + (ArmOrigin - PreviousDesiredOrigin) * Alpha;
	}
	// Stored without lag too, so switching lag on later starts from the current origin.
	PreviousDesiredOrigin = DesiredOrigin;
	bHasPreviousOrigin = true;

	const FVector SocketLocation = DesiredOrigin - DesiredRotation.Vector() * static_cast<double>(TargetArmLength)
		+ DesiredRotation.RotateVector(SocketOffset);
	const FTransform& ComponentTransform = GetComponentTransform();
	RelativeSocketTransform = FTransform(ComponentTransform.GetRotation().Inverse() * DesiredRotation.Quaternion(),
		ComponentTransform.InverseTransformPosition(SocketLocation), FVector::OneVector);
	// The component itself has not moved here, so the children must be told separately.
	UpdateChildTransforms();
}

FTransform USpringArmComponent::GetSocketTransform() const
{
	return RelativeSocketTransform * GetComponentTransform();
}

void USpringArmComponent::TickComponent(float DeltaSeconds)
{
	Super::TickComponent(DeltaSeconds);
	UpdateDesiredArmLocation(true, DeltaSeconds);
}

void USpringArmComponent::OnRegister()
{
	Super::OnRegister();
	// Forgets the old origin so the arm does not trail in from where it was last registered.
	bHasPreviousOrigin = false;
	UpdateDesiredArmLocation(false, 0.0f);
}
