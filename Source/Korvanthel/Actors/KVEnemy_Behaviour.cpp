/*
 * Drives an enemy frame by frame, and resolves both its attacks and the hits it takes. Tick runs
 * the timers, picks a target, walks, and starts an attack by storing Aim, Attack and Windup in
 * State; when Windup runs out, ExecuteAttack acts on that aim and starts the cooldown. ApplyDamage
 * and ApplySlow change the same State. Most distances are in height units H, scaled by the game
 * mode's value where they are used. Dealing damage can end the run or remove the enemy, so the
 * attack code tests for both before it goes on.
 */
#include "Korvanthel/Actors/KVEnemy.h"

#include "Core/Color.h"
#include "Core/MathUtility.h"
#include "Core/Rotator.h"
#include "Core/String.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/CollisionQueryParams.h"
#include "Engine/CollisionShape.h"
#include "Engine/DrawDebugHelpers.h"
#include "Engine/HitResult.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVPropState.h"
#include "Korvanthel/Data/KVShotState.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"
#include "Korvanthel/World/KVNavigation.h"
#include "Korvanthel/World/KVSpatial.h"

namespace
{
// One row per kind 0..5: walk speed (H/s), the distance it keeps to its target (H), windup and cooldown (s).
struct FKindRow
{
	float WalkSpeedHeightUnits;
	float KeepToHeightUnits;
	float WindupSeconds;
	float CooldownSeconds;
};
// Tick fires an attack only from a Windup above 0, so a soldier row with a windup of 0 would never
// strike. From one attack to the next a kind 0 enemy needs at least 0.6 + 3.0 = 3.6 s.
constexpr FKindRow KindRows[] = {
	{0.55f, 2.3f, 0.6f, 3.0f},  // Fusilero de rele
	{0.85f, 0.55f, 0.8f, 1.2f}, // Vanguardia de choque
	{0.55f, 2.3f, 1.0f, 2.5f},  // Hostigador de pasarela (then its flank point)
	{0.55f, 0.55f, 1.0f, 2.5f}, // Cerrador de paso
	{0.55f, 2.3f, 1.0f, 2.5f},  // Partidor de corriente
	{0.32f, 3.0f, 0.0f, 2.0f},  // Coloso de la Cuenca: the windup goes by attack
};
constexpr float GuardianWindupSeconds[] = {0.9f, 1.1f, 1.2f}; // heavy shot, slam, debris
constexpr int32 GuardianHeavyShot = 0;
constexpr int32 GuardianSlam = 1;
constexpr int32 GuardianDebris = 2;
constexpr int32 GuardianRoom = 8;
constexpr int32 StationKind = 2;   // "Estacion"
constexpr int32 BarrierKind = 8;   // "Parapeto"
constexpr int32 FirstWaveRoom = 2; // wave objective i lives in room 2 i + 2

constexpr double FallLimitHeightUnits = -2.0;
constexpr double FallRecoveryOffsetHeightUnits = 2.0; // back at (-2 H, 2 H) of its sector
constexpr double FallRecoveryRaiseCm = 8.0;
constexpr double AttackReachHeightUnits = 6.0;
constexpr double FlankSideHeightUnits = 1.6;
constexpr double FlankArrivedHeightUnits = 0.4;
constexpr double TelegraphDropHeightUnits = 0.35;
constexpr int32 TelegraphSegments = 24;
constexpr float TelegraphCircleThickness = 6.0f;
constexpr float TelegraphLineThickness = 4.0f;
const FColor TelegraphCircleColor(255, 95, 30);
const FColor TelegraphLineColor(255, 150, 40);
const FColor HostileColor(243, 156, 18);

constexpr float ExposureAfterGuardianBlowSeconds = 1.2f;
constexpr float ExposureAfterBarrierSeconds = 1.0f;
constexpr float SlowSeconds = 1.0f;
constexpr float SlowImmuneSeconds = 1.5f;
constexpr float GuardianSlowShare = 0.5f;
constexpr float GuardianMaxSlowStrength = 0.1f;
constexpr float SlowByGeometry[] = {0.3f, 0.2f, 0.15f}; // Linea, Abanico, Area
constexpr float CoreHitBonus = 1.25f;
constexpr float HitMarkerSeconds = 0.12f;
constexpr double HitSphereHeightUnits = 0.08;
constexpr int32 HitSphereSegments = 8;
constexpr float HitSphereSeconds = 0.08f;
constexpr double CoreForwardShare = 0.48; // of the scaled half height
constexpr double CoreUpShare = 0.2;
constexpr double CoreHitShare = 0.46;

constexpr float ShotSpreadDeg = 3.0f;
constexpr float RifleShotDamage = 6.0f;
constexpr float RifleShotSpeed = 5.0f;
constexpr double LungeMaxHeightUnits = 1.4;
constexpr float LungeDamage = 18.0f;
constexpr float LungeReachFactor = 0.7f;
constexpr float BombDamage = 10.0f;
constexpr double BombRadiusHeightUnits = 0.5;
constexpr float BlowDamage = 12.0f;
constexpr float BlowReachFactor = 0.8f;
constexpr float PushShotDamage = 12.0f;
constexpr float PushShotSpeed = 3.5f;
constexpr double PushReachHeightUnits = 0.5;
constexpr double PushSpeedHeightUnits = 0.3; // divided by the mech's Estabilidad
// A valid build may carry an Estabilidad near 0; below 0.15 the push would exceed 2 H/s and throw the mech off
// the map, so it counts as 0.15.
constexpr float MinPushStability = 0.15f;
constexpr float HeavyShotDamage = 18.0f;
constexpr float HeavyShotSpeed = 5.0f;
constexpr float SlamDamage = 24.0f;
constexpr double SlamRadiusHeightUnits = 0.9;
constexpr int32 SlamSegments = 20;
constexpr float SlamThickness = 9.0f;
constexpr float SlamSeconds = 0.35f;
constexpr float DebrisDamage = 15.0f;
constexpr double DebrisRadiusHeightUnits = 0.65;
constexpr double StationReachHeightUnits = 0.5;
constexpr float StationReachFactor = 1.0f;
constexpr float StationDamageLunge = 18.0f;
constexpr float StationDamageOther = 12.0f;

constexpr double BarrierForwardHeightUnits = 0.5;
// Equals the z of the half extent below: PlaceBarrier raises the centre by this value and tests
// the box with that one, so they change together.
constexpr double BarrierHalfHeightUnits = 0.325;
constexpr double BarrierRaiseCm = 2.0;
const FVector BarrierHalfExtentHeightUnits(0.07, 0.5, 0.325);
constexpr float BarrierHealth = 50.0f;
constexpr float BarrierLifetimeSeconds = 6.0f;

constexpr double BombStartShare = 0.6; // of the scaled half height above the enemy's centre
constexpr double BombRangeHeightUnits = 20.0;
constexpr double BombSpeedHeightUnits = 3.5; // horizontal
// The lower bound also keeps LaunchArcBomb from dividing by 0 when the target is straight above or
// below the start.
constexpr double BombMinFlightSeconds = 0.45;
constexpr double BombMaxFlightSeconds = 1.25;
constexpr double BombGravityHeightUnits = 4.0;

const FKindRow& RowOf(int32 Kind)
{
	return KindRows[FMath::Clamp(Kind, 0, EKVEnemyKind::Num - 1)];
}

AKVGameMode* FindGameMode(const AActor& Actor)
{
	UWorld* World = Actor.GetWorld();
	return World != nullptr ? World->GetAuthGameMode<AKVGameMode>() : nullptr;
}

FKVRun* FindRun(const AKVGameMode& Mode)
{
	return Mode.GI != nullptr && Mode.GI->Profile != nullptr ? &Mode.GI->Profile->Run : nullptr;
}

float ScaledHalfHeight(const ACharacter& Character)
{
	const UCapsuleComponent* Capsule = Character.GetCapsuleComponent();
	return Capsule != nullptr ? Capsule->GetScaledCapsuleHalfHeight() : 0.0f;
}

float ScaledRadius(const ACharacter& Character)
{
	const UCapsuleComponent* Capsule = Character.GetCapsuleComponent();
	return Capsule != nullptr ? Capsule->GetScaledCapsuleRadius() : 0.0f;
}

// The direction from the mech toward the enemy, for the mech's frontal guard.
FVector TowardEnemy(const AKVPawn& Mech, const AKVEnemy& Enemy)
{
	return (Enemy.GetActorLocation() - Mech.GetActorLocation()).GetSafeNormal();
}
} // namespace

