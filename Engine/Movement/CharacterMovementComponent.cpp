/*
 * Moves a character's capsule by walking or falling and lets root-motion sources take part.
 * TickComponent takes the pawn's input, frees the capsule after an outside move, performs a
 * pending jump and splits the frame into bounded steps. The steps work on a local Location passed
 * by reference through SimulateSubStep, which TickComponent writes back at the end. PrepareQuery
 * must run before SweepCapsule or ResolvePenetration, as both read the capsule size, channel and
 * ignored actor it stores. LastUpdateLocation lets the next tick notice that something else moved
 * the capsule.
 */
#include "Movement/CharacterMovementComponent.h"

#include "Core/MathUtility.h"
#include "Core/Quat.h"
#include "CoreUObject/Reflection.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/CollisionShape.h"
#include "Engine/HitResult.h"
#include "Engine/World.h"
#include "Movement/Character.h"

#include "MovementConstants.h"

#include <cmath>

BEGIN_CLASS(UCharacterMovementComponent, "/Script/Engine")
END_CLASS()

using namespace MovementPrivate;

namespace
{
constexpr float DefaultMaxSimulationTimeStepSeconds = 0.05f;
constexpr double DegToRad = 3.14159265358979323846 / 180.0;
} // namespace

UCharacterMovementComponent::UCharacterMovementComponent()
{
	// Runs the default angle through the setter so that WalkableFloorZ agrees with it from the
	// start.
	SetWalkableFloorAngle(WalkableFloorAngleDeg);
}

void UCharacterMovementComponent::SetWalkableFloorAngle(float InWalkableFloorAngleDeg)
{
	if (!std::isfinite(InWalkableFloorAngleDeg))
	{
		return;
	}
	WalkableFloorAngleDeg = FMath::Clamp(InWalkableFloorAngleDeg, 0.0f, 90.0f);
	// The limit is kept as the Z of a unit normal tilted by the angle, so contacts need only a
	// comparison: 60 degrees gives 0.5, 0 gives 1 (level floors only). Change the angle through
	// this setter, or the two values drift apart.
	WalkableFloorZ = static_cast<float>(std::cos(static_cast<double>(WalkableFloorAngleDeg) * DegToRad));
}

// Accepts only none, walking and falling. Setting the present mode again does nothing: the floor
// is kept and the character is not told.
void UCharacterMovementComponent::SetMovementMode(EMovementMode NewMode)
{
	if (NewMode != MOVE_None && NewMode != MOVE_Walking && NewMode != MOVE_Falling)
	{
		return;
	}
	if (NewMode == MovementMode)
	{
		return;
	}
	const EMovementMode PreviousMode = MovementMode;
	MovementMode = NewMode;
	// The stored floor belongs to the mode being left.
	CurrentFloor.Clear();
	if (NewMode == MOVE_Walking)
	{
		Velocity.Z = 0.0;
	}
	else if (NewMode == MOVE_None)
	{
		Velocity = FVector::ZeroVector;
		Acceleration = FVector::ZeroVector;
	}
	// The character is told last, so its handler sees the new mode with the velocity already
	// adjusted.
	if (ACharacter* Character = GetCharacterOwner())
	{
		Character->OnMovementModeChanged(PreviousMode);
	}
}

float UCharacterMovementComponent::GetGravityZ() const
{
	return static_cast<float>(StandardGravityZ * GravityScale);
}

ACharacter* UCharacterMovementComponent::GetCharacterOwner() const
{
	return Cast<ACharacter>(GetOwner());
}

void UCharacterMovementComponent::StopMovementImmediately()
{
	Super::StopMovementImmediately();
	Acceleration = FVector::ZeroVector;
}

void UCharacterMovementComponent::Launch(const FVector& LaunchVelocity)
{
	if (LaunchVelocity.ContainsNaN())
	{
		return;
	}
	// Set before the mode change, which returns early when the character is already falling; a
	// launch in the air therefore still takes effect. Entering falling leaves the velocity as it
	// is.
	Velocity = LaunchVelocity;
	SetMovementMode(MOVE_Falling);
}

bool UCharacterMovementComponent::DoJump()
{
	if (MovementMode == MOVE_None || GetCharacterOwner() == nullptr)
	{
		return false;
	}
	const double JumpSpeed = JumpZVelocity;
	// A character already rising faster than the jump keeps its speed: with a jump speed of 420, a
	// Velocity.Z of 600 stays 600, while -50 becomes 420.
	Velocity.Z = Velocity.Z > JumpSpeed ? Velocity.Z : JumpSpeed;
	SetMovementMode(MOVE_Falling);
	return true;
}

