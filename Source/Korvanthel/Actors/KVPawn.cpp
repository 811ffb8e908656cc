#include "Korvanthel/Actors/KVPawn.h"

#include "Core/LinearColor.h"
#include "Core/MathUtility.h"
#include "Core/Rotator.h"
#include "CoreUObject/Reflection.h"
#include "Engine/CameraComponent.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/Controller.h"
#include "Engine/HitResult.h"
#include "Engine/SpringArmComponent.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"
#include "Movement/CharacterMovementComponent.h"
#include "Movement/RootMotionSource.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVShapes.h"
#include "Korvanthel/Actors/KVSounds.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include <cmath>

BEGIN_CLASS(AKVPawn, "/Script/Korvanthel")
FIELD_NOSAVE(Boom)
FIELD_NOSAVE(Camera)
FIELD_NOSAVE(Body)
FIELD_NOSAVE(Locked)
END_CLASS()

namespace
{
// Construction defaults, before any build is applied (H 350, W 157.5).
constexpr float DefaultCapsuleRadiusCm = 78.75f;
constexpr float DefaultCapsuleHalfHeightCm = 175.0f;
constexpr float DefaultStepHeightCm = 50.0f;
constexpr float AirControl = 0.65f;
constexpr float WalkableFloorAngleDeg = 48.0f;
constexpr float DefaultArmLengthCm = 750.0f;
const FVector DefaultSocketOffsetCm(0.0, 100.0, 155.0);
constexpr float CameraLagSpeed = 12.0f;
constexpr float HipFieldOfViewDeg = 80.0f;
constexpr float AimFieldOfViewDeg = 65.0f;

// Build geometry in units of H (and W' for the y axis of the body blocks).
constexpr float StepHeightUnits = 0.12f;
constexpr float AimArmHeightUnits = 1.65f;
const FVector SocketOffsetUnits(0.0, 0.3, 0.4);
// The blocks' y extents use this share of W, so the widest block (0.64) spans 0.587 W.
constexpr float BodyWidthFactor = 0.9174312f;
constexpr float CubeScalePerCm = 0.01f; // the engine's cube is 100 cm on a side

struct FBodyBlock
{
	float SizeX, SizeY, SizeZ; // extents: x and z in H, y in W'
	float PosX, PosY, PosZ;    // relative location: x and z in H, y in W'
};

// x forward, y right, z up; one row per slot.
constexpr FBodyBlock BodyLayout[AKVPawn::NumBodyParts] = {
	{0.22f, 0.20f, 0.04f, 0.07f, -0.22f, -0.48f}, // 0
	{0.22f, 0.20f, 0.04f, 0.07f, 0.22f, -0.48f},  // 1
	{0.28f, 0.21f, 0.09f, 0.08f, -0.22f, -0.43f}, // 2
	{0.28f, 0.21f, 0.09f, 0.08f, 0.22f, -0.43f},  // 3
	{0.18f, 0.18f, 0.10f, 0.0f, -0.22f, -0.28f},  // 4
	{0.18f, 0.18f, 0.10f, 0.0f, 0.22f, -0.28f},   // 5
	{0.22f, 0.23f, 0.21f, 0.0f, -0.22f, -0.15f},  // 6
	{0.22f, 0.23f, 0.21f, 0.0f, 0.22f, -0.15f},   // 7
	{0.28f, 0.52f, 0.14f, 0.0f, 0.0f, -0.05f},    // 8
	{0.28f, 0.38f, 0.12f, 0.0f, 0.0f, 0.06f},     // 9
	{0.34f, 0.64f, 0.25f, 0.0f, 0.0f, 0.21f},     // 10
	{0.25f, 0.25f, 0.16f, 0.0f, -0.42f, 0.30f},   // 11
	{0.25f, 0.25f, 0.16f, 0.0f, 0.42f, 0.30f},    // 12
	{0.19f, 0.18f, 0.17f, 0.0f, -0.43f, 0.02f},   // 13
	{0.19f, 0.18f, 0.17f, 0.0f, 0.43f, 0.02f},    // 14
	{0.17f, 0.17f, 0.09f, 0.0f, -0.43f, 0.12f},   // 15
	{0.17f, 0.17f, 0.09f, 0.0f, 0.43f, 0.12f},    // 16
	{0.19f, 0.19f, 0.18f, 0.0f, -0.42f, 0.23f},   // 17
	{0.19f, 0.19f, 0.18f, 0.0f, 0.42f, 0.23f},    // 18
	{0.34f, 0.20f, 0.18f, 0.12f, -0.43f, -0.10f}, // 19
	{0.34f, 0.20f, 0.18f, 0.12f, 0.43f, -0.10f},  // 20
	{0.14f, 0.17f, 0.07f, 0.0f, 0.0f, 0.37f},     // 21
	{0.24f, 0.28f, 0.12f, 0.0f, 0.0f, 0.44f},     // 22
	{0.08f, 0.46f, 0.25f, -0.18f, 0.0f, 0.20f},   // 23
	{0.17f, 0.38f, 0.27f, -0.28f, 0.0f, 0.20f},   // 24
};

constexpr FLinearColor JointColor(0.11f, 0.17f, 0.20f, 1.0f);  // slots 4, 5, 15, 16
constexpr FLinearColor HandColor(1.0f, 0.65f, 0.10f, 1.0f);    // slots 19, 20
constexpr FLinearColor ArmourColor(0.22f, 0.52f, 0.59f, 1.0f); // every other slot
constexpr FLinearColor CustomColor(0.85f, 0.38f, 0.08f, 1.0f); // a slot holding design 25 or later

// Body blocks the animation moves.
constexpr int32 LeftLegBlock = 6;
constexpr int32 RightLegBlock = 7;
constexpr int32 TorsoBlock = 10;
constexpr int32 RecoilBlocks[] = {13, 14, 19, 20};
constexpr float TorsoHeightUnits = 0.21f;
constexpr float TorsoDropUnits = 0.025f;
constexpr float RecoilPitchDeg = 8.0f;
constexpr float LegSwingDeg = 10.0f;
constexpr float SprintStrideRate = 15.0f; // radians per second of world time
constexpr float WalkStrideRate = 10.0f;

// Movement limits, as shares of the Velocidad stat.
constexpr float DownedSpeedShare = 0.12f;
constexpr float WalkSpeedShare = 0.6666667f;
constexpr float LandingAccelerationShare = 0.5f;

// Decay rates (1/s) and the square below which a decaying value is 0.
constexpr float FireKickDecayRate = 16.0f;
constexpr float LandingBobDecayRate = 12.0f;
constexpr float CameraFovRate = 9.0f;
constexpr float CameraArmRate = 8.0f;
constexpr float SnapSquared = 1e-8f;

// Footsteps: the least horizontal speed (in H per second) and the spacing.
constexpr float StepMinSpeedUnits = 0.3f;
constexpr float SprintStepSeconds = 0.42f;
constexpr float WalkStepSeconds = 0.6f;

// Hard landing: a fall of more than this many H; the acceleration lag lasts (1 - protection) x this long.
constexpr float HardLandingUnits = 0.5f;
constexpr float LandingLagSeconds = 0.5f;
constexpr int32 LandingProtection = 3;

// Dash: the force that covers the Distancia dash stat in a full 0.2 s.
const FName DashSourceName(TEXT("KVDash"));
constexpr uint16 DashPriority = 1000;
constexpr float DashForcePerDistance = 5.0f;
constexpr double DashDirectionSquaredMin = 1e-8;
constexpr double DashDirectionComponentMin = 0.0001;

// Below this many H under the origin the mech has left the playable area.
constexpr float OutOfBoundsUnits = -7.0f;
constexpr float BaseStartBackUnits = -3.0f;
constexpr float BaseStartHeightUnits = 0.5f;
constexpr double BaseStartLiftCm = 5.0;
const FRotator BaseStartRotation(-8.0, 90.0, 0.0);

float CountDown(float Value, float DeltaSeconds)
{
	return FMath::Max(Value - DeltaSeconds, 0.0f);
}

// Value moves toward zero by the fraction clamp(Rate x dt, 0, 1); exactly 0 once its square is below SnapSquared.
float Decay(float Value, float Rate, float DeltaSeconds)
{
	const float Next = Value - Value * FMath::Clamp(Rate * DeltaSeconds, 0.0f, 1.0f);
	return Next * Next < SnapSquared ? 0.0f : Next;
}

// Value moves toward Target by the fraction clamp(Rate x dt, 0, 1) of the gap; it snaps once the squared gap is
// below SnapSquared, or once a step no longer changes the float at all (far from 0 a float's spacing is wider
// than the snap distance: an arm of 577 cm would otherwise stop about 4e-4 cm short of its target for good).
float Approach(float Value, float Target, float Rate, float DeltaSeconds)
{
	const float Fraction = FMath::Clamp(Rate * DeltaSeconds, 0.0f, 1.0f);
	const float Next = Value + (Target - Value) * Fraction;
	const float Gap = Target - Next;
	const bool bStalled = Fraction > 0.0f && Next == Value;
	return Gap * Gap < SnapSquared || bStalled ? Target : Next;
}

FLinearColor GetSlotColor(const FKVLoadout& Loadout, int32 Slot)
{
	// Every design past the base ones is shown in the custom colour.
	if (Loadout.Slots.IsValidIndex(Slot) && Loadout.Slots[Slot].Part >= EKVPieceDesign::FirstSpecial)
	{
		return CustomColor;
	}
	switch (Slot)
	{
		case 4:
		case 5:
		case 15:
		case 16:
			return JointColor;
		case 19:
		case 20:
			return HandColor;
		default:
			return ArmourColor;
	}
}

// The remaining time of a running dash source, or a negative value when it is gone.
float GetDashRemaining(const UCharacterMovementComponent& Movement, uint16 SourceId)
{
	const TSharedPtr<FRootMotionSource> Source = Movement.GetRootMotionSourceByID(SourceId);
	if (!Source)
	{
		return -1.0f;
	}
	return FMath::Max(Source->GetDuration() - Source->GetTime(), 0.0f);
}
} // namespace