void AKVEnemy::Tick(float DeltaSeconds)
{
	ACharacter::Tick(DeltaSeconds);
	AKVGameMode* Mode = FindGameMode(*this);
	// The enemy's own timers stand still until a state, a game mode and a mech exist, and while it
	// is dead.
	if (!bStateReady || Mode == nullptr || !IsValid(Mode->Robot) || State.Dead)
	{
		return;
	}
	AKVPawn* Mech = Mode->Robot;
	const double H = Mode->GetHeightUnit();
	const FKVRun* Run = FindRun(*Mode);
	UCharacterMovementComponent* Movement = GetCharacterMovement();

	if (GetActorLocation().Z < FallLimitHeightUnits * H)
	{
		if (Run == nullptr || !Run->Chunks.IsValidIndex(State.Room))
		{
			// A room the run does not hold has no floor to return to: the enemy stays where it is, still.
			SetMovementEnabled(false);
			return;
		}
		const FVector Back = Mode->GetSectorPoint(State.Room,
			FVector(-FallRecoveryOffsetHeightUnits * H, FallRecoveryOffsetHeightUnits * H, 0.0));
		// The actor location is the capsule's centre, so adding the half height puts its bottom 8
		// cm above the sector point.
		SetActorLocation(Back + FVector(0.0, 0.0, ScaledHalfHeight(*this) + FallRecoveryRaiseCm));
		if (Movement != nullptr)
		{
			Movement->StopMovementImmediately();
		}
	}

	State.Exposure = FMath::Max(State.Exposure - DeltaSeconds, 0.0f);
	if (Core != nullptr)
	{
		Core->SetVisibility(State.Kind == EKVEnemyKind::Guardian && State.Exposure > 0.0f);
	}

	if (State.Slow > 0.0f)
	{
		// Immunity starts when the slow runs out and counts down only while no slow runs: 1 s of
		// slow plus 1.5 s of immunity puts at least 2.5 s between the starts of two slows.
		State.Slow = FMath::Max(State.Slow - DeltaSeconds, 0.0f);
		if (State.Slow <= 0.0f)
		{
			State.SlowImmune = SlowImmuneSeconds;
		}
	}
	else
	{
		State.SlowImmune = FMath::Max(State.SlowImmune - DeltaSeconds, 0.0f);
	}

	const bool bActive = Mode->IsEnemyActive(this);
	ApplyActivity(bActive);
	if (!bActive)
	{
		// An attack in preparation is dropped, not paused, so a reactivated enemy has to start a
		// new windup. Cooldown keeps its value, because this branch returns before its countdown.
		State.Windup = 0.0f;
		if (Movement != nullptr)
		{
			Movement->StopMovementImmediately();
		}
		return;
	}
	// With Lab set, trial scenes 0 and 1 keep the enemy shown and solid but standing still:
	// neither the walk nor a windup is reached.
	if (Run != nullptr && Run->Lab && (Run->TrialScene == 0 || Run->TrialScene == 1))
	{
		if (Movement != nullptr)
		{
			Movement->StopMovementImmediately();
		}
		return;
	}

	const AActor* Target = Mech;
	FVector TargetPoint = Mech->GetActorLocation();
	if (State.Wave >= 0 && Run != nullptr)
	{
		// Two rooms share an objective: 4 and 5 both give 1. Room 1 would give -1 / 2 = 0 by
		// truncation, a valid index, so the room itself is tested too.
		const int32 Objective = (State.Room - FirstWaveRoom) / 2;
		if (State.Room >= FirstWaveRoom && Run->Objectives.IsValidIndex(Objective)
			&& Run->Objectives[Objective].Family == EKVObjectiveFamily::Defense)
		{
			// The first active station of the objective becomes the target; with none, the enemy
			// goes for the mech.
			for (const AKVProp* Prop : Mode->Props)
			{
				if (IsValid(Prop) && Prop->State.Kind == StationKind && Prop->State.Objective == Objective
					&& Prop->State.Active)
				{
					Target = Prop;
					TargetPoint = Prop->GetActorLocation();
					break;
				}
			}
		}
	}

	if (State.Kind == EKVEnemyKind::Guardian)
	{
		if (State.Phase == 0 && State.Health <= 0.5f * GetEnemyMaxHealth(State.Kind))
		{
			State.Phase = 1;
			Mode->SetStatusMessage(TEXT("Guardian: segunda fase. Los ataques siguen siendo telegrafiados."), 4.0f);
		}
		// Once per frame: the summon does nothing while an escort lives, so a loop here would never end.
		if (State.Phase >= State.AddsUsed)
		{
			Mode->SummonGuardianEscort(this);
		}
	}

	// While Windup runs the enemy stands still and keeps its facing and its aim, and the attack
	// fires in the frame that brings it to 0. The cooldown does not run meanwhile.
	if (State.Windup > 0.0f)
	{
		State.Windup = FMath::Max(State.Windup - DeltaSeconds, 0.0f);
		if (Movement != nullptr)
		{
			Movement->StopMovementImmediately();
		}
		DrawTelegraph();
		if (State.Windup <= 0.0f)
		{
			ExecuteAttack();
		}
		return;
	}

	State.Cooldown = FMath::Max(State.Cooldown - DeltaSeconds, 0.0f);
	const FVector Location = GetActorLocation();
	SetActorRotation(FRotator(0.0, (TargetPoint - Location).Rotation().Yaw, 0.0));

	const FKindRow& Row = RowOf(State.Kind);
	if (Movement != nullptr)
	{
		const float SlowFactor = State.Slow > 0.0f ? 1.0f - State.SlowStrength : 1.0f;
		Movement->MaxWalkSpeed = static_cast<float>(Row.WalkSpeedHeightUnits * H * SlowFactor);
	}
	const bool bFlanker = State.Kind == EKVEnemyKind::CatwalkHarrier;
	const FVector Goal = bFlanker ? GetFlankPoint(TargetPoint, Target) : TargetPoint;
	const double Distance = FVector::Dist2D(Location, TargetPoint);
	// The flanker goes on walking inside its keeping distance until it is within 0.4 H of its
	// flank point; the other kinds stop at the keeping distance.
	const bool bWalk = Distance > Row.KeepToHeightUnits * H
		|| (bFlanker && FVector::Dist2D(Location, Goal) > FlankArrivedHeightUnits * H);
	if (bWalk)
	{
		AddMovementInput(ComputeNavigationDirection(this, Goal, DeltaSeconds), 1.0f);
	}

	// The distance is measured to the target, which may be a station, yet a downed mech holds back
	// the attack in either case. With two enemies already winding up, a third does not start.
	if (State.Cooldown > 0.0f || Distance > AttackReachHeightUnits * H || Mode->CountWindingUpEnemies() > 1
		|| Mech->State.Downed)
	{
		return;
	}
	FCollisionQueryParams Params;
	Params.AddIgnoredActor(this);
	FHitResult Hit;
	// Anything else on the way blocks the attack, other enemies included, since their capsules
	// block this channel. A trace that hits nothing counts as a clear line.
	if (GetWorld()->LineTraceSingleByChannel(Hit, Location, TargetPoint, ECC_Visibility, Params)
		&& Hit.GetActor() != Target)
	{
		return;
	}
	// Stored once: the telegraph and the attack are both aimed at this point, not at where the
	// target is by then.
	State.Aim = TargetPoint;
	if (State.Kind == EKVEnemyKind::Guardian)
	{
		State.Attack = NextBossAttack();
		State.Windup = GuardianWindupSeconds[FMath::Clamp(State.Attack, 0, 2)];
	}
	else
	{
		State.Attack = 0;
		State.Windup = Row.WindupSeconds;
	}
}

