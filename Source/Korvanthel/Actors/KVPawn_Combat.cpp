// The mech's combat: the hand weapon with its heat, lock-on and target cycling with aim assist, the melee
// finisher, the frontal guard, the pulse radar, the damage the mech takes, being downed and the self-revive.

#include "Korvanthel/Actors/KVPawn.h"

#include "Core/Color.h"
#include "Core/MathUtility.h"
#include "Core/Rotator.h"
#include "Engine/CameraComponent.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/CollisionQueryParams.h"
#include "Engine/Controller.h"
#include "Engine/DrawDebugHelpers.h"
#include "Engine/HitResult.h"
#include "Engine/World.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVSounds.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVShotState.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// A ShotWait this small counts as elapsed, so float rounding cannot delay a shot by a whole frame.
constexpr float ShotWaitReadySeconds = 1e-8f;
constexpr float FrameReadyToleranceSeconds = 1e-8f;
constexpr float AimTraceUnits = 30.0f;     // x H
constexpr float MuzzleForwardUnits = 0.7f; // x W
constexpr float MuzzleDropUnits = 0.07f;   // x H
constexpr double MuzzleBackoffCm = 1.0;
// Below this distance the aim point sits on the muzzle and gives no usable direction.
constexpr double MinAimDistanceCm = 1e-4;
constexpr int32 FanShots = 3;
// Degrees between neighbouring fan shots, which leave at -9, 0 and +9 about the vertical axis.
constexpr double FanStepDeg = 9.0;
constexpr float AreaRadiusUnits = 0.6f; // x H

// Cosine of the widest pick angle: 0.7 is about 45.6 degrees off the camera's forward axis.
constexpr float LockDotMin = 0.7f;
constexpr float AimAssistSpeed = 7.0f;
// A bit mask tested against Run.Hazards, not an index.
constexpr int32 HazardInterference = 4;
// The largest change interference makes, at zero protection: lock range x 0.8 and acquisition time
// x 1.2.
constexpr float InterferenceShare = 0.2f;
constexpr int32 InterferenceProtection = 2;

// Added to the enemy's radius, so reach is measured to its side and large enemies are not harder
// to strike.
constexpr float MeleeReachUnits = 0.6f;  // x H beyond the enemy's capsule radius
constexpr float MeleeHeightUnits = 0.7f; // x H
constexpr float MeleeFacingDotMin = 0.707f;
constexpr float MeleeHealShare = 0.1f;
const FColor MeleeCircleColor(255, 255, 0);
constexpr float MeleeCircleDropUnits = 0.2f;
constexpr float MeleeCircleRadiusUnits = 0.6f;
constexpr int32 MeleeCircleSegments = 28;
constexpr float MeleeCircleThicknessUnits = 0.018f;
constexpr float MeleeCircleSeconds = 0.22f;

constexpr float GuardSeconds = 3.0f;
constexpr float GuardCooldownSeconds = 20.0f;
constexpr float RadarSeconds = 4.0f;
constexpr float RadarCooldownSeconds = 20.0f;
constexpr float RadarRangeUnits = 5.0f;
const FColor GuardChevronColor(0, 255, 255);
constexpr float GuardChevronThickness = 8.0f;
constexpr double GuardTipWidths = 1.4;
constexpr double GuardWingDeg = 60.0;

constexpr float StatusSeconds = 4.0f;
constexpr float DownedStatusSeconds = 30.0f;
constexpr float ReviveHealthShare = 0.3f;
constexpr float ReviveProtectionSeconds = 2.0f;

// A line on the visibility channel ignoring the mech; true when it is blocked, with the hit.
bool TraceVisibility(const AKVPawn& Mech, const FVector& Start, const FVector& End, FHitResult& OutHit)
{
	const UWorld* World = Mech.GetWorld();
	if (World == nullptr)
	{
		// Without a world nothing counts as blocked, which makes SeesFirst answer false.
		return false;
	}
	FCollisionQueryParams Params;
	// The lines start at or near the mech, whose own body would otherwise be the first hit.
	Params.AddIgnoredActor(&Mech);
	return World->LineTraceSingleByChannel(OutHit, Start, End, ECC_Visibility, Params);
}

// Whether the first thing a visibility line from Start to the enemy meets is that enemy.
bool SeesFirst(const AKVPawn& Mech, const FVector& Start, const AKVEnemy& Enemy)
{
	FHitResult Hit;
	// The line ends at the enemy's location, so cover over that one point hides it even if other
	// parts show. A line that meets nothing also counts as not seen.
	return TraceVisibility(Mech, Start, Enemy.GetActorLocation(), Hit) && Hit.GetActor() == &Enemy;
}

