// Falling: gravity, air control without lateral friction, sliding along what the capsule meets, and landing on a
// walkable floor.

#include "Movement/CharacterMovementComponent.h"

#include "Engine/HitResult.h"
#include "Engine/SceneComponent.h"
#include "Movement/Character.h"

#include "MovementConstants.h"
#include "MovementIntegration.h"

using namespace MovementPrivate;

double UCharacterMovementComponent::PhysFalling(double Seconds, FVector& Location)
{
	const FVector StartVelocity = Velocity;
	FVector Override;
	bool bIgnoreZ = true;
	const bool bOverride = GetRootMotionOverride(Seconds, Override, bIgnoreZ);

	FVector Horizontal;
	FVector Displacement;
	if (bOverride)
	{
		Horizontal = Override.GetHorizontal();
		Displacement = Horizontal * Seconds;
	}
	else
	{
		FHorizontalRules Rules;
		Rules.MaxSpeed = MaxWalkSpeed;
		Rules.Friction = FallingLateralFriction;
		Rules.BrakingFriction =
			(bUseSeparateBrakingFriction ? BrakingFriction : FallingLateralFriction) * BrakingFrictionFactor;
		Rules.BrakingDeceleration = BrakingDecelerationFalling;
		const FHorizontalStep Step =
			StepHorizontalVelocity(StartVelocity, Acceleration * static_cast<double>(AirControl), Rules, Seconds);
		Horizontal = Step.EndVelocity;
		Displacement = Step.Displacement;
	}
	double EndZ = 0.0;
	if (bOverride && !bIgnoreZ)
	{
		EndZ = Override.Z;
		Displacement.Z = EndZ * Seconds;
	}
	else
	{
		// Constant gravity: the trapezoid rule is exact, so a jump's height does not depend on the step.
		EndZ = StartVelocity.Z + static_cast<double>(GetGravityZ()) * Seconds;
		Displacement.Z = 0.5 * (StartVelocity.Z + EndZ) * Seconds;
	}
	Velocity = FVector(Horizontal.X, Horizontal.Y, EndZ);
	FVector Remaining = Displacement + GetRootMotionAdditive(Seconds) * Seconds;

	double SecondsLeft = Seconds;
	FVector LastNormal = FVector::ZeroVector;
	for (int32 Iteration = 0; Iteration < MaxMoveIterations; ++Iteration)
	{
		if (Remaining.SizeSquared() < MinMoveCm * MinMoveCm)
		{
			break;
		}
		FHitResult Hit;
		FVector Safe;
		if (!SweepCapsule(Location, Location + Remaining, Hit, Safe))
		{
			Location += Remaining;
			break;
		}
		if (Hit.bStartPenetrating)
		{
			if (!ResolvePenetration(Location))
			{
				break;
			}
			continue;
		}
		Location = Safe;
		const double Unmoved = 1.0 - Hit.Time;
		SecondsLeft *= Unmoved;
		Remaining = Remaining * Unmoved;
		if (IsValidLanding(Hit))
		{
			ProcessLanded(Hit, Location);
			return SecondsLeft;
		}
		const FVector Normal = Hit.Normal;
		if (!LastNormal.IsZero() && (LastNormal | Normal) < SameNormalDot)
		{
			// Two surfaces: go on along the crease between them.
			const FVector Crease = (LastNormal ^ Normal).GetSafeNormal();
			Remaining = Crease * (Remaining | Crease);
			Velocity = Crease * (Velocity | Crease);
		}
		else
		{
			const double Into = Remaining | Normal;
			if (Into < 0.0)
			{
				Remaining -= Normal * Into;
			}
			SlideVelocityAlong(Normal);
		}
		LastNormal = Normal;
	}

	// Coming down onto a floor without meeting it head-on (sliding down to it, or ending within the gap).
	if (Velocity.Z <= 0.0)
	{
		FFindFloorResult Floor;
		FindFloor(Location, MaxFloorDistCm, Floor);
		if (Floor.IsWalkableFloor())
		{
			ProcessLanded(Floor.HitResult, Location);
		}
	}
	return 0.0;
}

bool UCharacterMovementComponent::IsValidLanding(const FHitResult& Hit) const
{
	if (!IsWalkableContact(Hit) || Velocity.Z > 0.0)
	{
		return false;
	}
	// The contact must be under the capsule's lower hemisphere.
	const double CoreBottomZ = Hit.Location.Z - (CapsuleHalfHeight - CapsuleRadius);
	return Hit.ImpactPoint.Z <= CoreBottomZ + MinMoveCm;
}

void UCharacterMovementComponent::ProcessLanded(const FHitResult& Hit, FVector& Location)
{
	SetMovementMode(MOVE_Walking);
	const double FloorReach = static_cast<double>(MaxStepHeight > 0.0f ? MaxStepHeight : 0.0f) + MaxFloorDistCm;
	FindFloor(Location, FloorReach, CurrentFloor);
	AdjustFloorHeight(Location);
	WriteLocation(Location);
	if (ACharacter* Character = GetCharacterOwner())
	{
		Character->Landed(Hit);
	}
	// Landed may have moved the character or changed its mode.
	if (const USceneComponent* Updated = GetUpdatedComponent())
	{
		Location = Updated->GetComponentLocation();
	}
}