void AKVEnemy::ExecuteAttack()
{
	AKVGameMode* Mode = FindGameMode(*this);
	if (Mode == nullptr || !IsValid(Mode->Robot))
	{
		return;
	}
	AKVPawn* Mech = Mode->Robot;
	const double H = Mode->GetHeightUnit();
	const float HeightUnit = static_cast<float>(H);
	const int32 Kind = State.Kind;
	State.Cooldown = RowOf(Kind).CooldownSeconds;
	const bool bGuardianBlow =
		Kind == EKVEnemyKind::Guardian && (State.Attack == GuardianSlam || State.Attack == GuardianDebris);
	State.Exposure = bGuardianBlow ? ExposureAfterGuardianBlowSeconds
								   : (Kind == EKVEnemyKind::PassCloser ? ExposureAfterBarrierSeconds : 0.0f);
	const FVector Location = GetActorLocation();
	const FVector Direction = (State.Aim - Location).GetSafeNormal();
	// An attack that ends the run (the base is rebuilt) or removes the enemy must not go on acting on the world.
	const auto IsStillRunning = [this, Mode]() { return IsValid(this) && Mode->IsInExpedition(); };

	switch (Kind)
	{
		case EKVEnemyKind::RelayRifleman:
			for (const float Angle : {-ShotSpreadDeg, 0.0f, ShotSpreadDeg})
			{
				Mode->FireEnemyShot(this, FRotator(0.0, Angle, 0.0).RotateVector(Direction), RifleShotDamage,
					RifleShotSpeed);
			}
			break;
		case EKVEnemyKind::ShockVanguard:
		{
			const FVector Horizontal = (State.Aim - Location).GetHorizontal();
			const double Length = FMath::Min(Horizontal.Size(), LungeMaxHeightUnits * H);
			// Swept, so a blocker on the way stops the lunge. Reach is then measured from where
			// the enemy ended up to where the mech is now.
			SetActorLocation(Location + Horizontal.GetSafeNormal() * Length, true);
			if (IsReachableSameFloor(this, Mech->GetActorLocation(), HeightUnit, LungeReachFactor, Mech))
			{
				Mech->ReceiveDamage(LungeDamage, GetEnemyElement(Kind), TowardEnemy(*Mech, *this));
			}
			break;
		}
		case EKVEnemyKind::CatwalkHarrier:
			LaunchArcBomb(State.Aim, BombDamage, static_cast<float>(BombRadiusHeightUnits * H));
			break;
		case EKVEnemyKind::PassCloser:
			if (IsReachableSameFloor(this, Mech->GetActorLocation(), HeightUnit, BlowReachFactor, Mech))
			{
				Mech->ReceiveDamage(BlowDamage, EKVElement::Earth, TowardEnemy(*Mech, *this));
			}
			if (!IsStillRunning())
			{
				return;
			}
			PlaceBarrier(*Mode);
			break;
		case EKVEnemyKind::CurrentSplitter:
			Mode->FireEnemyShot(this, Direction, PushShotDamage, PushShotSpeed);
			// A mech still near the stored aim is pushed at once, without waiting for the shot to
			// arrive.
			if (IsWithinRangeAndVisible(this, State.Aim, Mech, static_cast<float>(PushReachHeightUnits * H)))
			{
				// At a stability of 0.5 the push is 0.3 / 0.5 = 0.6 H/s.
				const float Stability = FMath::Max(Mech->Stats.Stats[EKVMechStat::Stability], MinPushStability);
				const double Speed = PushSpeedHeightUnits * H / Stability;
				// The flattened push replaces the mech's horizontal velocity and leaves its
				// vertical one.
				Mech->LaunchCharacter(Direction.GetSafeNormal2D() * Speed, true, false);
			}
			break;
		case EKVEnemyKind::Guardian:
			if (State.Attack == GuardianHeavyShot)
			{
				Mode->FireEnemyShot(this, Direction, HeavyShotDamage, HeavyShotSpeed);
				State.Exposure = 0.0f;
			}
			else if (State.Attack == GuardianSlam)
			{
				const float Radius = static_cast<float>(SlamRadiusHeightUnits * H);
				// Measured around the stored aim, not around the guardian, so a mech that left the
				// circle during the 1.1 s windup is missed.
				if (IsWithinRangeAndVisible(this, State.Aim, Mech, Radius))
				{
					Mech->ReceiveDamage(SlamDamage, EKVElement::Earth, FVector::ZeroVector);
				}
				if (IsValid(this))
				{
					DrawDebugSphere(GetWorld(), State.Aim, Radius, SlamSegments, HostileColor, false, SlamSeconds, 0,
						SlamThickness);
				}
			}
			else
			{
				LaunchArcBomb(State.Aim, DebrisDamage, static_cast<float>(DebrisRadiusHeightUnits * H));
			}
			break;
		default:
			break;
	}

	// These three kinds strike stations directly, and only after their attack on the mech, which
	// may already have ended the run.
	if ((Kind == EKVEnemyKind::ShockVanguard || Kind == EKVEnemyKind::PassCloser
			|| Kind == EKVEnemyKind::CurrentSplitter)
		&& IsStillRunning())
	{
		StrikeStations(*Mode);
	}
}