bool IsLiveEnemy(const AKVEnemy* Enemy)
{
	// Validity is tested first, so a null pointer never reaches the member reads.
	return IsValid(Enemy) && !Enemy->IsActorBeingDestroyed() && !Enemy->State.Dead;
}

FVector TurnAboutVertical(const FVector& Vector, double Degrees)
{
	// A pure yaw: the vector keeps its vertical part, so a fan aimed up or down keeps its slope.
	return FRotator(0.0, Degrees, 0.0).RotateVector(Vector);
}
} // namespace

// ---- The weapon ----------------------------------------------------------------------------------------------

void AKVPawn::TickCooling(float Seconds)
{
	// Kept before CoolWait is reduced, because only the time beyond the old wait cools. With
	// CoolWait 0.1, a step of 0.3 s cools for 0.2 s. This makes one long step equal to several
	// short ones, which TickWeapon relies on when it splits a frame around a shot.
	const float OldCoolWait = State.CoolWait;
	State.ShotWait = FMath::Max(State.ShotWait - Seconds, 0.0f);
	State.CoolWait = FMath::Max(State.CoolWait - Seconds, 0.0f);
	State.Heat =
		FMath::Max(State.Heat - FMath::Max(Seconds - OldCoolWait, 0.0f) * Stats.Stats[EKVMechStat::Dissipation], 0.0f);
}

void AKVPawn::TickWeapon(float DeltaSeconds)
{
	const float Capacity = Stats.Stats[EKVMechStat::HeatCapacity];
	const float Dissipation = Stats.Stats[EKVMechStat::Dissipation];
	const float ReleaseHeat = OverheatReleaseShare * Capacity;
	// Releasing the overheat directly after cooling lets a shot at that same moment pass
	// FireShot's Overheated test.
	const auto CoolAndRelease = [this, ReleaseHeat](float Seconds)
	{
		TickCooling(Seconds);
		// Cooling for exactly the computed time can leave Heat a rounding error above the release
		// level. Without the tolerance the flag would stay set and FireShot would refuse the shot
		// that was due.
		if (State.Overheated && State.Heat <= ReleaseHeat + HeatTolerance)
		{
			State.Overheated = false;
		}
	};
	const bool bMayFire = bFireHeld && !State.Downed && State.Protection <= 0.0f;
	const float Interval = WeaponInterval(Stats.Geometry, Stats.Revision);

	// A frame at least one interval long cools for all of it and fires at most once, so a hitch banks no burst.
	if (DeltaSeconds >= Interval)
	{
		// Cooling comes first, so the shot leaves at the end of the frame and ShotWait restarts
		// from a full interval. With an interval of 0.2 s, a 0.5 s frame gives one shot and the
		// surplus time is dropped.
		CoolAndRelease(DeltaSeconds);
		if (bMayFire && State.ShotWait <= ShotWaitReadySeconds && !State.Overheated)
		{
			FireShot();
		}
		return;
	}

	// Otherwise the shot leaves at the moment within the frame at which the weapon became ready.
	float ReadyIn = State.ShotWait;
	// ShotWait alone does not decide readiness while overheated: the heat must also fall to the
	// release level.
	if (State.Overheated && State.Heat > ReleaseHeat)
	{
		// Example: heat 100, release level 30 and dissipation 35 need 2 s of cooling; a CoolWait
		// of 0.5 s has to pass first, so the weapon is ready in 2.5 s. Zero dissipation gives
		// infinity, so this moment never comes.
		const float CoolingSeconds =
			Dissipation > 0.0f ? (State.Heat - ReleaseHeat) / Dissipation : std::numeric_limits<float>::infinity();
		ReadyIn = FMath::Max(State.ShotWait, CoolingSeconds + State.CoolWait);
	}
	// A shot due a rounding error after the frame's end still belongs to this frame.
	if (!bMayFire || ReadyIn > DeltaSeconds + FrameReadyToleranceSeconds)
	{
		CoolAndRelease(DeltaSeconds);
		return;
	}
	// Clamped to the frame, since the tolerance above admits a slightly later moment and the
	// remainder passed to the last cooling step must not be negative.
	const float BeforeShot = FMath::Max(FMath::Min(ReadyIn, DeltaSeconds), 0.0f);
	CoolAndRelease(BeforeShot);
	FireShot();
	// The rest of the frame counts towards the next shot. With ShotWait 0.004 in a 0.016 s frame,
	// the shot leaves after 0.004 s and the new wait is already 0.012 s shorter. As the frame is
	// shorter than the interval, no second shot can fall due in it.
	CoolAndRelease(DeltaSeconds - BeforeShot);
}

