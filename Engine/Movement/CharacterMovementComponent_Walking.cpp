// Walking: velocity rules on the ground, moving along the floor (ramps, low edges, steps, walls) and keeping
// the capsule at its small gap above a walkable floor.

#include "Movement/CharacterMovementComponent.h"

#include "Engine/HitResult.h"
#include "Engine/World.h"

#include "MovementConstants.h"
#include "MovementIntegration.h"

using namespace MovementPrivate;

namespace
{
// The horizontal displacement made to follow a floor plane: same X and Y, Z along the plane.
FVector ProjectOnFloor(const FVector& Horizontal, const FVector& FloorNormal)
{
	if (FloorNormal.Z <= MinMoveCm)
	{
		return FVector(Horizontal.X, Horizontal.Y, 0.0);
	}
	const double Z = -(FloorNormal.X * Horizontal.X + FloorNormal.Y * Horizontal.Y) / FloorNormal.Z;
	return FVector(Horizontal.X, Horizontal.Y, Z);
}

bool IsFaceContact(const FHitResult& Hit)
{
	return (Hit.Normal | Hit.ImpactNormal) >= SameNormalDot;
}
} // namespace

double UCharacterMovementComponent::PhysWalking(double Seconds, FVector& Location)
{
	const double FloorReach = static_cast<double>(MaxStepHeight > 0.0f ? MaxStepHeight : 0.0f) + MaxFloorDistCm;
	if (!CurrentFloor.IsWalkableFloor())
	{
		FindFloor(Location, FloorReach, CurrentFloor);
		if (CurrentFloor.HitResult.bStartPenetrating && ResolvePenetration(Location))
		{
			FindFloor(Location, FloorReach, CurrentFloor);
		}
		if (!CurrentFloor.IsWalkableFloor())
		{
			SetMovementMode(MOVE_Falling);
			return Seconds;
		}
		AdjustFloorHeight(Location);
	}

	FVector Displacement;
	FVector Override;
	bool bIgnoreZ = true;
	if (GetRootMotionOverride(Seconds, Override, bIgnoreZ))
	{
		if (!bIgnoreZ && Override.Z > 0.0)
		{
			// A source lifting the character takes it off the ground.
			SetMovementMode(MOVE_Falling);
			return Seconds;
		}
		Velocity = Override.GetHorizontal();
		Displacement = Velocity * Seconds;
	}
	else
	{
		FHorizontalRules Rules;
		Rules.MaxSpeed = MaxWalkSpeed;
		Rules.Friction = GroundFriction;
		const float Friction = bUseSeparateBrakingFriction ? BrakingFriction : GroundFriction;
		Rules.BrakingFriction = Friction * BrakingFrictionFactor;
		Rules.BrakingDeceleration = BrakingDecelerationWalking;
		const FHorizontalStep Step = StepHorizontalVelocity(Velocity, Acceleration, Rules, Seconds);
		Velocity = Step.EndVelocity;
		Displacement = Step.Displacement;
	}
	Velocity.Z = 0.0;
	Displacement += GetRootMotionAdditive(Seconds).GetHorizontal() * Seconds;

	MoveAlongFloor(Displacement, Location);

	FindFloor(Location, FloorReach, CurrentFloor);
	if (CurrentFloor.HitResult.bStartPenetrating && ResolvePenetration(Location))
	{
		FindFloor(Location, FloorReach, CurrentFloor);
	}
	if (CurrentFloor.IsWalkableFloor())
	{
		AdjustFloorHeight(Location);
		return 0.0;
	}
	// Walked off the floor: the rest of the fall starts with the next sub-step.
	SetMovementMode(MOVE_Falling);
	return 0.0;
}

void UCharacterMovementComponent::MoveAlongFloor(const FVector& Displacement, FVector& Location)
{
	FVector Remaining = Displacement.GetHorizontal();
	FVector FloorNormal = CurrentFloor.IsWalkableFloor() ? CurrentFloor.HitResult.Normal : FVector::UpVector;
	FVector LastWallNormal = FVector::ZeroVector;
	for (int32 Iteration = 0; Iteration < MaxMoveIterations; ++Iteration)
	{
		if (Remaining.SizeSquared2D() < MinMoveCm * MinMoveCm)
		{
			return;
		}
		const FVector Move = ProjectOnFloor(Remaining, FloorNormal);
		FHitResult Hit;
		FVector Safe;
		if (!SweepCapsule(Location, Location + Move, Hit, Safe))
		{
			Location += Move;
			return;
		}
		if (Hit.bStartPenetrating)
		{
			if (!ResolvePenetration(Location))
			{
				return;
			}
			continue;
		}
		Location = Safe;
		Remaining = Remaining * (1.0 - Hit.Time);
		if (IsWalkableContact(Hit) && IsFaceContact(Hit))
		{
			// Another walkable surface (a ramp): follow its plane.
			FloorNormal = Hit.Normal;
			continue;
		}
		if (StepUp(Remaining, Hit, Location))
		{
			return;
		}
		if (IsWalkableContact(Hit))
		{
			// A low edge the capsule can roll over.
			FloorNormal = Hit.Normal;
			continue;
		}
		// A wall: slide along it, horizontally (walking never climbs a wall).
		const FVector WallNormal = Hit.Normal.GetSafeNormal2D();
		if (WallNormal.IsZero())
		{
			return;
		}
		const double Into = Remaining | WallNormal;
		if (Into < 0.0)
		{
			Remaining -= WallNormal * Into;
		}
		SlideVelocityAlong(WallNormal);
		// Between two walls that meet at an inside corner there is no way on.
		if (!LastWallNormal.IsZero() && (Remaining | LastWallNormal) < 0.0)
		{
			SlideVelocityAlong(LastWallNormal);
			return;
		}
		LastWallNormal = WallNormal;
	}
}