void AKVEnemy::StrikeStations(AKVGameMode& Mode) const
{
	const float HeightUnit = Mode.GetHeightUnit();
	const float Damage = State.Kind == EKVEnemyKind::ShockVanguard ? StationDamageLunge : StationDamageOther;
	// Kind 4 strikes around its aim from a distance, so the same-floor reach from its own place
	// applies only to the other two kinds.
	const bool bSameFloor = State.Kind != EKVEnemyKind::CurrentSplitter;
	// A copy, because damaging a station may change the mode's list during the walk; the validity
	// tests on each round cover props removed meanwhile.
	const TArray<AKVProp*> Props = Mode.Props;
	for (AKVProp* Prop : Props)
	{
		if (!IsValid(this) || !Mode.IsInExpedition())
		{
			return;
		}
		if (!IsValid(Prop) || Prop->State.Kind != StationKind || !Prop->State.Active || Prop->State.Used)
		{
			continue;
		}
		if (!IsWithinRangeAndVisible(this, State.Aim, Prop, static_cast<float>(StationReachHeightUnits * HeightUnit)))
		{
			continue;
		}
		if (bSameFloor && !IsReachableSameFloor(this, Prop->GetActorLocation(), HeightUnit, StationReachFactor, Prop))
		{
			continue;
		}
		Prop->ReceiveDamage(Damage);
	}
}