void AKVPawn::FireShot()
{
	AKVGameMode* GameMode = GetKVGameMode();
	// ShotWait is not tested here: the caller must have established that the weapon is ready. A
	// refused shot changes no heat, wait or counter.
	if (GameMode == nullptr || State.Downed || State.Protection > 0.0f || State.Overheated || !Stats.Valid)
	{
		return;
	}
	UKVGameInstance* GI = GetKVGameInstance();
	// Null without a profile; the shot is still fired then, but gets no id from the run and is not
	// counted.
	FKVRun* Run = GI != nullptr && GI->Profile != nullptr ? &GI->Profile->Run : nullptr;
	const bool bRunActive = Run != nullptr && Run->Active;
	const float H = Stats.HeightUnit;
	const float W = Stats.WidthUnit;

	// Every shot restarts the delay, so fire with less than 0.5 s between shots never lets the
	// heat fall.
	State.CoolWait = CoolDelaySeconds;
	State.Heat += WeaponHeat(Stats.Geometry, Stats.Behavior, Stats.Revision);
	State.ShotWait = WeaponInterval(Stats.Geometry, Stats.Revision);
	FireKick = 1.0f;
	// The shot that reaches capacity still leaves, because Overheated was tested on entry; the
	// lock holds back the following ones. Heat is not capped, so an overshoot lengthens the
	// cooling.
	if (State.Heat >= Stats.Stats[EKVMechStat::HeatCapacity] - HeatTolerance)
	{
		State.Overheated = true;
		PlaySoundByName(this, FString(TEXT("Heat")), 0.5f);
		if (bRunActive)
		{
			++Run->HeatLocks;
		}
	}
	PlaySoundByName(this, FString(TEXT("Shot")), 0.35f);
	if (bRunActive)
	{
		// Counts trigger pulls: a fan of three projectiles adds one.
		++Run->ShotsFired;
	}

	// The aim point: what the camera looks at within 30 H. A camera that ended inside a panel would see the
	// panel at its own position, so a line blocked at its start counts as not blocked.
	const FVector CameraLocation = Camera->GetComponentLocation();
	const FVector AimEnd = CameraLocation + Camera->GetForwardVector() * static_cast<double>(AimTraceUnits * H);
	FHitResult AimHit;
	const bool bAimHit = TraceVisibility(*this, CameraLocation, AimEnd, AimHit) && !AimHit.bStartPenetrating;
	const FVector AimPoint = bAimHit ? AimHit.ImpactPoint : AimEnd;

	// The muzzle, kept on the mech's side of a wall it would otherwise start inside.
	const FVector Root = GetActorLocation();
	const FVector Forward = GetActorForwardVector();
	const FVector Drop(0.0, 0.0, MuzzleDropUnits * H);
	FVector Muzzle = Root + Forward * static_cast<double>(MuzzleForwardUnits * W) - Drop;
	FHitResult MuzzleHit;
	// The line runs at muzzle height from the mech's axis to the muzzle, so it finds a wall the
	// muzzle would poke through.
	if (TraceVisibility(*this, Root - Drop, Muzzle, MuzzleHit))
	{
		Muzzle = MuzzleHit.ImpactPoint - Forward * MuzzleBackoffCm;
	}

	// Aiming from the muzzle rather than along the camera's axis makes the shot meet the point
	// under the view's centre despite the offset between camera and weapon.
	const FVector ToAim = AimPoint - Muzzle;
	// The safe normal gets a tolerance of 0 because the distance test already handles the
	// degenerate case; a zero direction yields a projectile without velocity.
	const FVector Direction = ToAim.Size() < MinAimDistanceCm ? FVector::ZeroVector : ToAim.GetSafeNormal(0.0);
	const bool bFan = Stats.Geometry == EKVWeaponGeometry::Fan;
	const int32 ShotCount = bFan ? FanShots : 1;
	const int32 Element = GetAttackElement();
	for (int32 Index = 0; Index < ShotCount; ++Index)
	{
		FKVShotState Shot;
		if (Run != nullptr)
		{
			// Each projectile takes its own id, so a fan uses three.
			Shot.Id = Run->NextId++;
		}
		Shot.OwnerId = 0;
		Shot.Hostile = false;
		Shot.Geometry = Stats.Geometry;
		Shot.Behavior = Stats.Behavior;
		Shot.Element = Element;
		Shot.Location = Muzzle;
		// Index 0, 1 and 2 give -9, 0 and +9 degrees, so the middle shot goes straight to the aim
		// point.
		const FVector ShotDirection = bFan ? TurnAboutVertical(Direction, (Index - 1) * FanStepDeg) : Direction;
		Shot.Velocity = ShotDirection * static_cast<double>(Stats.Stats[EKVMechStat::ProjectileSpeed]);
		Shot.Acceleration = FVector::ZeroVector;
		Shot.BlastTarget = FVector::ZeroVector;
		Shot.FlightRemaining = 0.0f;
		Shot.HostileArea = false;
		// The fan shares one shot's damage: a stat of 60 gives 20 per projectile, and the full
		// amount needs all three to hit.
		Shot.Damage = Stats.Stats[EKVMechStat::Damage] / static_cast<float>(ShotCount);
		// WeaponRange is in units of H, hence the factor that turns it into centimetres.
		Shot.Remaining = WeaponRange(Stats.Geometry, Stats.Revision) * H;
		Shot.Radius = Stats.Geometry == EKVWeaponGeometry::Area ? AreaRadiusUnits * H : 0.0f;
		Shot.Penetrated = 0;
		GameMode->SpawnProjectile(Shot);
	}
}

