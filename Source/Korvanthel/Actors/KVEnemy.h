#pragma once

// AKVEnemy: an enemy or the guardian, a walking character without a controller.
// Registered in "/Script/Korvanthel" at module start-up. Distances are centimetres, times seconds.
// Each block below belongs to one topic file; add members inside their own block.

#include "Core/Array.h"
#include "Core/LinearColor.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"
#include "Movement/Character.h"

#include "Korvanthel/Data/KVEnemyState.h"

class AKVGameMode;
class UStaticMeshComponent;

class AKVEnemy : public ACharacter
{
	DECLARE_CLASS(AKVEnemy, ACharacter)

public:
	// Capsule 45 / 100 until a state is applied, blocking the visibility channel; movement without a controller
	// on floors up to 48 degrees; Body, Head and Core on the capsule without collision; ticks every frame.
	AKVEnemy();

	// ---- Construction, state record and body (KVEnemy.cpp) ----
	static constexpr float UnsizedCapsuleRadiusCm = 45.0f;
	static constexpr float UnsizedCapsuleHalfHeightCm = 100.0f;
	static constexpr float WalkableFloorAngleDeg = 48.0f;
	static constexpr float EnemyMaxAcceleration = 1000.0f; // cm/s^2
	static constexpr float SoldierBodyInH = 0.5714286f;    // B of kinds 0..4
	static constexpr float GuardianBodyInH = 1.35f;        // B of the guardian
	static constexpr float StepHeightInH = 0.12f;
	static constexpr const TCHAR* SoldierTag = TEXT("KV_LORE_SOLDIER");
	static constexpr const TCHAR* ElementalTag = TEXT("KV_LORE_ELEMENTAL");

	// One block of the body table: shape, size and position relative to the capsule centre, all in B.
	struct FBodyPart
	{
		const TCHAR* Shape = TEXT("Cube");
		FVector SizeInB;     // x forward, z up
		FVector PositionInB; // relative to the capsule centre
	};
	static const FBodyPart BodyBlock; // Shape of kinds 0..3 and 5 (kind 4 is a sphere of the same size)
	static const FBodyPart HeadBlock;
	static const FBodyPart CoreBlock;
	static constexpr float CapsuleRadiusInB = 0.225f;
	static constexpr float CapsuleHalfHeightInB = 0.5f;
	static constexpr FLinearColor HeadColor = FLinearColor(0.07f, 0.10f, 0.12f, 1.0f);
	static constexpr FLinearColor CoreColor = FLinearColor(1.0f, 0.85f, 0.15f, 1.0f);
	static constexpr FRotator SampleHeadRotation = FRotator(18.0f, 25.0f, 12.0f); // technical samples, kinds 3..5
	static constexpr FLinearColor SampleHeadColorSplitter = FLinearColor(0.12f, 0.30f, 0.37f, 1.0f); // kind 4
	static constexpr FLinearColor SampleHeadColorHeavy = FLinearColor(0.32f, 0.29f, 0.23f, 1.0f);    // kinds 3, 5

	UStaticMeshComponent* Shape = nullptr; // "Body"
	UStaticMeshComponent* Head = nullptr;  // "Head"
	UStaticMeshComponent* Core = nullptr;  // "Core": the guardian's weak point, shown only while exposed
	FKVEnemyState State;                   // the saved state
	bool bStateReady = false;              // a state has been applied; the per-frame update waits for it

	// B, the body unit of Kind for a height unit: 0.5714286 H for kinds 0..4, 1.35 H for the guardian.
	static float GetBodyUnit(int32 Kind, float HeightUnit);
	// Takes the record: sizes the capsule and the parts by the body table, sets the step height, colours them,
	// tags the lore kind once, shows Core only while the guardian is exposed, places the actor without sweeping,
	// and hides it without collision exactly when Dead.
	void ApplyEnemyState(const FKVEnemyState& Record);
	// ---- end construction ----

	// ---- Behaviour: tick, attacks, damage, slow, guardian (KVEnemy_Behaviour.cpp) ----
	// The per-frame update: fall recovery, timers, activity, target, guardian phase, windup or walk, attack start.
	void Tick(float DeltaSeconds) override;
	// Damage from the mech's shots, blasts and melee: Amount x ElementMultiplier against the kind's element,
	// x 1.25 on the exposed core (HitPoint may be null: no contact point). True exactly when this hit destroyed
	// the enemy. A dead or hidden enemy, a non-finite amount or no game mode of the game changes nothing.
	bool ApplyDamage(float Amount, int32 AttackerElement, int32 Behavior, bool bMelee, const FVector* HitPoint);
	// Starts a 1 s slow of Strength (the guardian at most 0.1) unless one runs or the enemy is immune.
	void ApplySlow(float Strength);
	// The attack of the enemy's kind toward Aim, run when the windup ends.
	void ExecuteAttack();
	// Spawns a hostile arcing bomb that lands on Target when its flight time ends.
	void LaunchArcBomb(const FVector& Target, float Damage, float Radius);
	// The point of the capsule's rim facing Point horizontally, at the height of the enemy's centre.
	FVector GetEdgePointTowards(const FVector& Point) const;
	// The guardian's weak point: (0.48 s, 0, 0.2 s) in the enemy's frame, s the scaled capsule half height.
	FVector GetCoreLocation() const;
	// True for the exposed guardian and a finite point within 0.46 s of the weak point.
	bool IsCoreHit(const FVector& Point) const;
	// Point moved 1.6 H to the side of Reference's horizontal facing (the mech's without one): its left for an
	// odd Id, its right for an even one; Point itself without the game's game mode or mech.
	FVector GetFlankPoint(const FVector& Point, const AActor* Reference) const;
	// The guardian's next attack: (Attack + 1) mod 3 in its second phase, mod 2 before.
	int32 NextBossAttack() const;
	// The telegraph radius: 0.5 H for kinds 2 and 4, 0.9 H for the slam, 0.65 H for the debris, else 0.
	float GetAttackRange() const;
	// ---- end behaviour ----

	// ---- Navigation state (World/KVNavigation.cpp) ----
	FVector NavGoal = FVector::ZeroVector; // the probed target the current path was planned for
	TArray<FVector> NavPath;               // waypoints still to reach, first first; never the start
	float ReplanSeconds = 0.0f;            // seconds before the path may be replanned; 0.75 after each plan
	bool bNavTraceLogged = false;          // this enemy's navigation trace was written (never reset)
										   // ---- end navigation state ----

protected:
	// ---- Protected: construction ----
	// ---- end protected construction ----

	// ---- Protected: behaviour ----
	// ---- end protected behaviour ----

private:
	// ---- Private state: construction ----
	// ---- end private construction ----

	// ---- Private state: behaviour ----
	// Shows the enemy, switches its collision and its movement when its activity changes.
	void ApplyActivity(bool bActive);
	// Stops the movement at once and switches the movement component and its tick off (or back on).
	void SetMovementEnabled(bool bEnabled);
	void DrawTelegraph() const;
	void StrikeStations(AKVGameMode& Mode) const;
	void PlaceBarrier(AKVGameMode& Mode);
	int8 ShownActivity = -1; // the activity last applied: -1 none yet, 0 inactive, 1 active
							 // ---- end private behaviour ----
};
