#pragma once

// AKVPawn: the player's mech, a walking character.
// Registered in "/Script/Korvanthel" at module start-up. Distances are centimetres, times seconds.
// H and W are the height and width units of the applied build (Stats.HeightUnit, Stats.WidthUnit).
// Each block below belongs to one topic file; add members inside their own block.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Vector.h"
#include "Movement/Character.h"

#include "Korvanthel/Data/KVLoadout.h"
#include "Korvanthel/Data/KVMechStats.h"
#include "Korvanthel/Data/KVModCopy.h"
#include "Korvanthel/Data/KVPlayerState.h"

class AKVEnemy;
class AKVGameMode;
class UCameraComponent;
class UInputComponent;
class UKVGameInstance;
class USpringArmComponent;
class UStaticMeshComponent;
struct FHitResult;

class AKVPawn : public ACharacter
{
	DECLARE_CLASS(AKVPawn, ACharacter)

public:
	AKVPawn();

	// ---- Body, build, input, movement, camera and saved state (KVPawn.cpp, KVPawn_Input.cpp) ----
	static constexpr int32 NumBodyParts = 25;
	static constexpr float DashSeconds = 0.2f; // one dash's root motion
	static constexpr float MinArmHeightUnits = 2.15f;

	USpringArmComponent* Boom = nullptr; // "CameraBoom": the third-person arm on the root
	UCameraComponent* Camera = nullptr;  // "Camera": the view, at the end of Boom
	TArray<UStaticMeshComponent*> Body;  // "Part_00".."Part_24": one block per loadout slot, in slot order
	AKVEnemy* Locked = nullptr;          // lock-on target; a target that is no longer live counts as none
	FKVMechStats Stats;                  // the stats of the applied build
	FKVPlayerState State;                // the saved state; every timer of the mech lives here
	bool bFireHeld = false;              // the fire action is held
	bool bAiming = false;                // aim mode is on
	bool bSprinting = false;             // the sprint action is held
	float LockLostSeconds = 0.0f;        // seconds the locked enemy has been out of sight
	float LockSeenSeconds = 0.0f;        // seconds the locked enemy has been in sight
	float FallStartZ = 0.0f;             // highest root height since the mech last stood on ground
	float StepSeconds = 0.0f;            // time since the last footstep sound
	float FireKick = 0.0f;               // arm recoil: 1 after each shot, decaying to 0
	float LandingBob = 0.0f;             // torso drop: 1 after a hard landing, decaying to 0
	float HitMarkerSeconds = 0.0f;       // hit-marker time left (the HUD shows it while above 0)
	uint16 DashSourceId = 0;             // id of the running dash root motion, 0 when none

	// Computes the build's stats (ComputeMechStats) and applies them to the capsule, movement, camera arm and
	// the 25 body blocks (all 25 are laid out even for a build with fewer slots); Health = the Salud stat.
	void ApplyBuild(const FKVLoadout& Loadout, const TArray<FKVModCopy>& ModCopies);
	// The present state: State with the root's location, the velocity, the control rotation (the root's rotation
	// without a controller) and the running dash's remaining time (0 when none runs or the state is downed).
	FKVPlayerState CaptureState() const;
	// Places the mech exactly as saved: a running dash is removed, State = Saved, held controls dropped, a
	// teleport to the saved location, falling with the saved velocity, the saved control rotation, and a dash
	// that was running resumes for its remaining time along the saved direction (not when downed).
	void RestoreState(const FKVPlayerState& Saved);
	// Drops held fire, aim and sprint, stops a jump and discards pending movement input.
	void ClearControls();
	// Starts (or restarts) the dash root motion "KVDash" for Seconds along State.DashDirection; nothing for a time
	// that is not positive or not finite.
	void LaunchDashRootMotion(float Seconds);
	// Puts the mech back where the base level places it, keeping its state except the velocity and the dash.
	void ReturnToBaseStart();
	// Where the base level places the mech for a height unit: (0, -3 H, 0.5 H + 5), control rotation (-8, 90, 0).
	static FVector GetBaseStartLocation(float HeightUnit);
	static FRotator GetBaseStartRotation();