AKVPawn::AKVPawn()
{
	PrimaryActorTick.bCanEverTick = true;
	bUseControllerRotationYaw = true;

	UCapsuleComponent* Capsule = GetCapsuleComponent();
	Capsule->InitCapsuleSize(DefaultCapsuleRadiusCm, DefaultCapsuleHalfHeightCm);
	// The engine's "Pawn" profile ignores visibility traces; the mech stops them.
	Capsule->SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);

	UCharacterMovementComponent* Movement = GetCharacterMovement();
	Movement->bOrientRotationToMovement = false;
	Movement->AirControl = AirControl;
	Movement->MaxStepHeight = DefaultStepHeightCm;
	Movement->SetWalkableFloorAngle(WalkableFloorAngleDeg);

	Boom = CreateDefaultSubobject<USpringArmComponent>(FName(TEXT("CameraBoom")));
	Boom->SetupAttachment(Capsule);
	Boom->TargetArmLength = DefaultArmLengthCm;
	Boom->SocketOffset = DefaultSocketOffsetCm;
	Boom->bUsePawnControlRotation = true;
	Boom->bEnableCameraLag = true;
	Boom->CameraLagSpeed = CameraLagSpeed;

	Camera = CreateDefaultSubobject<UCameraComponent>(FName(TEXT("Camera")));
	Camera->SetupAttachment(Boom);
	Camera->FieldOfView = HipFieldOfViewDeg;

	Body.Reserve(NumBodyParts);
	for (int32 Index = 0; Index < NumBodyParts; ++Index)
	{
		UStaticMeshComponent* Part =
			CreateDefaultSubobject<UStaticMeshComponent>(FName(*FString::Printf(TEXT("Part_%02d"), Index)));
		Part->SetupAttachment(Capsule);
		Part->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Body.Add(Part);
	}
}

