#pragma once

// UCharacterMovementComponent: moves its ACharacter's capsule through the world's collision (channel: the
// capsule's object type, the character itself ignored) in three modes: walking (on a walkable floor), falling
// and none. Every move is a capsule sweep, so nothing passes through a blocking shape.
//
// One update (TickComponent, also callable by hand with any step) takes the pending movement input (summed,
// clamped to length 1), performs a requested jump, pushes the capsule out of anything it was teleported or
// spawned into, then simulates the step in equal sub-steps of at most MaxSimulationTimeStep, cut where a
// root-motion source ends. Rules, defaults and constants: docs/movement.md. Centimetres, seconds; gravity is
// -980 cm/s^2 times GravityScale.

#include "Core/Array.h"
#include "Core/Name.h"
#include "Core/Rotator.h"
#include "Core/SharedPointer.h"
#include "Core/Vector.h"
#include "Engine/CollisionQueryParams.h"
#include "Engine/EngineTypes.h"
#include "Engine/OverlapResult.h"
#include "Engine/PawnMovementComponent.h"
#include "Movement/FindFloorResult.h"
#include "Movement/MovementMode.h"
#include "Movement/RootMotionSource.h"

class ACharacter;
class UCapsuleComponent;
struct FHitResult;

class UCharacterMovementComponent : public UPawnMovementComponent
{
	DECLARE_CLASS(UCharacterMovementComponent, UPawnMovementComponent)

public:
	UCharacterMovementComponent();

	// Settings ------------------------------------------------------------------------------------------------
	float MaxWalkSpeed = 600.0f;                // cm/s: top speed from input, on the ground and laterally in the air
	float MaxAcceleration = 2048.0f;            // cm/s^2: input of length 1 accelerates this much
	float BrakingDecelerationWalking = 2048.0f; // cm/s^2: c, the constant part of braking on the ground
	float BrakingDecelerationFalling = 0.0f;    // cm/s^2: lateral braking in the air without input
	float GroundFriction = 8.0f;  // 1/s: turns the velocity toward the input; with the factor, braking's d
	float BrakingFriction = 0.0f; // 1/s: braking's friction instead of GroundFriction, when switched on
	bool bUseSeparateBrakingFriction = false;
	float BrakingFrictionFactor = 2.0f;  // braking's d = friction x this factor
	float FallingLateralFriction = 0.0f; // 1/s: turning friction in the air
	float AirControl = 0.05f;            // share of MaxAcceleration the input gives in the air
	float JumpZVelocity = 420.0f;        // cm/s: vertical speed a jump starts with
	float GravityScale = 1.0f;
	float MaxStepHeight = 45.0f;                       // cm: highest step walked up without jumping
	bool bOrientRotationToMovement = false;            // turn the character toward its acceleration at RotationRate
	FRotator RotationRate = FRotator(0.0, 360.0, 0.0); // degrees per second (yaw used)
	bool bRunPhysicsWithNoController = false;          // move a character nobody possesses (else it stands still)
	float MaxSimulationTimeStep = 0.05f;               // s: the longest sub-step of one update
	int32 MaxSimulationIterations = 8;                 // sub-steps of one update, when long frames are clamped
	// True: an update simulates at most MaxSimulationIterations x MaxSimulationTimeStep seconds (a hitch does not
	// throw the character far). Automation switches it off so every second of a long frame is simulated.
	bool bClampLongFrames = true;

	// The steepest floor walked on, in degrees from horizontal (0..90); the floor's contact normal must have a
	// Z of at least the cosine. Default 45.
	void SetWalkableFloorAngle(float InWalkableFloorAngleDeg);
	float GetWalkableFloorAngle() const { return WalkableFloorAngleDeg; }
	float GetWalkableFloorZ() const { return WalkableFloorZ; }

	// State -------------------------------------------------------------------------------------------------------
	EMovementMode GetMovementMode() const { return MovementMode; }
	// Entering walking drops the vertical velocity and looks for the floor at the next update; none stops the
	// character; falling keeps the velocity. The character is told (OnMovementModeChanged) when the mode changes.
	void SetMovementMode(EMovementMode NewMode);
	bool IsMovingOnGround() const { return MovementMode == MOVE_Walking && GetUpdatedComponent() != nullptr; }
	bool IsFalling() const { return MovementMode == MOVE_Falling && GetUpdatedComponent() != nullptr; }
	float GetGravityZ() const;
	// The acceleration from input of the last update (cm/s^2).
	FVector GetCurrentAcceleration() const { return Acceleration; }
	float GetMaxSpeed() const { return MaxWalkSpeed; }
	const FFindFloorResult& GetCurrentFloor() const { return CurrentFloor; }
	ACharacter* GetCharacterOwner() const;