bool UCharacterMovementComponent::StepUp(const FVector& Remaining, const FHitResult& Blocker, FVector& Location)
{
	const double StepHeight = MaxStepHeight;
	if (StepHeight <= 0.0 || !CurrentFloor.IsWalkableFloor() || Blocker.Normal.Z < -MinMoveCm
		|| Remaining.SizeSquared2D() < MinMoveCm * MinMoveCm)
	{
		return false;
	}
	const double FloorZ = Location.Z - CapsuleHalfHeight - CurrentFloor.FloorDist;
	if (Blocker.ImpactPoint.Z > FloorZ + StepHeight + StepHeightToleranceCm)
	{
		return false;
	}
	// Up by what lifts the capsule's bottom to the step height plus the floor gap.
	const double Lift = FloorZ + StepHeight + TargetFloorDistCm - (Location.Z - CapsuleHalfHeight);
	if (Lift <= 0.0)
	{
		return false;
	}
	FHitResult Hit;
	FVector Safe;
	FVector Raised = Location + FVector(0.0, 0.0, Lift);
	if (SweepCapsule(Location, Raised, Hit, Safe))
	{
		if (Hit.bStartPenetrating)
		{
			return false;
		}
		Raised = Safe;
	}
	// Across, at the raised height.
	FVector Across = Raised + Remaining.GetHorizontal();
	if (SweepCapsule(Raised, Across, Hit, Safe))
	{
		if (Hit.bStartPenetrating)
		{
			return false;
		}
		Across = Safe;
	}
	if ((Across - Raised).SizeSquared2D() < MinMoveCm * MinMoveCm)
	{
		return false;
	}
	// Down onto the step: it must hold the capsule from below and be no higher than the step height. The
	// capsule may come to rest on the step's edge; the next moves roll it on over the top.
	const double Drop = (Raised.Z - Location.Z) + CurrentFloor.FloorDist + MaxFloorDistCm;
	if (!SweepCapsule(Across, Across - FVector(0.0, 0.0, Drop), Hit, Safe) || Hit.bStartPenetrating
		|| Hit.Normal.Z <= MinMoveCm)
	{
		return false;
	}
	if (Hit.ImpactPoint.Z - FloorZ > StepHeight + StepHeightToleranceCm || Safe.Z <= Location.Z + MinMoveCm)
	{
		return false;
	}
	Location = Safe;
	CurrentFloor.Clear();
	return true;
}

void UCharacterMovementComponent::FindFloor(const FVector& Location, double ReachCm, FFindFloorResult& OutFloor) const
{
	OutFloor.Clear();
	FHitResult Hit;
	FVector Safe;
	if (!SweepCapsule(Location, Location - FVector(0.0, 0.0, ReachCm), Hit, Safe))
	{
		return;
	}
	OutFloor.bBlockingHit = true;
	OutFloor.HitResult = Hit;
	if (!Hit.bStartPenetrating)
	{
		OutFloor.FloorDist = Hit.Distance;
		OutFloor.bWalkableFloor = IsWalkableContact(Hit);
		if (OutFloor.bWalkableFloor)
		{
			return;
		}
	}
	// The capsule rests against an edge (a step it is blocked by, a corner it hangs over): what counts is the
	// floor straight below its centre, within the same reach under its bottom.
	const UWorld* World = GetWorld();
	FHitResult Line;
	const FVector LineEnd = Location - FVector(0.0, 0.0, CapsuleHalfHeight + ReachCm);
	if (World == nullptr || !World->LineTraceSingleByChannel(Line, Location, LineEnd, QueryChannel, QueryParams)
		|| Line.bStartPenetrating || Line.ImpactNormal.Z < static_cast<double>(WalkableFloorZ) - 1.e-6)
	{
		return;
	}
	OutFloor.bWalkableFloor = true;
	OutFloor.bLineTrace = true;
	OutFloor.FloorDist = Line.Distance - CapsuleHalfHeight;
	Line.Normal = Line.ImpactNormal;
	OutFloor.HitResult = Line;
}

void UCharacterMovementComponent::AdjustFloorHeight(FVector& Location)
{
	if (!CurrentFloor.IsWalkableFloor())
	{
		return;
	}
	const double Distance = CurrentFloor.FloorDist;
	if (Distance >= MinFloorDistCm && Distance <= MaxFloorDistCm)
	{
		return;
	}
	const double Shift = TargetFloorDistCm - Distance;
	const FVector Target = Location + FVector(0.0, 0.0, Shift);
	FHitResult Hit;
	FVector Safe;
	if (SweepCapsule(Location, Target, Hit, Safe))
	{
		if (Hit.bStartPenetrating)
		{
			return;
		}
		CurrentFloor.FloorDist = Distance + (Safe.Z - Location.Z);
		Location = Safe;
		return;
	}
	Location = Target;
	CurrentFloor.FloorDist = TargetFloorDistCm;
}

void UCharacterMovementComponent::SlideVelocityAlong(const FVector& Normal)
{
	const double Into = Velocity | Normal;
	if (Into < 0.0)
	{
		Velocity -= Normal * Into;
	}
}