int32 AKVPawn::GetAttackElement() const
{
	const AKVGameMode* GameMode = GetKVGameMode();
	const UKVGameInstance* GI = GetKVGameInstance();
	if (GI == nullptr || GI->Profile == nullptr)
	{
		// Without a profile there is no loadout to read, so element 0 is used.
		return 0;
	}
	// A missing game mode is treated like the base, so the profile's own loadout applies.
	const bool bInBase = GameMode == nullptr || GameMode->bInBase;
	return bInBase ? GI->Profile->Loadout.Element : GI->Profile->Run.Loadout.Element;
}

// ---- Lock-on ---------------------------------------------------------------------------------------------------

float AKVPawn::GetLockRange() const
{
	const float Range = Stats.Stats[EKVMechStat::LockRange];
	const AKVGameMode* GameMode = GetKVGameMode();
	const UKVGameInstance* GI = GetKVGameInstance();
	if (GameMode == nullptr || GameMode->bInBase || GI == nullptr || GI->Profile == nullptr
		|| (GI->Profile->Run.Hazards & HazardInterference) == 0)
	{
		return Range;
	}
	// Protection scales the loss down: 0 leaves 80% of the range, 0.5 leaves 90% and 1 leaves all
	// of it.
	return Range * (1.0f - (1.0f - Stats.Protections[InterferenceProtection]) * InterferenceShare);
}

float AKVPawn::GetAcquisitionSeconds() const
{
	// The stat is a rate, so a higher value means a shorter time: 2 gives 0.5 s.
	const float Seconds = 1.0f / Stats.Stats[EKVMechStat::AcquisitionRate];
	const AKVGameMode* GameMode = GetKVGameMode();
	const UKVGameInstance* GI = GetKVGameInstance();
	if (GameMode == nullptr || GameMode->bInBase || GI == nullptr || GI->Profile == nullptr
		|| (GI->Profile->Run.Hazards & HazardInterference) == 0)
	{
		return Seconds;
	}
	// The counterpart of the range loss: protection 0 makes acquisition 20% longer, 0.5 makes it
	// 10% longer and 1 leaves it unchanged.
	return Seconds * (1.0f + (1.0f - Stats.Protections[InterferenceProtection]) * InterferenceShare);
}

AKVEnemy* AKVPawn::GetLiveLocked() const
{
	return IsValid(Locked) && !Locked->IsActorBeingDestroyed() ? Locked : nullptr;
}