// Root motion ------------------------------------------------------------------------------------------------

uint16 UCharacterMovementComponent::ApplyRootMotionSource(TSharedPtr<FRootMotionSource> Source)
{
	// An invalid source gets id 0, which GetRootMotionSourceByID answers with an empty pointer.
	if (!Source.IsValid())
	{
		return 0;
	}
	// The next id not held by a running source; 0 is never given.
	uint16 Id = LastRootMotionSourceID;
	// Enough attempts to visit each 16-bit value once. After 65535 the cast wraps to 0, which is
	// skipped.
	for (int32 Attempt = 0; Attempt < 65536; ++Attempt)
	{
		Id = static_cast<uint16>(Id + 1);
		if (Id != 0 && !GetRootMotionSourceByID(Id).IsValid())
		{
			break;
		}
	}
	LastRootMotionSourceID = Id;
	Source->LocalID = Id;
	// Higher priority first; a newer source goes after older ones of the same priority.
	int32 Insert = RootMotionSources.Num();
	// With priorities 5, 3, 3 in the list, a new 4 goes to index 1 and a new 3 goes to the end.
	// GetRootMotionOverride relies on this order, since it takes the first match.
	for (int32 Index = 0; Index < RootMotionSources.Num(); ++Index)
	{
		if (RootMotionSources[Index]->Priority < Source->Priority)
		{
			Insert = Index;
			break;
		}
	}
	RootMotionSources.Insert(Source, Insert);
	return Id;
}

TSharedPtr<FRootMotionSource> UCharacterMovementComponent::GetRootMotionSourceByID(uint16 RootMotionSourceID) const
{
	if (RootMotionSourceID == 0)
	{
		return TSharedPtr<FRootMotionSource>();
	}
	for (const TSharedPtr<FRootMotionSource>& Source : RootMotionSources)
	{
		// A finished source may stay in the list until AdvanceRootMotion removes it, so the lookup
		// treats it as gone already.
		if (Source->LocalID == RootMotionSourceID && !Source->IsFinished())
		{
			return Source;
		}
	}
	return TSharedPtr<FRootMotionSource>();
}

TSharedPtr<FRootMotionSource> UCharacterMovementComponent::GetRootMotionSource(FName InstanceName) const
{
	for (const TSharedPtr<FRootMotionSource>& Source : RootMotionSources)
	{
		if (Source->InstanceName == InstanceName && !Source->IsFinished())
		{
			return Source;
		}
	}
	return TSharedPtr<FRootMotionSource>();
}

void UCharacterMovementComponent::RemoveRootMotionSourceByID(uint16 RootMotionSourceID)
{
	// Walked from the back, so removing an entry doesn't shift those still to be visited.
	for (int32 Index = RootMotionSources.Num() - 1; Index >= 0; --Index)
	{
		if (RootMotionSources[Index]->LocalID == RootMotionSourceID)
		{
			RootMotionSources.RemoveAt(Index);
		}
	}
}

void UCharacterMovementComponent::RemoveRootMotionSource(FName InstanceName)
{
	for (int32 Index = RootMotionSources.Num() - 1; Index >= 0; --Index)
	{
		if (RootMotionSources[Index]->InstanceName == InstanceName)
		{
			RootMotionSources.RemoveAt(Index);
		}
	}
}

// The first unfinished override in the list wins, which is the one with the highest priority. If
// its velocity contains NaN the answer is false and no lower override is tried; OutVelocity has
// been overwritten by then, so use it only on true.
bool UCharacterMovementComponent::GetRootMotionOverride(double Seconds, FVector& OutVelocity, bool& bOutIgnoreZ) const
{
	for (const TSharedPtr<FRootMotionSource>& Source : RootMotionSources)
	{
		if (Source->AccumulateMode == ERootMotionAccumulateMode::Override && !Source->IsFinished())
		{
			OutVelocity = Source->ComputeVelocity(static_cast<float>(Seconds));
			bOutIgnoreZ = Source->Settings.HasFlag(ERootMotionSourceSettingsFlags::IgnoreZAccumulate);
			return !OutVelocity.ContainsNaN();
		}
	}
	return false;
}