AKVGameMode* AKVPawn::GetKVGameMode() const
{
	const UWorld* World = GetWorld();
	return World != nullptr ? Cast<AKVGameMode>(World->GetAuthGameMode()) : nullptr;
}

UKVGameInstance* AKVPawn::GetKVGameInstance() const
{
	const UWorld* World = GetWorld();
	return World != nullptr ? Cast<UKVGameInstance>(World->GetGameInstance()) : nullptr;
}

void AKVPawn::ApplyBuild(const FKVLoadout& Loadout, const TArray<FKVModCopy>& ModCopies)
{
	Stats = ComputeMechStats(Loadout, ModCopies);
	const float H = Stats.HeightUnit;
	const float W = Stats.WidthUnit;

	GetCapsuleComponent()->SetCapsuleSize(W * 0.5f, H * 0.5f, true);

	UCharacterMovementComponent* Movement = GetCharacterMovement();
	const float Gravity = std::fabs(Movement->GetGravityZ());
	Movement->JumpZVelocity = std::sqrt(Gravity * 2.0f * Stats.Stats[EKVMechStat::Jump]);
	Movement->MaxStepHeight = StepHeightUnits * H;

	Boom->TargetArmLength = MinArmHeightUnits * H;
	Boom->SocketOffset = SocketOffsetUnits * static_cast<double>(H);

	const float BodyWidth = W * BodyWidthFactor;
	for (int32 Slot = 0; Slot < NumBodyParts; ++Slot)
	{
		const FBodyBlock& Block = BodyLayout[Slot];
		UStaticMeshComponent* Part = Body[Slot];
		const FVector Scale(Block.SizeX * H * CubeScalePerCm, Block.SizeY * BodyWidth * CubeScalePerCm,
			Block.SizeZ * H * CubeScalePerCm);
		ConfigureShapeMesh(Part, FString(TEXT("Cube")), GetSlotColor(Loadout, Slot), Scale);
		Part->SetRelativeLocation(FVector(Block.PosX * H, Block.PosY * BodyWidth, Block.PosZ * H));
	}

	State.Health = Stats.Stats[EKVMechStat::Health];
}