void AKVPawn::OnLock()
{
	// The action is a toggle: with a target held it only releases it and picks no new one.
	if (GetLiveLocked() != nullptr)
	{
		Locked = nullptr;
		return;
	}
	AKVGameMode* GameMode = GetKVGameMode();
	if (GameMode == nullptr)
	{
		return;
	}
	// The pick uses the range the upkeep keeps, so a target is never picked only to be dropped next frame.
	const double Range = GetLockRange();
	const FVector CameraLocation = Camera->GetComponentLocation();
	const FVector CameraForward = Camera->GetForwardVector();
	AKVEnemy* Best = nullptr;
	// Starting at the limit makes one comparison both reject enemies outside the cone and keep the
	// one nearest the view's centre.
	double BestDot = LockDotMin;
	for (AKVEnemy* Enemy : GameMode->Enemies)
	{
		if (!IsLiveEnemy(Enemy) || !GameMode->IsEnemyActive(Enemy))
		{
			continue;
		}
		const FVector ToEnemy = Enemy->GetActorLocation() - CameraLocation;
		if (ToEnemy.Size() >= Range)
		{
			continue;
		}
		const double Dot = CameraForward.Dot(ToEnemy.GetSafeNormal());
		// The angle is compared first, so a line is traced only for an enemy that would become the
		// new best.
		if (Dot > BestDot && SeesFirst(*this, CameraLocation, *Enemy))
		{
			Best = Enemy;
			BestDot = Dot;
		}
	}
	// Null when nothing qualified. The timers restart either way, so a new target has to be
	// acquired from zero.
	Locked = Best;
	LockLostSeconds = 0.0f;
	LockSeenSeconds = 0.0f;
}

void AKVPawn::OnNextTarget()
{
	AKVGameMode* GameMode = GetKVGameMode();
	if (GameMode == nullptr)
	{
		return;
	}
	const double Range = GetLockRange();
	const FVector CameraLocation = Camera->GetComponentLocation();
	const FVector Root = GetActorLocation();
	TArray<AKVEnemy*> Candidates;
	for (AKVEnemy* Enemy : GameMode->Enemies)
	{
		// Unlike OnLock there is no view cone: an enemy in any direction qualifies if it is in
		// range of the mech and the camera has a clear line to it.
		if (IsLiveEnemy(Enemy) && GameMode->IsEnemyActive(Enemy)
			&& FVector::Dist(Enemy->GetActorLocation(), Root) < Range && SeesFirst(*this, CameraLocation, *Enemy))
		{
			Candidates.Add(Enemy);
		}
	}
	if (Candidates.IsEmpty())
	{
		// With no candidate the present lock is left as it is.
		return;
	}
	// Ordering by id keeps the cycle the same between presses, whatever order the game mode lists
	// the enemies in.
	std::stable_sort(Candidates.begin(), Candidates.end(),
		[](const AKVEnemy* A, const AKVEnemy* B) { return A->State.Id < B->State.Id; });
	const int32 Current = Candidates.Find(GetLiveLocked());
	// With candidates 3, 7 and 9, a lock on 7 moves to 9 and one on 9 wraps to 3. No lock, or one
	// on an enemy that is not a candidate, starts at the lowest id. A sole candidate is chosen
	// again and its timers restart.
	Locked = Candidates[Current == INDEX_NONE ? 0 : (Current + 1) % Candidates.Num()];
	LockLostSeconds = 0.0f;
	LockSeenSeconds = 0.0f;
}

void AKVPawn::TickLock(float DeltaSeconds)
{
	AKVEnemy* Target = GetLiveLocked();
	if (Target == nullptr)
	{
		// Clears a pointer to an enemy that is going away, so it is not kept into later frames.
		Locked = nullptr;
		return;
	}
	const float Range = GetLockRange();
	const float Acquisition = GetAcquisitionSeconds();
	const FVector CameraLocation = Camera->GetComponentLocation();
	const FVector TargetLocation = Target->GetActorLocation();
	const bool bSeen = SeesFirst(*this, CameraLocation, *Target);
	// Death is tested here because GetLiveLocked checks only validity and pending destruction.
	// Death and distance end the lock at once, without the grace time that lost sight gets.
	if (Target->State.Dead || FVector::Dist(TargetLocation, GetActorLocation()) > Range)
	{
		Locked = nullptr;
		return;
	}
	if (bSeen)
	{
		LockLostSeconds = 0.0f;
		// Not reset when sight is lost, so a target that passes briefly behind cover does not have
		// to be acquired again.
		LockSeenSeconds += DeltaSeconds;
		AController* OwnController = GetController();
		if (LockSeenSeconds >= Acquisition && OwnController != nullptr)
		{
			const FRotator Toward = (TargetLocation - CameraLocation).Rotation();
			// Closes a share of the remaining angle each frame, DeltaSeconds x 7 and at most all
			// of it: 14% in a 0.02 s frame. The view eases onto the target, and the player's own
			// turning still counts.
			OwnController->SetControlRotation(
				FMath::RInterpTo(OwnController->GetControlRotation(), Toward, DeltaSeconds, AimAssistSpeed));
		}
		return;
	}
	LockLostSeconds += DeltaSeconds;
	// The lock survives up to half a second out of sight; seeing the target again sets the count
	// back to zero.
	if (LockLostSeconds > LockLostLimitSeconds)
	{
		Locked = nullptr;
	}
}