FVector UCharacterMovementComponent::GetRootMotionAdditive(double Seconds) const
{
	FVector Sum = FVector::ZeroVector;
	for (const TSharedPtr<FRootMotionSource>& Source : RootMotionSources)
	{
		if (Source->AccumulateMode != ERootMotionAccumulateMode::Additive || Source->IsFinished())
		{
			continue;
		}
		FVector Added = Source->ComputeVelocity(static_cast<float>(Seconds));
		if (Source->Settings.HasFlag(ERootMotionSourceSettingsFlags::IgnoreZAccumulate))
		{
			// Cleared before the NaN test, so a bad Z that is ignored anyway doesn't discard the
			// source's X and Y.
			Added.Z = 0.0;
		}
		if (!Added.ContainsNaN())
		{
			Sum += Added;
		}
	}
	return Sum;
}

double UCharacterMovementComponent::GetSecondsToNextRootMotionEnd() const
{
	// Stays infinite when no running source has a time limit, so the caller's comparison then
	// picks the whole step.
	double Nearest = INFINITY;
	for (const TSharedPtr<FRootMotionSource>& Source : RootMotionSources)
	{
		if (Source->IsTimeOutEnabled() && !Source->IsFinished())
		{
			const double Remaining = static_cast<double>(Source->GetDuration()) - Source->GetTime();
			Nearest = Remaining < Nearest ? Remaining : Nearest;
		}
	}
	return Nearest;
}

void UCharacterMovementComponent::AdvanceRootMotion(double Seconds)
{
	for (int32 Index = RootMotionSources.Num() - 1; Index >= 0; --Index)
	{
		RootMotionSources[Index]->AdvanceTime(static_cast<float>(Seconds));
		// Also clears out sources that had finished earlier, not just those this advance brings to
		// their end.
		if (RootMotionSources[Index]->IsFinished())
		{
			RootMotionSources.RemoveAt(Index);
		}
	}
}

// Update --------------------------------------------------------------------------------------------------------

void UCharacterMovementComponent::OnRegister()
{
	Super::OnRegister();
	// Makes the first tick after registration treat the capsule as moved from outside and check it
	// for overlaps.
	bHasLastUpdateLocation = false;
}

UCapsuleComponent* UCharacterMovementComponent::GetCapsule() const
{
	// Null when the updated component is not a capsule. TickComponent returns in that case, which
	// is why PrepareQuery can use the result unchecked.
	return Cast<UCapsuleComponent>(GetUpdatedComponent());
}