void AKVEnemy::PlaceBarrier(AKVGameMode& Mode)
{
	FKVRun* Run = FindRun(Mode);
	UWorld* World = GetWorld();
	if (Run == nullptr || World == nullptr)
	{
		return;
	}
	const double H = Mode.GetHeightUnit();
	const FRotator Rotation = GetActorRotation();
	FVector Place = GetActorLocation() + GetActorForwardVector() * (BarrierForwardHeightUnits * H);
	// The enemy's feet plus the box's half height plus 2 cm. With H = 350 and a capsule half
	// height of 100, that is -100 + 113.75 + 2 = 15.75 cm above the enemy's centre.
	Place.Z = GetActorLocation().Z - ScaledHalfHeight(*this) + BarrierHalfHeightUnits * H + BarrierRaiseCm;
	const FCollisionShape Box = FCollisionShape::MakeBox(BarrierHalfExtentHeightUnits * H);
	// The near face lies 0.43 H ahead and the capsule of this kind ends near 0.13 H, so the test
	// does not find the enemy itself. A blocker there means no barrier from this attack.
	if (World->OverlapBlockingTestByChannel(Place, Rotation.Quaternion(), ECC_Pawn, Box))
	{
		return;
	}
	FKVPropState Barrier;
	Barrier.Kind = BarrierKind;
	Barrier.Rotation = Rotation;
	Barrier.Objective = -1;
	Barrier.Index = 0;
	Barrier.Health = BarrierHealth;
	Barrier.Progress = BarrierLifetimeSeconds;
	Barrier.Used = false;
	Barrier.Active = true;
	Barrier.Location = Place;
	// Taken from the run's counter only after the spot proved free, so a blocked attempt uses no
	// id.
	Barrier.Id = Run->NextId++;
	Mode.SpawnProp(Barrier);
}

