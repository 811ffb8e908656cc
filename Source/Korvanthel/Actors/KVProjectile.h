#pragma once

// AKVProjectile: every projectile of the game, the mech's and the enemies'. It carries its whole saved state
// (KVShotState), flies by itself in sub-steps with one visibility trace each, resolves its own hits and blasts,
// and is destroyed in the frame it finishes. Spawned only by the game mode from a record
// (AKVGameMode::SpawnProjectile) and kept in its Shots list. Registered in "/Script/Korvanthel" at module
// start-up. Distances are centimetres, times seconds; H is the height unit of the game mode's mech.

#include "Core/Color.h"
#include "Core/LinearColor.h"
#include "Core/Vector.h"
#include "Engine/Actor.h"

#include "Korvanthel/Data/KVShotState.h"

class AKVGameMode;
class UStaticMeshComponent;

class AKVProjectile : public AActor
{
	DECLARE_CLASS(AKVProjectile, AActor)

public:
	// Shape "Tracer" as the root without collision; ticks every frame.
	AKVProjectile();

	static constexpr int32 MaxSubStepsPerFrame = 256;
	static constexpr float BombMaxStepSeconds = 1.0f / 120.0f; // keeps an arc and its detonation time close
	static constexpr float MinStepSeconds = 1e-8f;             // time below this is spent
	static constexpr float PierceAdvanceCm = 12.0f;            // a pierced shot goes on this far past the hit
	static constexpr float EndOfRangeCm = 1.0f;                // a shot with this much range left ends
	static constexpr float TracerSeconds = 0.055f;
	static constexpr float AreaTracerThickness = 7.0f;
	static constexpr float TracerThickness = 3.0f;
	static constexpr float LandingMarkThickness = 4.0f;
	static constexpr float LandingMarkDropInH = 0.35f; // the mark lies this far below the blast target
	static constexpr float LandingCrossFraction = 0.65f;
	static constexpr int32 LandingMarkSegments = 24;
	static constexpr float BlastSeconds = 0.25f;
	static constexpr int32 BlastSegments = 22;
	static constexpr float BlastThickness = 6.0f;
	static constexpr float HostileBlastSeconds = 0.35f;
	static constexpr int32 HostileBlastSegments = 20;
	static constexpr float PierceFirstCapArea = 0.4f; // share of Damage an Area shot deals while piercing
	static constexpr float PiercedCapDirect = 0.6f;   // share a Linea or Abanico shot deals after a pierce
	static constexpr float BlastRimFalloff = 0.975f;  // falloff lost between R/3 and the rim (0.35 left there)
	static constexpr FLinearColor HostileLinearColor = FLinearColor(1.0f, 0.16f, 0.04f, 1.0f);
	static constexpr FColor HostileLineColor = FColor(243, 156, 18, 255);
	static constexpr FColor BlastColor = FColor(0, 255, 255, 255);

	UStaticMeshComponent* Shape = nullptr; // "Tracer": the visible sphere
	FKVShotState State;                    // the saved state, updated as it flies
	bool bResolved = false;                // resolved once; a resolved projectile is not saved with the run

	// Copies the record (hits included), sizes and colours the sphere and moves the actor to Location.
	void RestoreState(const FKVShotState& Record);
	// The engine's tick, then the flight of DeltaSeconds in sub-steps (an ordinary shot one, a bomb steps of at
	// most BombMaxStepSeconds), at most MaxSubStepsPerFrame. Needs the game's game mode; nothing once resolved.
	void Tick(float DeltaSeconds) override;
	// Applies a hit on HitActor (may be null: the world) at HitPoint. True when the projectile is finished, false
	// when it pierced and flies on.
	bool ResolveHit(AActor* HitActor, const FVector& HitPoint);
	// The blast of a mech Area shot at the projectile's location; nothing for a hostile or resolved one.
	void DetonateBlast();
	// The blast of an enemy's arcing bomb at the projectile's location; nothing for a mech shot or a resolved one.
	void DetonateHostileArea();
	// False when already resolved; otherwise sets bResolved, stops the tick and returns true.
	bool MarkResolved();

	// The falloff of a mech blast at distance Distance from its centre for radius Radius: 1 inside a third of the
	// radius, then falling linearly to 0.35 at the rim. (Beyond the rim nothing is hit at all.)
	static float BlastFalloff(double Distance, float Radius);
	// What this shot's Hits already dealt to the enemy EnemyId.
	float GetDealtTo(int32 EnemyId) const;
	// Whether the enemy EnemyId has a record in this shot's Hits.
	bool IsListedInHits(int32 EnemyId) const;

private:
	AKVGameMode* GetKVGameMode() const;
	// The tracer and landing-mark draws of one sub-step.
	void DrawSegment(const FVector& From, const FVector& To) const;
	void DrawLandingMark(float HeightUnit) const;
};