FKVPlayerState AKVPawn::CaptureState() const
{
	FKVPlayerState Captured = State;
	Captured.Location = GetActorLocation();
	Captured.Velocity = GetVelocity();
	const AController* OwnController = GetController();
	Captured.Rotation = OwnController != nullptr ? OwnController->GetControlRotation() : GetActorRotation();
	if (DashSourceId != 0)
	{
		const float Remaining = GetDashRemaining(*GetCharacterMovement(), DashSourceId);
		Captured.DashTime = Remaining >= 0.0f && !Captured.Downed ? Remaining : 0.0f;
	}
	return Captured;
}

void AKVPawn::RestoreState(const FKVPlayerState& Saved)
{
	UCharacterMovementComponent* Movement = GetCharacterMovement();
	Movement->RemoveRootMotionSource(DashSourceName);
	DashSourceId = 0;
	State = Saved;
	bFireHeld = false;
	bAiming = false;
	bSprinting = false;
	StopJumping();
	ConsumeMovementInputVector();
	TeleportTo(Saved.Location, GetActorRotation());
	Movement->SetMovementMode(MOVE_Falling);
	Movement->Velocity = Saved.Velocity;
	FallStartZ = static_cast<float>(Saved.Location.Z);
	if (AController* OwnController = GetController())
	{
		OwnController->SetControlRotation(Saved.Rotation);
	}
	SetActorRotation(FRotator(0.0, Saved.Rotation.Yaw, 0.0));
	if (Saved.DashTime > 0.0f && !State.Downed)
	{
		LaunchDashRootMotion(Saved.DashTime);
	}
}

void AKVPawn::ClearControls()
{
	bFireHeld = false;
	bAiming = false;
	bSprinting = false;
	StopJumping();
	ConsumeMovementInputVector();
}

void AKVPawn::LaunchDashRootMotion(float Seconds)
{
	if (!(Seconds > 0.0f) || !std::isfinite(Seconds))
	{
		return;
	}
	UCharacterMovementComponent* Movement = GetCharacterMovement();
	Movement->RemoveRootMotionSource(DashSourceName);
	TSharedPtr<FRootMotionSource_ConstantForce> Dash = MakeShared<FRootMotionSource_ConstantForce>();
	Dash->InstanceName = DashSourceName;
	Dash->Priority = DashPriority;
	Dash->Duration = Seconds;
	Dash->AccumulateMode = ERootMotionAccumulateMode::Override;
	Dash->Settings.SetFlag(ERootMotionSourceSettingsFlags::IgnoreZAccumulate);
	const FVector Horizontal(State.DashDirection.X, State.DashDirection.Y, 0.0);
	const FVector Unit =
		Horizontal.SizeSquared() < DashDirectionSquaredMin ? FVector::ZeroVector : Horizontal.GetSafeNormal(0.0);
	Dash->Force = Unit * static_cast<double>(DashForcePerDistance * Stats.Stats[EKVMechStat::DashDistance]);
	DashSourceId = Movement->ApplyRootMotionSource(Dash);
}