void AKVEnemy::LaunchArcBomb(const FVector& Target, float Damage, float Radius)
{
	AKVGameMode* Mode = FindGameMode(*this);
	FKVRun* Run = Mode != nullptr ? FindRun(*Mode) : nullptr;
	if (Mode == nullptr || !IsValid(Mode->Robot) || Run == nullptr || Target.ContainsNaN())
	{
		return;
	}
	const double H = Mode->GetHeightUnit();
	const FVector Start = GetActorLocation() + FVector(0.0, 0.0, BombStartShare * ScaledHalfHeight(*this));
	// The time to cover the distance at 3.5 H/s: 3.5 H takes 1 s. Below about 1.58 H it stays 0.45
	// s and beyond 4.375 H it stays 1.25 s, so far bombs fly faster: 6 H needs 4.8 H/s.
	const double Flight = FMath::Clamp(FVector::Dist2D(Start, Target) / (BombSpeedHeightUnits * H),
		BombMinFlightSeconds, BombMaxFlightSeconds);
	const double HalfGravity = 0.5 * BombGravityHeightUnits * H;
	FKVShotState Bomb;
	Bomb.Id = Run->NextId++;
	Bomb.OwnerId = State.Id;
	Bomb.Hostile = true;
	Bomb.HostileArea = true;
	Bomb.Geometry = 0;
	Bomb.Behavior = 0;
	Bomb.Element = GetEnemyElement(State.Kind);
	Bomb.Damage = Damage;
	Bomb.Radius = Radius;
	Bomb.BlastTarget = Target;
	Bomb.Remaining = static_cast<float>(BombRangeHeightUnits * H);
	Bomb.Location = Start;
	Bomb.FlightRemaining = static_cast<float>(Flight);
	Bomb.Acceleration = FVector(0.0, 0.0, -BombGravityHeightUnits * H);
	// The vertical speed cancels the fall over the flight. At equal heights and 1 s of flight it
	// is 0.5 x 4 H = 2 H/s upward, and 2 x 1 - 0.5 x 4 x 1 = 0 brings the bomb back to the
	// target's height as its time ends.
	Bomb.Velocity = FVector((Target.X - Start.X) / Flight, (Target.Y - Start.Y) / Flight,
		(Target.Z - Start.Z + HalfGravity * Flight * Flight) / Flight);
	Mode->SpawnProjectile(Bomb);
}