// ---- Melee -------------------------------------------------------------------------------------------------------

bool AKVPawn::CanMeleeTarget(const AKVEnemy* Enemy) const
{
	if (!IsLiveEnemy(Enemy) || Enemy->IsHidden() || State.Downed || State.Protection > 0.0f)
	{
		return false;
	}
	const float H = Stats.HeightUnit;
	const FVector Root = GetActorLocation();
	const FVector Offset = Enemy->GetActorLocation() - Root;
	// With H = 200 and an enemy radius of 40, the reach is 40 + 120 = 160 cm between the two
	// centres.
	const double Reach = Enemy->GetCapsuleComponent()->GetScaledCapsuleRadius() + MeleeReachUnits * H;
	// Horizontal and vertical distance have separate limits, so a height difference does not
	// shorten the horizontal reach.
	if (Offset.Size2D() > Reach || std::fabs(Offset.Z) >= MeleeHeightUnits * H)
	{
		return false;
	}
	// Flattened so that height does not affect the facing test. An enemy exactly above or below
	// gives a zero vector, whose dot product of 0 fails the test.
	const FVector Toward = FVector(Offset.X, Offset.Y, 0.0).GetSafeNormal();
	if (GetActorForwardVector().Dot(Toward) < MeleeFacingDotMin)
	{
		return false;
	}
	// Traced from the mech's root, not the camera, so a wall between the two bodies blocks the
	// strike even when the camera sees past it.
	return SeesFirst(*this, Root, *Enemy);
}

float AKVPawn::MeleeDamageAgainst(const AKVEnemy* Enemy) const
{
	if (GetKVGameMode() == nullptr || Enemy == nullptr)
	{
		return 0.0f;
	}
	// The same float expression as the strike's damage: multiplier x amount, then the core factor.
	float Damage = ElementMultiplier(GetAttackElement(), GetEnemyElement(Enemy->State.Kind)) * MeleeDamage;
	// Uses the same contact point that OnMelee hands to ApplyDamage; keep the two alike or the
	// prediction drifts from the strike.
	if (Enemy->IsCoreHit(Enemy->GetEdgePointTowards(GetActorLocation())))
	{
		Damage *= CoreHitFactor;
	}
	return Damage;
}

void AKVPawn::OnMelee()
{
	AKVGameMode* GameMode = GetKVGameMode();
	if (GameMode == nullptr || State.Downed || State.Protection > 0.0f || State.MeleeWait > 0.0f)
	{
		return;
	}
	const float H = Stats.HeightUnit;
	// The cooldown starts before targets are looked for, so a swing that hits nothing costs as
	// much as one that does.
	State.MeleeWait = GameMode->GetMeleeCooldown();
	PlaySoundByName(this, FString(TEXT("Melee")), 0.3f);
	const FVector Root = GetActorLocation();
	DrawDebugCircle(GetWorld(), Root - FVector(0.0, 0.0, MeleeCircleDropUnits * H), MeleeCircleRadiusUnits * H,
		MeleeCircleSegments, MeleeCircleColor, false, MeleeCircleSeconds, 0, MeleeCircleThicknessUnits * H,
		FVector(1.0, 0.0, 0.0), FVector(0.0, 1.0, 0.0));
	const int32 Element = GetAttackElement();
	bool bDestroyedAny = false;
	// A copy: a kill may change the game mode's list while the strike goes on.
	const TArray<AKVEnemy*> Enemies = GameMode->Enemies;
	for (AKVEnemy* Enemy : Enemies)
	{
		if (!IsLiveEnemy(Enemy) || !CanMeleeTarget(Enemy))
		{
			continue;
		}
		const FVector Contact = Enemy->GetEdgePointTowards(Root);
		// The compound assignment always evaluates its right side, so enemies after the first
		// destroyed one are still struck.
		bDestroyedAny |= Enemy->ApplyDamage(MeleeDamage, Element, 0, true, &Contact);
	}
	if (!bDestroyedAny)
	{
		return;
	}
	const float MaxHealth = Stats.Stats[EKVMechStat::Health];
	// Applied once per strike, however many enemies it destroyed, and capped: with a maximum of
	// 100, health 95 becomes 100.
	State.Health = FMath::Min(State.Health + MeleeHealShare * MaxHealth, MaxHealth);
	GameMode->SetStatusMessage(FString(TEXT("Remate cuerpo a cuerpo: +10% de salud (una vez por ataque).")),
		StatusSeconds);
	GameMode->SaveRun(true);
}