void AKVPawn::OnDash()
{
	if (State.Downed || State.Protection > 0.0f || State.DashWait > 0.0f || State.DashTime > 0.0f)
	{
		return;
	}
	const FVector LastInput = GetLastMovementInputVector();
	const FVector Horizontal(LastInput.X, LastInput.Y, 0.0);
	FVector Direction =
		Horizontal.SizeSquared() < DashDirectionSquaredMin ? FVector::ZeroVector : Horizontal.GetSafeNormal(0.0);
	if (Direction.IsNearlyZero(DashDirectionComponentMin))
	{
		Direction = GetActorForwardVector();
	}
	State.DashDirection = Direction;
	State.DashTime = DashSeconds;
	State.DashWait = 1.0f / Stats.Stats[EKVMechStat::DashRecoveryRate];
	LaunchDashRootMotion(DashSeconds);
	PlaySoundByName(this, FString(TEXT("Dash")), 0.35f);
}

void AKVPawn::Landed(const FHitResult& Hit)
{
	Super::Landed(Hit);
	const float H = Stats.HeightUnit;
	if (FallStartZ - static_cast<float>(GetActorLocation().Z) > HardLandingUnits * H)
	{
		LandingBob = 1.0f;
		State.LandingWait = (1.0f - Stats.Protections[LandingProtection]) * LandingLagSeconds;
		PlaySoundByName(this, FString(TEXT("Land")), 0.45f);
	}
}

FVector AKVPawn::GetBaseStartLocation(float HeightUnit)
{
	return FVector(0.0, BaseStartBackUnits * HeightUnit, BaseStartHeightUnits * HeightUnit + BaseStartLiftCm);
}

FRotator AKVPawn::GetBaseStartRotation()
{
	return BaseStartRotation;
}

void AKVPawn::ReturnToBaseStart()
{
	UCharacterMovementComponent* Movement = GetCharacterMovement();
	Movement->RemoveRootMotionSource(DashSourceName);
	DashSourceId = 0;
	State.DashTime = 0.0f;
	const FVector Start = GetBaseStartLocation(Stats.HeightUnit);
	TeleportTo(Start, FRotator(0.0, BaseStartRotation.Yaw, 0.0));
	Movement->StopMovementImmediately();
	Movement->SetMovementMode(MOVE_Falling);
	FallStartZ = static_cast<float>(Start.Z);
	if (AController* OwnController = GetController())
	{
		OwnController->SetControlRotation(BaseStartRotation);
	}
}

void AKVPawn::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	AKVGameMode* GameMode = GetKVGameMode();
	if (GameMode == nullptr || !Stats.Valid)
	{
		return;
	}
	const float Dt = DeltaSeconds;
	State.DashWait = CountDown(State.DashWait, Dt);
	State.MeleeWait = CountDown(State.MeleeWait, Dt);
	State.Protection = CountDown(State.Protection, Dt);
	State.LandingWait = CountDown(State.LandingWait, Dt);
	HitMarkerSeconds = CountDown(HitMarkerSeconds, Dt);
	State.GuardTime = CountDown(State.GuardTime, Dt);
	State.GuardWait = CountDown(State.GuardWait, Dt);
	State.RadarTime = CountDown(State.RadarTime, Dt);
	State.RadarWait = CountDown(State.RadarWait, Dt);
	if (State.GuardTime > 0.0f)
	{
		DrawGuardMarker();
	}
	FireKick = Decay(FireKick, FireKickDecayRate, Dt);
	LandingBob = Decay(LandingBob, LandingBobDecayRate, Dt);
	TickWeapon(Dt);
	TickBodyAndMovement(Dt, *GameMode);
}

