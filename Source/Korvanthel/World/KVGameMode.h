#pragma once

// AKVGameMode: the game mode of every level: it builds the base and the expeditions from code, owns the live
// world's four lists, runs the mission rules and dispatches the automation checks.
// Registered in "/Script/Korvanthel" at module start-up. Distances are centimetres, times seconds.
// Each block below belongs to one topic file (KVGameMode_<Topic>.cpp); add members inside their own block.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Function.h"
#include "Core/JsonObject.h"
#include "Core/LinearColor.h"
#include "Core/RandomStream.h"
#include "Core/Rotator.h"
#include "Core/SharedPointer.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Engine/GameModeBase.h"

class AActor;
class AKVEnemy;
class AKVPawn;
class AKVProjectile;
class AKVProp;
struct FKVLiveDriverState;
class UKVGameInstance;
class UStaticMeshComponent;
struct FKVEnemyState;
struct FKVPropState;
struct FKVRun;
struct FKVShotState;

class AKVGameMode : public AGameModeBase
{
	DECLARE_CLASS(AKVGameMode, AGameModeBase)

public:
	// Pawn AKVPawn, controller AKVController, HUD AKVHUD; the game mode ticks every frame.
	AKVGameMode();

	// ---- Lifecycle, lights, sky and the base (KVGameMode.cpp, KVGameMode_Base.cpp) ----
	static constexpr float DefaultHeightUnit = 350.0f; // H without a mech
	static constexpr float BaseStatusSeconds = 7.0f;   // the base's status line
	static constexpr const TCHAR* CosmeticSkyTag = TEXT("KV_COSMETIC_SKY");
	static constexpr const TCHAR* SkyMaterialPath = TEXT("/Game/Prototype/M_Sky.M_Sky");
	static constexpr const TCHAR* MissionPage = TEXT("MISION");

	// Caches GI, decides ticking while paused, spawns the two suns, the sky light and the cosmetic sky, and
	// schedules DeferredStart for the next frame.
	void BeginPlay() override;
	// The mission flow's last save, then the engine's end of play.
	void EndPlay(EEndPlayReason Reason) override;
	// The engine's tick; without GI and Robot nothing more. Then the status countdown, the check dispatch and
	// the mission rules.
	void Tick(float DeltaSeconds) override;
	// Once, on the frame after begin of play: finds or spawns the mech, builds the base, applies the bindings
	// and the video settings, then the probe, the blocked-automation exit or the menu on "MISION".
	void DeferredStart();
	// Clears the world and builds the base with the profile's build; nothing without Robot and GI.
	void BuildBase();
	// Destroys every live actor of the four lists and empties them; the lights and the sky stay. Resets the
	// extraction, never bInBase.
	void ClearWorld();
	// One level block: a cube of Size centimetres centred on Location, tinted Color, blocking ("BlockAll") or
	// not ("NoCollision"), appended to Scenery. nullptr (logged) when the spawn gives nothing.
	AActor* SpawnBlock(const FVector& Location, const FVector& Size, const FLinearColor& Color,
		const FRotator& Rotation, bool bBlocking);
	// H of the mech's current build; DefaultHeightUnit without a mech.
	float GetHeightUnit() const;
	// Whether DeferredStart has run.
	bool HasDeferredStartRun() const { return bDeferredStartDone; }

	UKVGameInstance* GI = nullptr;  // the running game instance, cached at begin of play
	AKVPawn* Robot = nullptr;       // the player's mech
	TArray<AActor*> Scenery;        // every block and decoration of the current level
	TArray<AKVEnemy*> Enemies;      // every enemy of the current level, dead ones included
	TArray<AKVProp*> Props;         // objective props, loot and cover
	TArray<AKVProjectile*> Shots;   // projectiles in flight
	FRandomStream LootStream;       // loot and guardian mod draws; seeded from the run's LootSeed
	float AutosaveSeconds = 0.0f;   // expedition seconds since the last save of the run
	float ExtractionSeconds = 0.0f; // seconds spent inside the extraction circle
	float StatusSeconds = 0.0f;     // seconds the status line remains shown, never below 0
	bool bExtracting = false;       // extraction confirmed and counting
	bool bInBase = true;            // the base level is the current level
	FString StatusText;             // the status line the HUD shows while StatusSeconds is above 0
	int32 ContractSeed = 0;         // seed of the offered contract; 0 draws one at deployment
	int32 ImpactDepth = 0;          // nesting depth of hit and blast resolution
	bool bPendingSave = false;      // a save of the run was asked for during a resolution
	bool bPendingCritical = false;  // that pending save must be critical
	FString PendingFailure;         // the first failure message raised during a resolution
	// ---- end lifecycle ----

