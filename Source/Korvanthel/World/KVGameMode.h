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

#include "Korvanthel/Automation/KVCheckSelection.h"
#include "Korvanthel/Data/KVChunk.h"
#include "Korvanthel/Data/KVEnemyState.h"
#include "Korvanthel/Data/KVPropState.h"
#include "Korvanthel/Data/KVShotState.h"

class AActor;
class AKVEnemy;
class AKVPawn;
class AKVProjectile;
class AKVProp;
class IPlatformClock;
struct FKVLiveDriverState;
struct FKVMutationCase;
class UKVGameInstance;
class UKVProfile;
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
	static constexpr int32 LootSeedMask = 0x169357;        // LootSeed = Seed XOR this
	static constexpr int32 TrainingSeedBase = 42000;       // a training run's Seed = its trial scene + this
	static constexpr int32 RouteAttemptBudget = 20;        // GenerateRoute attempts before the fallback route
	static constexpr int32 MinRouteSectors = 10;           // fewer refuse the deployment
	static constexpr int32 MaxActiveEnemies = 8;           // at most this many ordinary enemies take part at once
	static constexpr float ActivationRangeH = 7.0f;        // ordinary enemies take part within this (x H)
	static constexpr float GuardianRangeH = 10.0f;         // the guardian takes part within this (x H)
	static constexpr float ArenaQuietRangeH = 8.0f;        // during the guardian stage, others rest this near its arena
	static constexpr float AutosaveIntervalSeconds = 5.0f; // the non-critical autosave of expedition time
	static constexpr int32 GuardianStage = 3;              // Stage while the guardian fight is current
	static constexpr int32 ExtractionStage = 4;            // Stage once the guardian is dead
	static constexpr int32 GuardianRoom = 8;               // the guardian's arena sector and its escort's room
	static constexpr int32 ExtractionSector = 9;           // the extraction circle's sector
	static constexpr const TCHAR* VariantOption = TEXT("KRVLVariant=");
	static constexpr const TCHAR* SamplesSwitch = TEXT("KRVLSamples");

	// Deploys a new run from the profile's loadout (a training run when bTraining; PreviewDesign 0 or more tries a
	// known recipe on a training run started in the base). All or nothing: a refusal leaves its text in the game
	// instance's Notice and changes nothing in memory or on disk. After the level is built a failed critical
	// save returns false, logs no event and leaves the menu open (saving is then blocked).
	[[nodiscard]] bool StartExpedition(bool bTraining, int32 PreviewDesign);
	// Rebuilds the level of the active run from its saved state and closes the menu; nothing without an active
	// run or while saving is blocked. A counting extraction must be confirmed again.
	void ResumeExpedition();
	// Restarts the current training scene in place (counters, loot and found mods cleared), critically saved;
	// its event is logged only after that save succeeded.
	void ResetTrial();
	// Writes the live world into the run (outside the base with an active run) and saves the profile. Returns
	// the save's result; false when skipped (no game instance or mech, saving blocked), true when deferred to
	// the end of the current hit or blast resolution.
	bool SaveRun(bool bCritical);
	// The world capture of SaveRun alone: the mech, every listed enemy (dead ones too), prop (a carried cargo
	// keeps its stored place) and unresolved projectile, and the loot stream's state. Needs GI and a profile.
	void CaptureWorldIntoRun();
	// Bracket every projectile-hit and blast resolution; the end of the outermost applies the first failure
	// raised inside it, else one save (critical when any request was). EndImpact without BeginImpact is a bug.
	void BeginImpact();
	void EndImpact();
	// Not in the base, a game instance with an active run, and no failure pending from a resolution.
	bool IsInExpedition() const;
	// The endings: a last save of the run, its settlement, then back to the base with the menu on "MISION".
	// Extraction banks the run (unless it is a training run); failure sets Message before the settlement's
	// notice (only the first message of a resolution counts); abandonment returns to the base in any case.
	void CompleteExtraction();
	void FailExpedition(const FString& Message);
	void AbandonExpedition();
	// Builds the base and opens the menu on "MISION".
	void ReturnToBase();
	// Completes objective Index when it is the current, unfinished one: loot, Stage + 1, event, status, save.
	void CompleteObjective(int32 Index);
	// Adds the first six amounts of Bundle to the run's pending loot (active, non-training runs only); each sum
	// saturates at the largest int32.
	void AddPendingMaterials(const TArray<int32>& Bundle);
	// An enemy's death: melee count, the guardian's reward and the stage change, or a loot prop; a critical
	// save unless bMelee (the finisher saves itself).
	void OnEnemyKilled(AKVEnemy* Enemy, bool bMelee);
	// Whether Enemy takes part now (the eight rules of participation). No allocation.
	bool IsEnemyActive(const AKVEnemy* Enemy) const;
	// Windup 0 on every live enemy that is not active.
	void CancelInactiveWindups();
	// Live, active enemies with a positive Windup.
	int32 CountWindingUpEnemies() const;
	void SetStatusMessage(const FString& Text, float Seconds);
	// The share of the mech's acceleration the hazards leave: 1 in the base; cold and mud lower it outside.
	float GetHazardAccelerationFactor() const;
	// Seconds between melee attacks: longer in the cold outside the base.
	float GetMeleeCooldown() const;

	// Tests: replaces GenerateRoute in StartExpedition when set (same arguments, same contract).
	TFunction<TArray<FKVChunk>(int32 RouteSeed, float HeightUnit, bool& bOutFallback, int32 AttemptBudget)>
		RouteGeneratorOverride;
	// ---- end mission flow ----

	// ---- Mission rules and interaction (KVGameMode_Rules.cpp) ----
	static constexpr float WaveDelaySeconds = 5.0f;         // between the waves of an objective
	static constexpr float ExtractionSecondsNeeded = 10.0f; // inside the circle to extract
	static constexpr float ObjectiveActivationRangeH = 7.0f;

	// The mech's "Interact" action: terminals in the base, the extraction, the nearest usable prop or dropping
	// the cargo in an expedition. Nothing without a mech or while it is downed.
	void Interact();
	// Puts the carried cargo down near the mech (bForced: also at or around its stored place, without the reach
	// test); whether it was put down. False when the run is not carrying or no live cargo of the stage exists.
	bool DropCargo(bool bForced);
	// The placement test of a cargo drop at Candidate (bWithReach adds the clear line from the mech before and
	// the same-floor reach after the ground trace): ground below with a normal Z of at least 0.66, the spot the
	// hit raised by 0.3 H + 2 in OutPlacement, and a free box there. OutPlacement is set only on true.
	bool PlacementGroundTest(const FVector& Candidate, bool bWithReach, const AKVProp* Cargo,
		FVector& OutPlacement) const;
	// The status line of wave Wave (0..2) of objective ObjectiveIndex, for 5 s.
	void ShowWaveMessage(int32 ObjectiveIndex, int32 Wave);
	// The check drivers of this frame, as the selection says; true when the mission rules follow.
	bool DispatchChecks(float DeltaSeconds);
	// The rules after the dispatch: the saving-blocked menu, then during an expedition the autosave, objective
	// activation, waves, relays, extraction and the list upkeep.
	void RunMissionRules(float DeltaSeconds);

	FKVCheckSelection CheckSelection; // read from the command line at begin of play
	// Tests: when set, called with the row of GetCheckTable instead of that row's driver.
	TFunction<void(int32 Row, float DeltaSeconds)> CheckDriverOverride;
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
	// Each is called by the tick once per frame while its switch selects it, with the frame's delta seconds; it
	// keeps its progress in TestPhase and TestClock and, when finished, sets its final phase and asks to quit.
	// -KRVLFirstExpedition (KVFirstExpeditionCheck.cpp): TestClock takes DeltaSeconds, also while paused; nothing
	// before 0.5 s. With -KRVLHistoricalReport one frame of the historical cases, "historical-report-contracts.json"
	// and the exit; otherwise the phase TestPhase names (0 to 5), each 0.5 s after the last, then 99 and the exit.
	void RunFirstExpeditionTest(float DeltaSeconds);
	// The phase of TestPhase: 0 deploys seed 73129, the serialisation and preference cases, opens HERENCIA; 1 and 2
	// walk HERENCIA and CUENCA; 3 to 5 read the HUD; 5 writes "first-expedition-contracts.json" (UTF-8).
	void RunFirstExpeditionPhase();
	// "authentic_resolved_report_loaded", "historical_narrative_not_rewritten", "historical_deposit_not_repeated"
	// on the running profile's settled run and its report, in a new TestCases.
	void RunHistoricalReportCases();
	// TestPhase 99 and the exit request.
	void FinishFirstExpeditionCheck();
	void RunReportCacheTest(float DeltaSeconds);
	void RunPreferenceReliabilityTest(float DeltaSeconds);
	void RunLoreTest(float DeltaSeconds);
	void RunConsolidationTest(float DeltaSeconds);
	void RunLiveExpeditionTest(float DeltaSeconds);
	// -KRVLActivePersistenceTest (KVActivePersistenceCheck.cpp and its _Crash, _States files): donors, the crash
	// and its verification, or the six-state run; TestClock by the frame's delta, idle at 99 or below 0.6 s.
	void RunActivePersistenceTest(float DeltaSeconds);
	FJsonValueArray ActiveSaveRows;         // the six-state run's save rows, one per saved state
	double ActivePreviousCallSeconds = 0.0; // platform seconds of the driver's previous call, 0 before the first
	void RunEnduranceTest(float DeltaSeconds);
	void RunClarityTest(float DeltaSeconds);
	void RunRepairTest(float DeltaSeconds);
	// The repair check's "navigation" group (KVNavigationRepairCase.cpp), called once by RunRepairTest after it
	// set TestPhase to 1: eight arenas of 50 simulated seconds with one real enemy each, 40 cases,
	// "repair-navigation.json", the exit request. A bad -KRVLNavigationPattern= or -KRVLNavigationSeed= logs one
	// error line, writes "{}" and asks to quit.
	void RunNavigationRepairCase();
	void RunEnemyTest(float DeltaSeconds);
	void RunTraversalTest(float DeltaSeconds);
	void RunWeaponTimingTest(float DeltaSeconds);
	void RunExpeditionTest(float DeltaSeconds);
	void RunMovementTest(float DeltaSeconds);
	void RunReadoutTest(float DeltaSeconds);
	void RunSpatialTest(float DeltaSeconds);
	void RunSettingsTest(float DeltaSeconds);
	void RunRobustnessSuite(float DeltaSeconds);
	// One route of the robustness suite's physical-route check (KVPhysicalRouteCheck.cpp): route Index 0..38
	// at its scale, objective cycle and seed (a fallback route forced beyond 35), probed with a capsule of the
	// mech's size; records "physical_route_%02d" and returns its pass. False without a case when the expedition
	// does not start. The expedition stays active.
	bool RunPhysicalRouteChecks(int32 Index);
	void RunDefaultAutomation(float DeltaSeconds);
	// The live check's checkpoint evidence at the end of play (automation with -KRVLLiveExpedition only).
	void WriteLiveCheckpoint();
	// -KRVLTransactionTest (KVTransactionCheck.cpp), one-shot: once TestClock (the engine's application delta)
	// reaches 0.5 s, TestPhase 1 and six commit-protocol cases on case stores, "transaction-contracts.json",
	// the exit request. DeltaSeconds is not used.
	void RunTransactionTest(float DeltaSeconds);
	// -KRVLStateValidation (KVStateValidationCheck.cpp), one-shot after 0.5 s of TestClock (application delta):
	// settles any active run as failed, starts the expedition of seed 73129, snapshots it, runs the cases below on
	// a duplicate, settles again, rebuilds the base, writes "state-contracts.json" and asks to quit.
	void RunStateValidationTest(float DeltaSeconds);
	// The state-validation cases on Template (a duplicate of the running profile right after an expedition
	// started; it is extended by one shot and one loot prop): the template case, the 35 rejections, the blocked
	// rollback, the healthy roundtrip, the overshoots and the unsafe save, recorded in that order.
	void RunStateValidationCases(UKVProfile& Template);
	// One rejection case of that check: a store of the (extended) template under "Cases/<Case.Name>", two saves,
	// the mutation, a raw snapshot of it, its decoding and the store's load, recorded as "state_reject_" + Name.
	void RecordStateRejection(const UKVProfile& Template, const FKVMutationCase& Case);
	// -KRVLReportCache (KVReportCacheCheck.cpp): TestClock takes DeltaSeconds, also while paused; once it reaches
	// 0.5 s, one frame: a run left active is settled, the seed-73129 expedition deployed (priority cycle 2), the
	// cases below, "report-cache-contracts.json" (UTF-8), TestPhase 99 and the exit request.
	// The report-cache cases on stores under "ReportCache/" copied from the running profile's active run: the 29
	// cache contracts, then "cold_reopen", "failed_profile_publication", "failed_report_publication_retry" and
	// "frozen_resolved", recorded in that order.
	void RunReportCacheCases();
	// The robustness suite's disk fixtures (KVDiskFixturesCheck.cpp): ten case folders under "Cases/" saved three times,
	// damaged or staged by hand and loaded once, recorded as "disk_" + fixture, then the schema case
	// "schema_unsafe_indices_and_bank". Writes nothing outside "Cases/", no evidence, no exit request.
	void RunDiskFixtureChecks();
	// Tests: called with a point name ("<store>:before_load") and the case store at the named points of the
	// store checks, so a test can disturb a folder and see its case fail. Empty in play.
	TFunction<void(const FString& Point, UKVGameInstance& Store)> StoreCheckHook;
	// The repair check's delegated cases (-KRVLRepairTest with -KRVLRepairCase=): "arc" (KVArcCase.cpp) and
	// "historical" (KVOriginalStateCase.cpp) run once with TestPhase already 1, write their evidence and ask to
	// quit; "soak" (KVSoakCase.cpp) is called every frame and keeps its own phases (0, 1, 99).
	void RunArcCase();
	void RunOriginalStateCase();
	void RunSoakCase(float DeltaSeconds);
	// The soak's state: start (clock seconds, resident bytes after the setup), peaks, counters and the budget
	// flag, which stays true while every frame kept saving allowed, the expedition live, at most two windups and
	// a finite mech position.
	double SoakStartSeconds = 0.0;
	uint64 SoakStartMemory = 0;
	uint64 SoakPeakMemory = 0;
	int32 SoakFrames = 0;
	int32 SoakSnapshots = 0;
	int32 SoakPeakShots = 0;
	int32 SoakRebuilds = 0;
	bool SoakBudgetOk = true;
	int32 SoakSetupNextId = 0; // the run's NextId right after the setup (a shorter test soak's attack figure)
	int32 SoakSeconds = 0;     // the soak's length, read from the command line once at the setup
	// The soak's monotonic clock; nullptr reads the process clock. Tests hand in a manual clock.
	const IPlatformClock* SoakClock = nullptr;
	// Tests: called by the repair check at named points ("arc_bomb:before_second_detonation" with the spent bomb,
	// which the hook may replace) so a test can disturb exactly one case. Empty in play.
	TFunction<void(const FString& Point, AActor*& Subject)> RepairCheckHook;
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