bool AKVEnemy::ApplyDamage(float Amount, int32 Element, int32 Behavior, bool bMelee, const FVector* HitPoint)
{
	AKVGameMode* Mode = FindGameMode(*this);
	// IsHidden also shuts out inactive enemies, which ApplyActivity hides.
	if (State.Dead || IsHidden() || Mode == nullptr || !IsValid(Mode->Robot) || !FMath::IsFinite(Amount))
	{
		return false;
	}
	AKVPawn* Mech = Mode->Robot;
	float Damage = ElementMultiplier(Element, GetEnemyElement(State.Kind)) * Amount;
	if (HitPoint != nullptr && IsCoreHit(*HitPoint))
	{
		Damage *= CoreHitBonus;
	}
	State.Health = FMath::Max(State.Health - Damage, 0.0f);
	if (!bMelee && Damage > 0.0f)
	{
		Mech->HitMarkerSeconds = HitMarkerSeconds;
		DrawDebugSphere(GetWorld(), GetActorLocation(), HitSphereHeightUnits * Mode->GetHeightUnit(), HitSphereSegments,
			FColor::White, false, HitSphereSeconds);
	}
	if (Behavior == EKVWeaponBehavior::Brake)
	{
		ApplySlow(SlowByGeometry[FMath::Clamp(Mech->Stats.Geometry, 0, EKVWeaponGeometry::Num - 1)]);
	}
	if (State.Health > 0.0f)
	{
		return false;
	}
	// State, movement and collision are settled before OnEnemyKilled, so its handler sees a dead
	// enemy, and the Dead test above keeps a later hit from reporting the kill twice.
	State.Dead = true;
	State.Windup = 0.0f;
	SetMovementEnabled(false);
	SetActorEnableCollision(false);
	SetActorHiddenInGame(true);
	// Matches the hidden state just set; left at 1, a later ApplyActivity(true) would take the
	// enemy as shown and do nothing.
	ShownActivity = 0;
	Mode->OnEnemyKilled(this, bMelee);
	return true;
}

void AKVEnemy::ApplySlow(float Strength)
{
	if (State.Slow > 0.0f || State.SlowImmune > 0.0f || !FMath::IsFinite(Strength))
	{
		return;
	}
	State.Slow = SlowSeconds;
	// For the guardian 0.3 becomes 0.15 and is cut to 0.1, while 0.15 becomes 0.075.
	State.SlowStrength = State.Kind == EKVEnemyKind::Guardian
		? FMath::Min(Strength * GuardianSlowShare, GuardianMaxSlowStrength)
		: Strength;
}

FVector AKVEnemy::GetEdgePointTowards(const FVector& Point) const
{
	const FVector Location = GetActorLocation();
	FVector Toward = (Point - Location).GetSafeNormal2D();
	// A point straight above or below has no horizontal direction, so the enemy's facing is used.
	if (Toward.IsZero())
	{
		Toward = GetActorForwardVector().GetSafeNormal2D();
	}
	return Location + Toward * ScaledRadius(*this);
}

FVector AKVEnemy::GetCoreLocation() const
{
	const double HalfHeight = ScaledHalfHeight(*this);
	// Rotated with the actor, so the point stays at the centre of the Core mesh, which CoreBlock
	// places at (0.24, 0, 0.1) B.
	return GetActorLocation()
		+ GetActorQuat().RotateVector(FVector(CoreForwardShare * HalfHeight, 0.0, CoreUpShare * HalfHeight));
}

