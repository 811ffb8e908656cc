#pragma once

// AKVProp: an objective object, loot drop or cover block of an expedition, carrying its saved KVPropState.
// Spawned only by the game mode from a record (AKVGameMode::SpawnProp) and kept in its Props list.
// Registered in "/Script/Korvanthel" at module start-up. Distances are centimetres, times seconds; H is the
// height unit of the game mode's mech (350 without one).

#include "Core/LinearColor.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Engine/Actor.h"

#include "Korvanthel/Data/KVPropState.h"

class AKVGameMode;
class UStaticMeshComponent;

// Prop kinds (the Kind of KVPropState).
namespace EKVPropKind
{
constexpr int32 Coupler = 0;  // "Acoplador"
constexpr int32 Core = 1;     // "Nucleo"
constexpr int32 Station = 2;  // "Estacion"
constexpr int32 Relay = 3;    // "Rele"
constexpr int32 Cargo = 4;    // "Carga"
constexpr int32 Delivery = 5; // "Entrega"
constexpr int32 Signal = 6;   // "Senal"
constexpr int32 Loot = 7;     // "Botin"
constexpr int32 Cover = 8;    // "Parapeto"
constexpr int32 Num = 9;
} // namespace EKVPropKind

// How one prop kind looks: the basic shape, its size in H, its linear colour and whether it collides.
struct FKVPropKindLook
{
	const TCHAR* Shape = TEXT("Cube"); // engine basic shape name
	FVector SizeInH;                   // x, y, z size as multiples of H
	FLinearColor Color;                // linear tint
	bool bCollides = true;             // query and physics collision; none otherwise
};

class AKVProp : public AActor
{
	DECLARE_CLASS(AKVProp, AActor)

public:
	// Shape "Shape" as the root with the "BlockAll" profile; ticks every frame.
	AKVProp();

	static constexpr float LootPickupRadiusInH = 0.75f;     // loot is taken by walking this close
	static constexpr float CargoTrailInW = 0.7f;            // a carried cargo trails the mech by this many W
	static constexpr float StationRepairAmount = 40.0f;     // health one repair gives back
	static constexpr float StationMaxHealth = 250.0f;       // a repair never goes beyond this
	static constexpr float InteractStatusSeconds = 4.0f;    // status line after a use
	static constexpr float CoreRefusalStatusSeconds = 1.0f; // status line after a hit on a shielded core
	static constexpr int32 SignalsToComplete = 3;

	UStaticMeshComponent* Shape = nullptr; // "Shape": the visible block
	FKVPropState State;                    // the saved state

	// The look of a kind (clamped to 0..8).
	static const FKVPropKindLook& GetKindLook(int32 Kind);
	// Display name and use verb of a kind (clamped to 0..8); the verb is empty for kinds not used by hand.
	static FString GetKindNameOf(int32 Kind);
	static FString GetVerbOf(int32 Kind);

	// Copies the record (arrays included), shapes, sizes and colours the block by kind, sets its collision, moves
	// it to the record's Location and Rotation without sweeping, and hides it when inactive or used.
	void RestoreState(const FKVPropState& Record);
	// The engine's tick, then the upkeep of an active, unused prop: loot pick-up, the cover's lifetime and a
	// carried cargo's trailing. Needs the game's game mode and its mech.
	void Tick(float DeltaSeconds) override;
	// Whether the mech may use this prop now (see Interact).
	bool CanInteract() const;
	// Uses the prop: takes loot, repairs a station between waves, registers a signal, couples a cargo or delivers
	// it. Needs the game's game mode, an active unused prop and a mech that is not downed.
	void Interact();
	// Wears the prop down by Amount; a destroyed prop is used and hidden and its objective completes, fails or
	// is saved by kind. An amount that is not finite changes nothing.
	void ReceiveDamage(float Amount);
	FString GetKindName() const { return GetKindNameOf(State.Kind); }
	FString GetVerb() const { return GetVerbOf(State.Kind); }

	// Whether the prop stands in the world for play: active and not used.
	bool IsLive() const { return State.Active && !State.Used; }

private:
	// Hidden exactly when inactive or used; a hidden prop also loses its actor collision.
	void UpdatePresence();
	// Marks the prop used and takes it out of the world.
	void MarkUsed();
	AKVGameMode* GetKVGameMode() const;
};