void UCharacterMovementComponent::TickComponent(float DeltaSeconds)
{
	Super::TickComponent(DeltaSeconds);
	ACharacter* Character = GetCharacterOwner();
	UCapsuleComponent* Capsule = GetCapsule();
	if (!IsActive() || Character == nullptr || Capsule == nullptr || GetWorld() == nullptr)
	{
		return;
	}
	// Input is taken before the idle test below, so it doesn't pile up over idle ticks. Clamping
	// the length to 1 keeps diagonals from being stronger: (1, 1) becomes about (0.71, 0.71).
	const FVector Input = Character->ConsumeMovementInputVector().GetClampedToMaxSize(1.0);
	const bool bValidStep = std::isfinite(DeltaSeconds) && DeltaSeconds > 0.0f;
	const bool bControlled = Character->GetController() != nullptr || bRunPhysicsWithNoController;
	if (!bValidStep || MovementMode == MOVE_None || !bControlled)
	{
		Acceleration = FVector::ZeroVector;
		// A walking character that loses its controller stops dead; a falling one keeps its
		// velocity for when updates resume.
		if (!bControlled && MovementMode == MOVE_Walking)
		{
			Velocity = FVector::ZeroVector;
		}
		Character->ClearJumpInput(DeltaSeconds);
		LastUpdateLocation = Capsule->GetComponentLocation();
		bHasLastUpdateLocation = true;
		return;
	}
	// Vertical input is dropped, so looking up or down can't accelerate the character off the
	// ground.
	Acceleration = FVector(Input.X, Input.Y, 0.0) * static_cast<double>(MaxAcceleration);
	PrepareQuery();

	FVector Location = Capsule->GetComponentLocation();
	// Moved from outside since the last update (a teleport, a spawn): free it from what it was put into.
	if (!bHasLastUpdateLocation || !Location.Equals(LastUpdateLocation, MinMoveCm))
	{
		// The floor was found at the old place and says nothing about the new one.
		CurrentFloor.Clear();
		if (ResolvePenetration(Location))
		{
			WriteLocation(Location);
		}
	}
	// Comes after the push-out and before the steps, so a jump already shapes this frame's first
	// step.
	Character->CheckJumpInput(DeltaSeconds);

	double Seconds = DeltaSeconds;
	const double MaxStep = MaxSimulationTimeStep > 0.0f && std::isfinite(MaxSimulationTimeStep)
		? static_cast<double>(MaxSimulationTimeStep)
		: static_cast<double>(DefaultMaxSimulationTimeStepSeconds);
	// Rounds up so that no step exceeds MaxStep: 0.12 s with a limit of 0.05 gives 3 steps of 0.04
	// s. The small subtraction keeps a rounding error just above a whole number from adding a
	// step.
	int64 NumSteps = static_cast<int64>(std::ceil(Seconds / MaxStep - 1.e-9));
	NumSteps = NumSteps < 1 ? 1 : NumSteps;
	const int64 StepLimit =
		bClampLongFrames ? (MaxSimulationIterations > 0 ? MaxSimulationIterations : 1) : MaxUnclampedSubSteps;
	if (NumSteps > StepLimit)
	{
		NumSteps = StepLimit;
		// Time beyond the limit is dropped instead of stretching the steps: with 8 steps of 0.05 s
		// allowed, a 1 s frame simulates 0.4 s.
		Seconds = MaxStep * static_cast<double>(StepLimit);
	}
	const double StepSeconds = Seconds / static_cast<double>(NumSteps);
	for (int64 Step = 0; Step < NumSteps && MovementMode != MOVE_None; ++Step)
	{
		// A sub-step is cut where a root-motion source ends, so each source covers exactly its duration.
		double Left = StepSeconds;
		while (Left > MinStepSeconds && MovementMode != MOVE_None)
		{
			const double ToEnd = GetSecondsToNextRootMotionEnd();
			// A source with 0.01 s left splits a 0.04 s step into 0.01 and 0.03.
			const double Cut = ToEnd < Left ? ToEnd : Left;
			SimulateSubStep(Cut, Location);
			// Must follow the simulation, which needs the sources at their time before the cut. It
			// also removes the ended source, so the next pass looks at the following end.
			AdvanceRootMotion(Cut);
			Left -= Cut;
		}
	}
	ApplyRotationToMovement(DeltaSeconds);
	WriteLocation(Location);
	Capsule->ComponentVelocity = Velocity;
	Character->ClearJumpInput(DeltaSeconds);
	// Read back from the capsule and not copied from Location, so the next tick compares with the
	// place the capsule really holds.
	LastUpdateLocation = Capsule->GetComponentLocation();
	bHasLastUpdateLocation = true;
}

// Each physics call returns the seconds it left unused, and the loop hands them to whichever mode
// is then active. The cap on passes keeps a character that flips between walking and falling from
// looping on; time left after the last pass is dropped.
void UCharacterMovementComponent::SimulateSubStep(double Seconds, FVector& Location)
{
	double Left = Seconds;
	for (int32 Change = 0; Change < MaxModeChangesPerSubStep && Left > MinStepSeconds; ++Change)
	{
		if (MovementMode == MOVE_Walking)
		{
			Left = PhysWalking(Left, Location);
		}
		else if (MovementMode == MOVE_Falling)
		{
			Left = PhysFalling(Left, Location);
		}
		else
		{
			return;
		}
	}
}

void UCharacterMovementComponent::PrepareQuery()
{
	const UCapsuleComponent* Capsule = GetCapsule();
	CapsuleRadius = Capsule->GetScaledCapsuleRadius();
	CapsuleHalfHeight = Capsule->GetScaledCapsuleHalfHeight();
	// A capsule can't be shorter than its two round ends: radius 50 with half height 30 is queried
	// as 50, a sphere.
	CapsuleHalfHeight = CapsuleHalfHeight > CapsuleRadius ? CapsuleHalfHeight : CapsuleRadius;
	QueryChannel = Capsule->GetCollisionObjectType();
	// Cleared first because the parameters persist between ticks and the owner would otherwise be
	// added again each time.
	QueryParams.ClearIgnoredActors();
	QueryParams.AddIgnoredActor(GetOwner());
}