bool AKVEnemy::IsCoreHit(const FVector& Point) const
{
	if (State.Kind != EKVEnemyKind::Guardian || !(State.Exposure > 0.0f) || Point.ContainsNaN())
	{
		return false;
	}
	// With a half height of 0.5 B the hit radius is 0.23 B, a little wider than the mesh's radius
	// of 0.18 B.
	return FVector::Dist(Point, GetCoreLocation()) <= CoreHitShare * ScaledHalfHeight(*this);
}

FVector AKVEnemy::GetFlankPoint(const FVector& Point, const AActor* Reference) const
{
	const AKVGameMode* Mode = FindGameMode(*this);
	if (Mode == nullptr || !IsValid(Mode->Robot))
	{
		return Point;
	}
	const AActor* Facing = Reference != nullptr ? Reference : Mode->Robot;
	const FVector Forward = Facing->GetActorForwardVector().GetSafeNormal2D();
	// A quarter turn of the facing: forward (1, 0) gives left (0, -1). Odd and even ids take
	// opposite sides, which splits a group around the target.
	const FVector Left = FVector(Forward.Y, -Forward.X, 0.0) * (FlankSideHeightUnits * Mode->GetHeightUnit());
	return (State.Id & 1) != 0 ? Point + Left : Point - Left;
}

int32 AKVEnemy::NextBossAttack() const
{
	// The cycle is 0, 1, 0 before the second phase and 0, 1, 2, 0 in it, so debris comes only once
	// Phase is 1.
	return State.Phase == 1 ? (State.Attack + 1) % 3 : (State.Attack + 1) % 2;
}

float AKVEnemy::GetAttackRange() const
{
	const AKVGameMode* Mode = FindGameMode(*this);
	const float H = Mode != nullptr ? Mode->GetHeightUnit() : AKVGameMode::DefaultHeightUnit;
	switch (State.Kind)
	{
		case EKVEnemyKind::CatwalkHarrier:
		case EKVEnemyKind::CurrentSplitter:
			// Kind 4 shares the bomb's radius here, but its push uses PushReachHeightUnits, also
			// 0.5; the circle shows the push's reach only while the two are equal.
			return static_cast<float>(BombRadiusHeightUnits * H);
		case EKVEnemyKind::Guardian:
			if (State.Attack == GuardianSlam)
			{
				return static_cast<float>(SlamRadiusHeightUnits * H);
			}
			return State.Attack == GuardianDebris ? static_cast<float>(DebrisRadiusHeightUnits * H) : 0.0f;
		default:
			return 0.0f;
	}
}

void AKVEnemy::ApplyActivity(bool bActive)
{
	const int8 Wanted = bActive ? 1 : 0;
	// The starting -1 matches neither value, so the first call applies the activity whatever it
	// is; later calls act only on a change.
	if (ShownActivity == Wanted)
	{
		return;
	}
	ShownActivity = Wanted;
	SetActorHiddenInGame(!bActive);
	SetActorEnableCollision(bActive);
	SetMovementEnabled(bActive);
}

void AKVEnemy::SetMovementEnabled(bool bEnabled)
{
	UCharacterMovementComponent* Movement = GetCharacterMovement();
	if (Movement == nullptr)
	{
		return;
	}
	if (bEnabled)
	{
		Movement->Activate();
		Movement->SetComponentTickEnabled(true);
		return;
	}
	Movement->StopMovementImmediately();
	Movement->Deactivate();
	Movement->SetComponentTickEnabled(false);
}

void AKVEnemy::DrawTelegraph() const
{
	UWorld* World = GetWorld();
	const float Range = GetAttackRange();
	const AKVGameMode* Mode = FindGameMode(*this);
	if (World == nullptr || Mode == nullptr)
	{
		return;
	}
	if (Range > 0.0f)
	{
		const FVector Center = State.Aim - FVector(0.0, 0.0, TelegraphDropHeightUnits * Mode->GetHeightUnit());
		// Not persistent and without a duration, so it lasts one frame; Tick draws it anew in each
		// frame of the windup.
		DrawDebugCircle(World, Center, Range, TelegraphSegments, TelegraphCircleColor, false, -1.0f, 0,
			TelegraphCircleThickness);
	}
	DrawDebugLine(World, GetActorLocation(), State.Aim, TelegraphLineColor, false, -1.0f, 0, TelegraphLineThickness);
}
