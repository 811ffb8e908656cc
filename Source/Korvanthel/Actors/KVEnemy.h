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
	// Damage from the mech: Amount x ElementMultiplier against the kind's element (HitPoint may be null). True
	// exactly when this hit destroyed the enemy. A dead or hidden enemy takes nothing.
	bool ApplyDamage(float Amount, int32 AttackerElement, int32 Behavior, bool bMelee, const FVector* HitPoint);
	// The point of the capsule's rim facing Point horizontally, at the height of the enemy's centre.
	FVector GetEdgePointTowards(const FVector& Point) const;
	// Whether Point hits the guardian's exposed core.
	bool IsCoreHit(const FVector& Point) const;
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
	// ---- end private behaviour ----
};