// ---- Guard and pulse -----------------------------------------------------------------------------------------

void AKVPawn::OnDefense()
{
	AKVGameMode* GameMode = GetKVGameMode();
	if (GameMode == nullptr || !GameMode->IsInExpedition() || !Stats.GuardEnabled || State.Downed
		|| State.Protection > 0.0f || State.GuardWait > 0.0f)
	{
		return;
	}
	// The effect and its cooldown start together, so the 20 s include the 3 s in which the guard
	// is up.
	State.GuardTime = GuardSeconds;
	State.GuardWait = GuardCooldownSeconds;
	GameMode->SetStatusMessage(
		FString(TEXT("GUARDIA FRONTAL: -40% a impactos directos de frente (3 s). No bloquea zonas ni cura.")),
		StatusSeconds);
	PlaySoundByName(this, FString(TEXT("Dash")), 0.25f);
	if (UKVGameInstance* GI = GetKVGameInstance())
	{
		GI->LogEvent(FString(TEXT("defense_use")), FString(TEXT("frontal_guard")));
	}
	GameMode->SaveRun(true);
}

void AKVPawn::DrawGuardMarker()
{
	const double W = Stats.WidthUnit;
	const FVector Root = GetActorLocation();
	const FVector Forward = GetActorForwardVector();
	const FVector Tip = Root + Forward * (GuardTipWidths * W);
	// At 60 degrees each wing ends 0.5 W ahead and about 0.87 W to the side, behind the tip at 1.4
	// W, which forms an arrowhead.
	const FVector Left = Root + TurnAboutVertical(Forward, -GuardWingDeg) * W;
	const FVector Right = Root + TurnAboutVertical(Forward, GuardWingDeg) * W;
	// A lifetime of -1 without persistence shows the line for one frame, so the marker must be
	// drawn again every frame.
	DrawDebugLine(GetWorld(), Left, Tip, GuardChevronColor, false, -1.0f, 0, GuardChevronThickness);
	DrawDebugLine(GetWorld(), Tip, Right, GuardChevronColor, false, -1.0f, 0, GuardChevronThickness);
}

void AKVPawn::OnUtility()
{
	AKVGameMode* GameMode = GetKVGameMode();
	if (GameMode == nullptr || !GameMode->IsInExpedition() || !Stats.RadarEnabled || State.Downed
		|| State.Protection > 0.0f || State.RadarWait > 0.0f)
	{
		return;
	}
	State.RadarTime = RadarSeconds;
	State.RadarWait = RadarCooldownSeconds;
	GameMode->SetStatusMessage(
		FString(TEXT("PULSO: amenazas activas a 5 H, incluso tras cobertura (4 s). No revela objetivos ocultos.")),
		StatusSeconds);
	PlaySoundByName(this, FString(TEXT("Heat")), 0.2f);
	if (UKVGameInstance* GI = GetKVGameInstance())
	{
		GI->LogEvent(FString(TEXT("utility_use")), FString(TEXT("radar")));
	}
	GameMode->SaveRun(true);
}

bool AKVPawn::IsRevealedByPulse(const AKVEnemy* Enemy) const
{
	const AKVGameMode* GameMode = GetKVGameMode();
	// There is deliberately no line-of-sight test, so cover does not hide an enemy. Distance is
	// taken from the mech's root and includes the limit: 1000 cm for H = 200.
	return GameMode != nullptr && Stats.RadarEnabled && State.RadarTime > 0.0f && IsLiveEnemy(Enemy)
		&& GameMode->IsEnemyActive(Enemy)
		&& FVector::Dist(Enemy->GetActorLocation(), GetActorLocation()) <= RadarRangeUnits * Stats.HeightUnit;
}

// ---- Damage, downed and revive ------------------------------------------------------------------------------