// On a hit, OutSafeLocation is a place slightly before the contact. On false it is left untouched,
// so the caller must use End instead.
bool UCharacterMovementComponent::SweepCapsule(const FVector& Start, const FVector& End, FHitResult& OutHit,
	FVector& OutSafeLocation) const
{
	const UWorld* World = GetWorld();
	if (World == nullptr)
	{
		OutHit = FHitResult();
		return false;
	}
	const FCollisionShape Shape = FCollisionShape::MakeCapsule(CapsuleRadius, CapsuleHalfHeight);
	if (!World->SweepSingleByChannel(OutHit, Start, End, FQuat::Identity, QueryChannel, Shape, QueryParams))
	{
		return false;
	}
	OutSafeLocation = OutHit.Location;
	if (!OutHit.bStartPenetrating)
	{
		const FVector Direction = (End - Start).GetSafeNormal(0.0);
		// Limited to the distance travelled, so the pullback never lands behind Start; a very
		// short move simply returns to it.
		const double Pullback = OutHit.Distance < SweepPullbackCm ? OutHit.Distance : SweepPullbackCm;
		OutSafeLocation = OutHit.Location - Direction * Pullback;
	}
	return true;
}

bool UCharacterMovementComponent::IsWalkableContact(const FHitResult& Hit) const
{
	// Normal.Z is held against the slope limit, with a small tolerance so that a slope exactly at
	// the limit survives rounding. The touched surface must also face upwards by its own normal.
	return Hit.bBlockingHit && Hit.Normal.Z >= static_cast<double>(WalkableFloorZ) - 1.e-6 && Hit.ImpactNormal.Z > 0.0;
}

// Returns whether Location was changed, not whether it ended up free: the passes may run out
// first. Only the local value moves; the caller writes it to the component.
bool UCharacterMovementComponent::ResolvePenetration(FVector& Location)
{
	const UWorld* World = GetWorld();
	if (World == nullptr)
	{
		return false;
	}
	const FCollisionShape Shape = FCollisionShape::MakeCapsule(CapsuleRadius, CapsuleHalfHeight);
	bool bMoved = false;
	for (int32 Pass = 0; Pass < MaxPushOutPasses; ++Pass)
	{
		if (World->ComputePenetrationsByChannel(OverlapScratch, Location, QueryChannel, Shape, QueryParams) == 0)
		{
			return bMoved;
		}
		// The deepest overlap first; the next pass sees what is left.
		const FOverlapResult* Deepest = nullptr;
		for (const FOverlapResult& Overlap : OverlapScratch)
		{
			if (Deepest == nullptr || Overlap.PenetrationDepth > Deepest->PenetrationDepth)
			{
				Deepest = &Overlap;
			}
		}
		// Without a direction there is no way out to follow, so further passes would only repeat
		// this one.
		if (Deepest == nullptr || Deepest->PenetrationDirection.IsZero())
		{
			return bMoved;
		}
		// Solves only the deepest overlap and then queries again: with depths 2 and 5, moving out
		// of the 5 may clear the 2 as well. The padding leaves a small gap so that rounding
		// doesn't leave the shapes overlapping.
		Location += Deepest->PenetrationDirection * (Deepest->PenetrationDepth + PushOutPaddingCm);
		bMoved = true;
	}
	return bMoved;
}

void UCharacterMovementComponent::WriteLocation(const FVector& Location)
{
	USceneComponent* Updated = GetUpdatedComponent();
	// An exact comparison, so a capsule that hasn't moved skips the transform update.
	if (Updated != nullptr && Updated->GetComponentLocation() != Location)
	{
		Updated->SetWorldLocation(Location);
	}
}

void UCharacterMovementComponent::ApplyRotationToMovement(float DeltaSeconds)
{
	USceneComponent* Updated = GetUpdatedComponent();
	// Turning follows input acceleration, not velocity, so a character that is launched or slides
	// without input keeps its facing.
	if (!bOrientRotationToMovement || Updated == nullptr || Acceleration.SizeSquared2D() < MinMoveCm * MinMoveCm)
	{
		return;
	}
	const FRotator Current = Updated->GetComponentRotation();
	const double TargetYaw = Acceleration.Rotation().Yaw;
	// Normalizing picks the shorter way round: from 170 to -170 the raw gap of -340 becomes 20. At
	// 360 degrees per second and 0.05 s the turn is then limited to 18.
	const double Gap = FRotator::NormalizeAxis(TargetYaw - Current.Yaw);
	const double MaxTurn = std::fabs(RotationRate.Yaw) * DeltaSeconds;
	const double Turn = Gap > MaxTurn ? MaxTurn : (Gap < -MaxTurn ? -MaxTurn : Gap);
	Updated->SetWorldRotation(FRotator(Current.Pitch, Current.Yaw + Turn, Current.Roll));
}