	// Input handlers (bound by SetupPlayerInputComponent; a check may call them directly).
	void MoveForward(float Value);
	void MoveRight(float Value);
	void Turn(float Value);
	void Look(float Value);
	void OnJump();
	void OnJumpReleased();
	void OnSprintPressed();
	void OnSprintReleased();
	void OnAimPressed();
	void OnAimReleased();
	void OnFirePressed();
	void OnFireReleased();
	void OnDash();
	void OnInteract();
	void OnPause();

	void SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) override;
	void Landed(const FHitResult& Hit) override;
	void Tick(float DeltaSeconds) override;

	// The world's game mode and game instance when they are the game's own classes, else nullptr.
	AKVGameMode* GetKVGameMode() const;
	UKVGameInstance* GetKVGameInstance() const;
	// ---- end body and movement ----

	// ---- Combat: weapon, heat, lock-on, melee, guard, pulse, damage, downed (KVPawn_Combat.cpp) ----
	static constexpr float CoolDelaySeconds = 0.5f;     // heat starts to fall this long after a shot
	static constexpr float OverheatReleaseShare = 0.3f; // an overheated weapon is released at this share of capacity
	static constexpr float HeatTolerance = 1e-4f;
	static constexpr float MeleeDamage = 30.0f;
	static constexpr float CoreHitFactor = 1.25f;
	static constexpr float DownedWindowSeconds = 30.0f;
	static constexpr float ReviveSeconds = 5.0f;
	static constexpr float LockLostLimitSeconds = 0.5f;

	// Handlers of the combat actions.
	void OnMelee();
	void OnLock();
	void OnNextTarget();
	void OnDefense();
	void OnUtility();
	void OnRevivePressed();
	// The weapon step of the per-frame update: fires at the exact moment within the frame at which the weapon
	// became ready, at most one shot per call, so the cadence does not depend on the frame rate.
	void TickWeapon(float DeltaSeconds);
	// Advances ShotWait, CoolWait and Heat by Seconds; heat falls only after the old CoolWait has run out.
	void TickCooling(float Seconds);
	// One trigger pull: heat, waits, sounds, counters and the projectiles (three for Abanico).
	void FireShot();
	// Damage Amount of element Element; DirectionToAttacker (zero for blasts) decides the frontal guard. A
	// non-finite amount is ignored, a negative one counts as 0.
	void ReceiveDamage(float Amount, int32 Element, const FVector& DirectionToAttacker);
	// Whether the melee finisher would reach Enemy now.
	bool CanMeleeTarget(const AKVEnemy* Enemy) const;
	// The damage a finisher would deal to Enemy, computed exactly as the strike computes it.
	float MeleeDamageAgainst(const AKVEnemy* Enemy) const;
	// Whether the pulse radar shows Enemy now.
	bool IsRevealedByPulse(const AKVEnemy* Enemy) const;
	// The element of the mech's attacks: the profile's loadout's in the base, else the run's.
	int32 GetAttackElement() const;
	// The lock range and the acquisition time, both changed by interference outside the base.
	float GetLockRange() const;
	float GetAcquisitionSeconds() const;
	// Locked when it is still a live target, else nullptr.
	AKVEnemy* GetLiveLocked() const;
	// ---- end combat ----

protected:
	// ---- Protected: body and movement ----
	// ---- end protected body and movement ----

	// ---- Protected: combat ----
	// The guard marker, the downed and revive upkeep and the lock-on upkeep of the per-frame update.
	void DrawGuardMarker();
	void TickDowned(float DeltaSeconds);
	void TickLock(float DeltaSeconds);
	// ---- end protected combat ----

private:
	// ---- Private state: body and movement ----
	// The per-frame steps after the timers: decay, movement limits, footsteps, body animation, dash, camera, fall.
	void TickBodyAndMovement(float DeltaSeconds, AKVGameMode& GameMode);
	void TickOutOfBounds(AKVGameMode& GameMode);
	// ---- end private body and movement ----

	// ---- Private state: combat ----
	// ---- end private combat ----
};