void AKVPawn::ReceiveDamage(float Amount, int32 Element, const FVector& DirectionToAttacker)
{
	// Every game source passes a finite, non-negative constant; anything else would poison Health and the save.
	if (!std::isfinite(Amount))
	{
		return;
	}
	// A negative amount must not heal, so it becomes a hit of 0.
	const float Incoming = FMath::Max(Amount, 0.0f);
	AKVGameMode* GameMode = GetKVGameMode();
	UKVGameInstance* GI = GetKVGameInstance();
	if (GameMode == nullptr || GameMode->bInBase || State.Downed || State.Protection > 0.0f)
	{
		return;
	}
	const float Guard =
		Stats.GuardEnabled ? FrontalGuardFactor(State.GuardTime, GetActorForwardVector(), DirectionToAttacker) : 1.0f;
	const int32 RunElement = GI != nullptr && GI->Profile != nullptr ? GI->Profile->Run.Loadout.Element : 0;
	// Clamped because Element indexes the array directly.
	const float Resistance = Stats.Resistances[FMath::Clamp(Element, 0, EKVElement::Num - 1)];
	// The factors multiply: resistance 0.25, a guard factor of 0.6, amount 20 and a neutral
	// element give 0.75 x 0.6 x 20 = 9.
	const float Damage = (1.0f - Resistance) * Guard * Incoming * ElementMultiplier(Element, RunElement);
	State.Health = FMath::Max(State.Health - Damage, 0.0f);
	if (GI != nullptr && GI->Profile != nullptr)
	{
		// Adds the whole computed damage, even beyond the health that was left: a hit of 9 at
		// health 5 counts as 9.
		GI->Profile->Run.DamageTaken += Damage;
	}
	PlaySoundByName(this, FString(TEXT("Impact")), 0.35f);
	if (State.Health > 0.0f)
	{
		return;
	}
	// The running effects end, but their cooldowns are kept.
	State.RadarTime = 0.0f;
	State.GuardTime = 0.0f;
	if (GI != nullptr && GI->Profile != nullptr && GI->Profile->Run.Carrying)
	{
		// Done before the branch below, so the cargo is dropped whether the expedition fails or
		// the mech is only downed.
		GameMode->DropCargo(true);
	}
	if (State.Reactivations <= 0)
	{
		GameMode->FailExpedition(FString(TEXT("Sin salud ni reactivaciones disponibles.")));
		return;
	}
	State.Downed = true;
	State.DownTime = 0.0f;
	// Without this, an action held at the moment of the fall would stay active while downed.
	ClearControls();
	Locked = nullptr;
	const FString Key = GI != nullptr ? GI->GetKeyLabel(FName(TEXT("Revive"))) : FString(TEXT("ESC"));
	GameMode->SetStatusMessage(FString(TEXT("DERRIBADO: pulsa [")) + Key
			+ FString(TEXT("] para reactivarte (5 s). Ventana de 30 s.")),
		DownedStatusSeconds);
	GameMode->SaveRun(true);
}

void AKVPawn::OnRevivePressed()
{
	// Refusing a press while Reviving keeps a second one from setting the progress back to zero.
	// The reactivation itself is spent only when the revive completes, in TickDowned.
	if (!State.Downed || State.Reactivations < 1 || State.Reviving)
	{
		return;
	}
	State.Reviving = true;
	ClearControls();
	State.ReviveProgress = 0.0f;
	if (AKVGameMode* GameMode = GetKVGameMode())
	{
		GameMode->SaveRun(true);
	}
}

void AKVPawn::TickDowned(float DeltaSeconds)
{
	if (!State.Downed)
	{
		return;
	}
	AKVGameMode* GameMode = GetKVGameMode();
	// The window keeps running during a revive. One begun at 24 s completes at 29 s; one begun at
	// 27 s has only 3 of its 5 s when the window closes.
	State.DownTime += DeltaSeconds;
	if (State.Reviving)
	{
		// Repeated every frame so that no velocity gained in the meantime moves the mech while it
		// revives.
		GetCharacterMovement()->StopMovementImmediately();
		State.ReviveProgress += DeltaSeconds;
		if (State.ReviveProgress >= ReviveSeconds)
		{
			State.Downed = false;
			State.Reviving = false;
			bFireHeld = false;
			bAiming = false;
			bSprinting = false;
			StopJumping();
			ConsumeMovementInputVector();
			State.Reactivations -= 1;
			// Protection blocks incoming damage and also the mech's own fire, melee, guard and
			// pulse.
			State.Protection = ReviveProtectionSeconds;
			State.Health = ReviveHealthShare * Stats.Stats[EKVMechStat::Health];
			if (GameMode != nullptr)
			{
				GameMode->SetStatusMessage(FString(TEXT("Reactivado. Proteccion 2 s; no puedes atacar durante ella.")),
					StatusSeconds);
				GameMode->SaveRun(true);
			}
		}
	}
	// Tested after the revive step, which clears Downed, so a revive that completes in the very
	// frame the window ends still counts.
	if (State.Downed && State.DownTime >= DownedWindowSeconds && GameMode != nullptr)
	{
		GameMode->FailExpedition(FString(TEXT("No se completo la reactivacion de emergencia.")));
	}
}