	// ---- Level building (KVGameMode_Level.cpp) ----
	static constexpr float EnemyStandInH = 0.2857143f; // a soldier's centre above its floor, plus EnemyStandCm
	static constexpr float GuardianStandInH = 0.675f;  // the guardian's, plus EnemyStandCm
	static constexpr float EnemyStandCm = 5.0f;
	static constexpr float PropRaiseInH = 0.3f; // objective props stand this far above the sector point
	static constexpr const TCHAR* VariantCoverTag = TEXT("KV_VARIANT_COVER");
	static constexpr const TCHAR* TechSampleTag = TEXT("KV_TECH_SAMPLE");
	static constexpr const TCHAR* CuencaCueTag = TEXT("KV_CUENCA_CUE");

	// Builds the level of the profile's run: sectors, dressing, cues, then new objective props and enemies from
	// the seeds, or with bRestore exactly the saved enemies, props and shots; ends with the mech restored to the
	// run's Player state. A training run with a trial scene builds the training field instead. Never saves.
	void BuildExpedition(bool bRestore);
	// The fixed training field of the run's TrialScene, with its three enemies (or the saved actors).
	void BuildTrainingScene(bool bRestore);
	// The world point of sector Sector at the local offset (x, y; z follows the slope), turned by the sector's
	// yaw. An index outside Chunks logs one warning and answers for the nearest valid sector, or the bare offset
	// from the origin when there is no run or no sector.
	FVector GetSectorPoint(int32 Sector, const FVector& Offset) const;
	// The point of objective ObjectiveIndex: its sector's centre point.
	FVector GetObjectivePoint(int32 ObjectiveIndex) const;
	// A blocking route-variant cover at the sector point of (OffsetX, OffsetY), raised 0.45 H, SizeX x SizeY x
	// 0.9 H centimetres, turned by the sector's yaw; tagged VariantCoverTag when bTag.
	AActor* PlaceVariantCover(int32 Sector, double OffsetX, double OffsetY, double SizeX, double SizeY, bool bTag);
	// The three relay-basin cue structures at the first Control objective's sector (technical samples only).
	void BuildCuencaCues();
	// A collision-less cube part owned by Cue: LocalOffset turned by SectorYaw from the cue's location, Size in
	// centimetres, world rotation (Pitch, SectorYaw, Roll), absolute placement.
	UStaticMeshComponent* SpawnRouteCubePart(AActor* Cue, const FVector& LocalOffset, const FVector& Size,
		const FLinearColor& Color, float Pitch, float Roll, float SectorYaw);
	// Spawns an enemy at the record's place whatever it overlaps, applies the record and appends it to Enemies.
	AKVEnemy* SpawnEnemy(const FKVEnemyState& Record);
	// The guardian's escort: one kind-3 enemy in room 8 while none lives there, at most twice per guardian.
	void SummonGuardianEscort(AKVEnemy* Guardian);
	// A hostile shot of Enemy along the unit vector Direction with Damage and Speed (in H per second).
	AKVProjectile* FireEnemyShot(AKVEnemy* Enemy, const FVector& Direction, float Damage, float Speed);
	// ---- end level building ----

	// ---- Spawning props and projectiles from records (KVGameMode_Spawn.cpp) ----
	// Spawns a prop at the default transform, restores Record into it (which places it) and appends it to Props.
	// nullptr (logged) when the world gives no actor.
	AKVProp* SpawnProp(const FKVPropState& Record);
	// The same for a projectile, appended to Shots.
	AKVProjectile* SpawnProjectile(const FKVShotState& Record);
	// ---- end spawning ----

	// ---- Mission flow (KVGameMode_Mission.cpp) ----
	// StatusText = Text, StatusSeconds = Seconds.
	void SetStatusMessage(const FString& Text, float Seconds);
	// Adds the first min(6, Num) amounts of Bundle to the run's pending Loot; only for an active, non-training run.
	void AddPendingMaterials(const TArray<int32>& Bundle);
	// Not in the base, a game instance exists, the run is active and no failure is pending.
	bool IsInExpedition() const;
	// Bracket every projectile-hit and blast resolution; EndImpact requires a matching BeginImpact.
	void BeginImpact();
	void EndImpact();
	// Writes the live world into the run and saves the profile; the save's success.
	bool SaveRun(bool bCritical);
	// Completes objective ObjectiveIndex when it is the current one.
	void CompleteObjective(int32 ObjectiveIndex);
	// Ends the expedition as failed with Message as the notice; acts only outside the base with an active run.
	void FailExpedition(const FString& Message);
	// The share of the mech's acceleration the hazards leave: 1 in the base; cold and mud lower it outside.
	float GetHazardAccelerationFactor() const;
	// Seconds between melee attacks: longer in the cold outside the base.
	float GetMeleeCooldown() const;
	// Whether Enemy takes part now.
	bool IsEnemyActive(const AKVEnemy* Enemy) const;
	// ---- end mission flow ----