void AKVPawn::TickBodyAndMovement(float DeltaSeconds, AKVGameMode& GameMode)
{
	const float Dt = DeltaSeconds;
	const float H = Stats.HeightUnit;
	const float Speed = Stats.Stats[EKVMechStat::Speed];
	UCharacterMovementComponent* Movement = GetCharacterMovement();
	const UKVGameInstance* GI = GetKVGameInstance();

	// Movement limits. Under automation every second of a long frame is simulated, so a check's long update
	// moves the mech as far as the same time in short frames would.
	const float SpeedShare = State.Downed ? DownedSpeedShare : (bSprinting ? 1.0f : WalkSpeedShare);
	Movement->MaxWalkSpeed = Speed * SpeedShare;
	Movement->MaxAcceleration = Stats.Stats[EKVMechStat::Acceleration] * GameMode.GetHazardAccelerationFactor()
		* (State.LandingWait > 0.0f ? LandingAccelerationShare : 1.0f);
	Movement->BrakingDecelerationWalking = Stats.Stats[EKVMechStat::Braking];
	Movement->bClampLongFrames = GI == nullptr || !GI->bAutomation;

	// Footsteps.
	const bool bOnGround = Movement->IsMovingOnGround();
	const double HorizontalSpeed = GetVelocity().Size2D();
	StepSeconds += Dt;
	if (bOnGround && HorizontalSpeed > StepMinSpeedUnits * H
		&& StepSeconds > (bSprinting ? SprintStepSeconds : WalkStepSeconds))
	{
		StepSeconds = 0.0f;
		PlaySoundByName(this, FString(TEXT("Step")), 0.22f);
		if (UseTechnicalSamples(this))
		{
			PlaySoundByName(this, FString(TEXT("Servo")), 0.1f);
		}
	}

	// Body animation.
	double Swing = 0.0;
	if (bOnGround && !State.Downed && Speed > 0.0f)
	{
		const double Stride = bSprinting ? SprintStrideRate : WalkStrideRate;
		const double WorldSeconds = GetWorld()->GetTimeSeconds();
		Swing = FMath::Min(HorizontalSpeed / Speed, 1.0) * std::sin(Stride * WorldSeconds) * LegSwingDeg;
	}
	Body[LeftLegBlock]->SetRelativeRotation(FRotator(Swing, 0.0, 0.0));
	Body[RightLegBlock]->SetRelativeRotation(FRotator(-Swing, 0.0, 0.0));
	const bool bReducedMotion = GI != nullptr && GI->Preferences.ReducedMotion;
	const float Motion = bReducedMotion ? 0.0f : 1.0f;
	Boom->bEnableCameraLag = !bReducedMotion;
	for (const int32 Block : RecoilBlocks)
	{
		Body[Block]->SetRelativeRotation(FRotator(-RecoilPitchDeg * FireKick * Motion, 0.0, 0.0));
	}
	Body[TorsoBlock]->SetRelativeLocation(
		FVector(0.0, 0.0, (TorsoHeightUnits - TorsoDropUnits * LandingBob * Motion) * H));

	// Dash upkeep.
	if (DashSourceId != 0)
	{
		const float Remaining = GetDashRemaining(*Movement, DashSourceId);
		State.DashTime = FMath::Max(Remaining, 0.0f);
		if (State.Downed)
		{
			Movement->RemoveRootMotionSourceByID(DashSourceId);
			State.DashTime = 0.0f;
			DashSourceId = 0;
		}
		else if (Remaining < 0.0f)
		{
			DashSourceId = 0;
		}
	}

	TickDowned(Dt);

	// Camera.
	Camera->FieldOfView =
		Approach(Camera->FieldOfView, bAiming ? AimFieldOfViewDeg : HipFieldOfViewDeg, CameraFovRate, Dt);
	Boom->TargetArmLength =
		Approach(Boom->TargetArmLength, (bAiming ? AimArmHeightUnits : MinArmHeightUnits) * H, CameraArmRate, Dt);

	TickLock(Dt);

	// Fall tracking.
	const float RootZ = static_cast<float>(GetActorLocation().Z);
	FallStartZ = Movement->IsFalling() ? FMath::Max(FallStartZ, RootZ) : RootZ;

	TickOutOfBounds(GameMode);
}

void AKVPawn::TickOutOfBounds(AKVGameMode& GameMode)
{
	if (GetActorLocation().Z >= OutOfBoundsUnits * Stats.HeightUnit)
	{
		return;
	}
	// The failure only acts during an expedition; in the base (or without an active run) nothing else would
	// catch a mech that jumped the low walls, so it is put back at the base start.
	const UKVGameInstance* GI = GetKVGameInstance();
	const bool bRunActive = GI != nullptr && GI->Profile != nullptr && GI->Profile->Run.Active;
	if (GameMode.bInBase || !bRunActive)
	{
		ReturnToBaseStart();
		return;
	}
	GameMode.FailExpedition(FString(TEXT("Caida fuera del area jugable.")));
}