	// Zeroes the velocity and the acceleration.
	void StopMovementImmediately() override;
	// Velocity becomes LaunchVelocity at once and the mode falling.
	void Launch(const FVector& LaunchVelocity);
	// Starts a jump (vertical speed at least JumpZVelocity, falling). False in mode none or without an owner.
	bool DoJump();

	// Root motion -------------------------------------------------------------------------------------------------
	// Takes the source from the next update on and returns its id (1..65535, never 0); 0 for a null source.
	uint16 ApplyRootMotionSource(TSharedPtr<FRootMotionSource> Source);
	// The running source with that id or instance name, or null (finished sources are gone).
	TSharedPtr<FRootMotionSource> GetRootMotionSourceByID(uint16 RootMotionSourceID) const;
	TSharedPtr<FRootMotionSource> GetRootMotionSource(FName InstanceName) const;
	// Removes every running source with that id or name; removing nothing is fine.
	void RemoveRootMotionSourceByID(uint16 RootMotionSourceID);
	void RemoveRootMotionSource(FName InstanceName);
	bool HasRootMotionSources() const { return !RootMotionSources.IsEmpty(); }

	// Update ----------------------------------------------------------------------------------------------------------
	// One update of DeltaSeconds (the world calls it each frame; a check may call it with its own step). Does
	// nothing while inactive; a non-positive or non-finite step only consumes the input.
	void TickComponent(float DeltaSeconds) override;

	void OnRegister() override;

private:
	UCapsuleComponent* GetCapsule() const;
	void PrepareQuery();
	// Sweeps the capsule; on a hit OutSafeLocation is the hit location pulled back a little along the move.
	bool SweepCapsule(const FVector& Start, const FVector& End, FHitResult& OutHit, FVector& OutSafeLocation) const;
	bool IsWalkableContact(const FHitResult& Hit) const;
	// Moves Location out of every blocking overlap (at most a few passes); true when it ends free.
	bool ResolvePenetration(FVector& Location);

	// Runs one sub-step in the present mode and any modes it changes into; Location is the capsule centre.
	void SimulateSubStep(double Seconds, FVector& Location);
	// Each returns the seconds left over when the mode changed during the step.
	double PhysWalking(double Seconds, FVector& Location);
	double PhysFalling(double Seconds, FVector& Location);

	// Walking helpers (CharacterMovementComponent_Walking.cpp).
	void MoveAlongFloor(const FVector& Displacement, FVector& Location);
	bool StepUp(const FVector& Remaining, const FHitResult& Blocker, FVector& Location);
	void FindFloor(const FVector& Location, double ReachCm, FFindFloorResult& OutFloor) const;
	void AdjustFloorHeight(FVector& Location);
	void SlideVelocityAlong(const FVector& Normal);

	// Falling helpers (CharacterMovementComponent_Falling.cpp).
	bool IsValidLanding(const FHitResult& Hit) const;
	void ProcessLanded(const FHitResult& Hit, FVector& Location);

	// Root motion helpers: the Override velocity of the running sources (false when none overrides) and the
	// Additive sum; AdvanceRootMotion moves every source on by Seconds and drops the finished ones.
	bool GetRootMotionOverride(double Seconds, FVector& OutVelocity, bool& bOutIgnoreZ) const;
	FVector GetRootMotionAdditive(double Seconds) const;
	double GetSecondsToNextRootMotionEnd() const;
	void AdvanceRootMotion(double Seconds);

	void ApplyRotationToMovement(float DeltaSeconds);
	void WriteLocation(const FVector& Location);

	EMovementMode MovementMode = MOVE_Walking;
	float WalkableFloorAngleDeg = 45.0f;
	float WalkableFloorZ = 0.70710678f;
	FVector Acceleration = FVector::ZeroVector;
	FFindFloorResult CurrentFloor;
	TArray<TSharedPtr<FRootMotionSource>> RootMotionSources;
	uint16 LastRootMotionSourceID = 0;
	FVector LastUpdateLocation = FVector::ZeroVector;
	bool bHasLastUpdateLocation = false;
	FCollisionQueryParams QueryParams;
	TArray<FOverlapResult> OverlapScratch;
	ECollisionChannel QueryChannel = ECC_Pawn;
	double CapsuleRadius = 0.0;
	double CapsuleHalfHeight = 0.0;
};