	// ---- Mission rules and interaction (KVGameMode_Rules.cpp) ----
	// The mech's "Interact" action: terminals in the base, props, extraction and cargo in an expedition.
	void Interact();
	// Puts the carried cargo down near the mech (bForced: also at its stored place); whether it was put down.
	bool DropCargo(bool bForced);
	// ---- end mission rules ----

	// ---- Objective readouts for the HUD and the menu (KVGameMode_Readouts.cpp) ----
	// Live, not dead enemies of the current objective's wave in its rooms ((Room - 2) / 2 == Stage); 0 without a
	// game instance or when the stage indexes no objective.
	int32 CountRemainingWaveEnemies() const;
	// "MISMA COTA", or "ARRIBA"/"ABAJO" with the height of the target over the mech's feet in H when it is at
	// least 0.6 H (relay and cargo targets judged 0.3 H lower); "MISMA COTA" in the base.
	FString GetHeightReadout() const;
	// The HUD's instruction line for the current stage ("BASE" in the base).
	FString GetObjectiveInstruction() const;
	// The point the HUD marks: the guardian arena, the extraction, the cargo or delivery terminal, the relay of
	// the step, the connected sector of a later survival wave, else the objective point; the mech in the base.
	FVector GetObjectiveTargetLocation() const;
	// ---- end readouts ----

	// ---- Automation harness (Automation/KVHarness*.cpp) ----
	// Records one case in TestCases (made on first use): the member Name becomes {"pass": bPass, "detail":
	// Detail}, replacing an earlier recording of Name in its place, and "KRVL_TEST PASS|FAIL <Name>: <Detail>" is
	// logged at Display.
	void RecordCase(const FString& Name, bool bPass, const FString& Detail);
	// A case store: a new, uninitialised game instance inside the running one with the QA flag (never the
	// automation flag, so the save fault hook never fires for it), SaveDir = running folder + "Cases" + Name
	// (made with its parents, never emptied: files an earlier process left there take part in the next save's
	// rotation), and a duplicate of the running profile with the run reset and Sequence and CriticalEpoch at 0.
	// nullptr without a running profile or when Name does not make a folder inside the running one.
	UKVGameInstance* MakeCaseInstance(const FString& Name);
	// The running game instance, nullptr outside a game.
	UKVGameInstance* GetRunningGameInstance() const;
	// The running profile folder's "Evidence" folder; empty without a running profile folder.
	FString GetEvidenceFolder() const;

	int32 TestPhase = 0;                       // step of the running check; 0 = not started
	float TestClock = 0.0f;                    // seconds accumulated by the running check
	TSharedPtr<FJsonObject> TestCases;         // the case record; null until the first case
	TSharedPtr<FJsonObject> TestMetrics;       // metrics of the checks that write them through it
	TSharedPtr<FJsonObject> TraversalMetrics;  // metrics of the traversal check and its reusers
	TSharedPtr<FKVLiveDriverState> LiveDriver; // the live-expedition driver's state between frames
											   // ---- end automation harness ----

	// ---- Check drivers, one file each under Automation/ ----
	// -KRVLTransactionTest (KVTransactionTest.cpp), one-shot: once TestClock (the engine's application delta)
	// reaches 0.5 s, TestPhase 1 and six commit-protocol cases on case stores, "transaction-contracts.json",
	// the exit request. DeltaSeconds is not used.
	void RunTransactionTest(float DeltaSeconds);
	// The robustness suite's disk fixtures (KVDiskFixtures.cpp): ten case folders under "Cases/" saved three times,
	// damaged or staged by hand and loaded once, recorded as "disk_" + fixture, then the schema case
	// "schema_unsafe_indices_and_bank". Writes nothing outside "Cases/", no evidence, no exit request.
	void RunDiskFixtureChecks();
	// Tests: called with a point name ("<store>:before_load") and the case store at the named points of the
	// store checks, so a test can disturb a folder and see its case fail. Empty in play.
	TFunction<void(const FString& Point, UKVGameInstance& Store)> StoreCheckHook;
	// ---- end check drivers ----

protected:
	// ---- Protected: lifecycle ----
	// ---- end protected lifecycle ----

	// ---- Protected: level building ----
	// ---- end protected level building ----

	// ---- Protected: mission flow and rules ----
	// ---- end protected mission flow and rules ----

private:
	// ---- Private state: lifecycle ----
	bool bDeferredStartDone = false; // DeferredStart runs once
									 // ---- end private lifecycle ----

	// ---- Private state: mission flow and rules ----
	// ---- end private mission flow and rules ----

	// ---- Private state: automation ----
	// ---- end private automation ----
};
