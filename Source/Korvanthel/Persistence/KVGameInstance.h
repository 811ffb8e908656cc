#pragma once

// UKVGameInstance: the one object that owns what persists: the profile, the profile folder and every file in it,
// the lock that keeps other processes out of that folder, the preferences, the save timings and the menu state
// that outlives a menu rebuild. Init chooses the folder, takes the lock and loads or creates the profile;
// Shutdown releases the lock. Extra instances made with NewGameInstanceObject are never initialised: the checks
// set SaveDir, the flags and Profile by hand, and nothing here depends on Init having run for them.
// Times are milliseconds unless named otherwise; every text is the player's Spanish.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/ExclusiveFileLock.h"
#include "Core/Function.h"
#include "Core/Guid.h"
#include "Core/Map.h"
#include "Core/String.h"
#include "CoreUObject/ObjectPtr.h"
#include "Engine/GameInstance.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVTypes.h"
#include "Korvanthel/Persistence/KVPreferences.h"
#include "Korvanthel/Persistence/KVProfileFolder.h"
#include "Korvanthel/Persistence/KVRunReport.h"
#include "Korvanthel/Persistence/KVSaveFaultCheckpoint.h"
#include "Korvanthel/Persistence/KVSnapshotFolder.h"

class APlayerController;
class IKVUserSettings;
class IPlatformClock;

class UKVGameInstance : public UGameInstance
{
	DECLARE_CLASS(UKVGameInstance, UGameInstance)

public:
	// Left in SaveError when profile.lock cannot be taken at start-up.
	static constexpr const TCHAR* LockRefusedText = TEXT("Otro proceso esta usando este perfil, o la carpeta no "
														 "permite escribir. Cierra esa instancia antes de abrir otra.");
	static constexpr const TCHAR* LockFileName = TEXT("profile.lock");

	// Every member takes the default below; the only place that clears bSaveBlocked.
	UKVGameInstance();
	// Closes profile.lock if it is still held.
	~UKVGameInstance() override;

	// Engine start-up, before any world exists: the base initialisation, then StartUp with the process's command
	// line, environment and folders.
	void Init() override;
	// Releases profile.lock (the profile is not saved here), then the engine's shutdown.
	void Shutdown() override;

	// Init's own steps, in order: switches and folder, SaveDir logged once, the folder created, profile.lock
	// taken (else saving blocked with LockRefusedText and the folder read-only), the profile loaded, or created:
	// an unsaved placeholder while saving is blocked, else granted and saved critically; then the preferences.
	void StartUp(const FKVStartupEnvironment& Environment);

	// False for an uninitialised instance whose SaveDir was never set: every profile file operation refuses then.
	bool HasProfileFolder() const { return !SaveDir.IsEmpty(); }
	// SaveDir joined with a file or folder path inside it ("current.kvs", "Reports/<id>.json"). False, and
	// OutPath untouched, when SaveDir is empty or RelativePath is empty, absolute or climbs out with "..", so no
	// operation ever lands at the file-system root or in the working folder.
	[[nodiscard]] bool MakeProfilePath(const FString& RelativePath, FString& OutPath) const;
	// True after Init could not take profile.lock: the folder may belong to another running process, so the load
	// may read, decode and install a profile but must not write, move or delete any file in it.
	bool IsProfileFolderReadOnly() const { return bProfileFolderReadOnly; }
	// True while this instance holds profile.lock.
	bool HoldsProfileLock() const { return ProfileLock.IsHeld(); }

	// Appends one line to events.jsonl in SaveDir (KVEventLog.h): UTC now, Kind, Detail, the QA and automation
	// flags and the run id. Made also while saving is blocked. True when the line was appended; most callers
	// ignore the result (a lost line must not disturb what logged it), the menu's feedback form does not.
	bool LogEvent(const FString& Kind, const FString& Detail);
	// The save fault hook, called at every save phase: returns at once unless bAutomation is set and FaultPhase
	// equals Phase ignoring case. Then it writes Evidence/save-checkpoint.ready.json (KVSaveFaultCheckpoint.h)
	// and never returns, waiting for the outside driver to end the process; with FaultHoldOverride set it runs
	// that instead of the wait and returns.
	void SaveFaultCheckpoint(const FString& Phase);
	// The observer of the save's phases and staged writes: the fault checkpoint while bAutomation is set, else
	// null (a normal run).
	IKVSavePhaseObserver* GetSavePhaseObserver();

	// The store's clock: UTC for the profile clock, the save counters, the run report and the event log, and the
	// monotonic clock of the save timings. The process clock unless a test gives another (also on instances that
	// are never started up); the caller keeps it alive while it is set, and nullptr restores the process clock.
	void SetClock(const IPlatformClock* InClock) { Clock = InClock; }
	const IPlatformClock& GetClock() const;

	// The crash-safe profile store (KVGameInstance_Save.cpp, KVGameInstance_Load.cpp; files, phases and texts in
	// KVProfileStore.h). Saves Profile into SaveDir: validation, serialisation, the staged snapshot, on a critical
	// save the commit epoch, then the rotation of the three generations, each phase announced to
	// SaveFaultCheckpoint. True only when the new snapshot was published. False at once, with no change, while
	// saving is blocked or without a profile; every other false blocks saving with its reason in SaveError.
	[[nodiscard]] bool SaveProfile(bool bCritical);
	// Chooses, repairs and installs the profile of SaveDir. True when Profile was set (and any migration save
	// succeeded). False for a fresh folder (saving still allowed, Profile untouched) or a refused load (saving
	// blocked, reason in SaveError).
	[[nodiscard]] bool LoadProfile();
	// Reads and verifies one snapshot file. On true OutProfile is a new, structurally valid profile inside this
	// instance; on false OutReason holds the failing step's text and OutProfile is untouched.
	[[nodiscard]] bool DecodeProfileFile(const FString& Path, UKVProfile*& OutProfile, FString& OutReason);
	// Applies the migrations (KVProfileMigration.h) to Profile in memory, appending the revision note to Notice
	// when the mod spaces are cut; returns whether anything changed. Does not save. False at once without a
	// profile or while saving is blocked.
	bool MigrateProfile();

	// Arsenal, factory and settlement operations (KVGameInstance_Arsenal.cpp, _Factory.cpp, _Settlement.cpp; texts
	// in KVArsenal.h). To refuse is to return false with nothing changed and Notice as it was; to reject is to
	// return false with nothing changed and the rejection text in Notice. An operation that changes the profile
	// leaves its notice and returns the result of a critical SaveProfile (a failed save keeps the change in memory
	// and blocks saving); its event line is appended only once that save has succeeded.
	// Modifiable: a profile exists, its run is not active and saving is not blocked.
	bool CanModifyProfile() const;
	// Profile-clock seconds: the larger of UTC now + QaClockOffset and MaxObservedUtc; UTC now without a profile.
	// Reading it never changes MaxObservedUtc (the save raises it).
	double GetProfileClock() const;
	// Owned copies of mod Kind, leaving out the mounted ones when bSkipMounted; 0 without a profile.
	int32 CountFreeModCopies(int32 Kind, bool bSkipMounted) const;
	// The deploy precondition, in order: saving not blocked (OutMessage = SaveError), no active run, valid stats
	// of the loadout with the owned copies (OutMessage = their message), every slot's piece owned, of the slot's
	// design and used once. True leaves OutMessage untouched; so does false without a profile.
	[[nodiscard]] bool ValidateLoadoutForDeploy(FString& OutMessage) const;
	// Fits the owned piece PieceId into Slot keeping the slot's mods. Refused when not modifiable or Slot is out of
	// range; rejected for an unowned piece or one of another slot. True without saving when already there.
	[[nodiscard]] bool EquipPiece(int32 Slot, const FGuid& PieceId);
	// Equips the owned piece after the slot's one among those of this slot, in Pieces order (the first when the
	// slot's piece is not among them); rejected with fewer than two.
	[[nodiscard]] bool CyclePiece(int32 Slot);
	// Mounts exactly Count copies of mod Kind on Slot, taking the free copies in Mods order. Refused when not
	// modifiable, for a slot or kind out of range; rejected for a count outside 0..MaxModsPerPiece, a kind the slot
	// does not allow, a slot without room or too few free copies. Logs "mod_count". The notice warns when the
	// added copies no longer improve the stats because of the caps.
	[[nodiscard]] bool SetModCopies(int32 Slot, int32 Kind, int32 Count);
	// SetModCopies with the copies of Kind now on Slot plus Change (which may be negative); refused without a
	// profile or with Slot out of range.
	[[nodiscard]] bool AddModCopies(int32 Slot, int32 Kind, int32 Change);
	// Mounts on the opposite slot the same kinds as Slot, in order, with distinct free copies, replacing what it
	// held; all or nothing. Rejected for a middle slot, an incompatible or unowned copy, or missing free copies.
	[[nodiscard]] bool MirrorModsToOppositeSide(int32 Slot);
	// Empties every slot's mods; the copies stay owned and become free.
	[[nodiscard]] bool ClearAllMods();
	// Destroys the first free copy of Kind for one Electronicos; rejected when every copy is mounted or none is
	// owned. Notice keeps its text on success.
	[[nodiscard]] bool SacrificeMod(int32 Kind);
	// Destroys the first owned piece of Design that is neither equipped nor the source of an open kit, refunding
	// a quarter (rounded down) of its Aleacion, Electronicos, Actuadores and Compuesto cost. Refused for a design
	// outside the catalogue, when not modifiable, or when it would leave fewer than one piece for its body slot;
	// rejected when every piece of the design is protected. Notice keeps its text on success.
	[[nodiscard]] bool RecyclePiece(int32 Design);
	// Starts an order for a new piece of Design on the profile clock, paying its cost. Refused when not modifiable
	// or for a design outside the catalogue; rejected for a locked recipe, an open order of the design or missing
	// resources. Logs "craft_start" with the design's id.
	[[nodiscard]] bool StartCraft(int32 Design);
	// Starts the 1200 s T1 kit of the owned piece PieceId, paying the kit cost; the piece stays equipped and
	// usable. Refused when not modifiable or for an unowned piece; rejected without a T1 design, with its recipe
	// locked, with an open order of the piece or the design, or with missing resources. Logs "upgrade_start".
	[[nodiscard]] bool StartUpgrade(const FGuid& PieceId);
	// Cancels an open order that is not finished yet, refunding its whole cost; refused otherwise.
	[[nodiscard]] bool CancelOrder(int32 OrderIndex);
	// Delivers an open, finished order: a new piece, or the kit installed on its source piece in place (its id,
	// slots and mods stay; rejected when the source is gone or no longer of the base design). Refused otherwise.
	[[nodiscard]] bool CollectOrder(int32 OrderIndex);
	// The starting inventory (KVInitialInventory.h), with the laboratory extras when bQaProfile; nothing when it
	// was granted before or without a profile. Does not save.
	void GrantInitialInventory();
	// Settles the active run once: "EXTRACTED" banks its loot, found mods and the recipes of completed families,
	// a training run becomes "TRAINING", otherwise "ABANDONED" (Resolution equal to it in any case) or "FAILED",
	// banking nothing. The run id joins ResolvedRuns, the run ends, the migrations run and the profile is saved
	// critically; then Notice holds the outcome's text and the event is logged. Refused without a profile, while
	// saving is blocked, for an inactive or already settled run. A failed save returns false with the pending-result
	// notice and logs nothing.
	[[nodiscard]] bool ResolveRun(bool bExtracted, const FString& Resolution);

	// The run report (KVGameInstance_Report.cpp, KVRunReport.h): rewrites Reports/<run id>.json for the profile's
	// run after a save. True when it was published or there was nothing to write (no profile, no run id); false
	// while saving is blocked or when building, staging or moving fails, leaving the previous report in place.
	[[nodiscard]] bool WriteRunReport();
	// The run status code and summary of the profile's run (KVRunStatus.h) with this instance's bSaveBlocked;
	// the summary carries the resumed prefix when the run is the one resumed in this process.
	FString GetExpeditionStatusCode() const;
	FString GetExpeditionSummaryText() const;
	// The report cache's rebuild counters under the names the checks read.
	int32 LoadoutReportRebuilds() const { return ReportLoadoutBuilds; }
	int32 RouteReportRebuilds() const { return ReportRouteBuilds; }
	int32 EncounterReportRebuilds() const { return ReportEncountersBuilds; }
	int32 OrdersReportRebuilds() const { return ReportOrdersBuilds; }
	// The checks' one way into the report cache: empties the cached loadout, route and encounters texts, so the
	// next report builds those sections anew; their keys and the counters stay. Refused (false, nothing changed)
	// unless bAutomation is set.
	[[nodiscard]] bool EmptyReportSectionTexts();

	// Preferences, key bindings and the graphics trial (KVGameInstance_Preferences.cpp, _Bindings.cpp and
	// _Graphics.cpp; the record and its file in KVPreferences.h, the actions in KVKeyBindings.h). Each operation
	// reports only through its return value and Notice.
	// Preferences = the defaults with the profile's mirrored Sensitivity (clamped to 0.25..3, 1 when not finite),
	// InvertY and ReducedMotion, then preferences.json of SaveDir; when that fails while it or
	// preferences.previous.json is there, the backup (whose failure leaves those values) with
	// bPreferencesRecovered and the recovery notice. Then the trial is cleared (a running one is put back on
	// screen first), PendingVideo = Preferences.Video and ConfirmedPreferences = Preferences. Never fails.
	void LoadPreferences();
	// Publishes the working copy through preferences.json.writing, verified by reading it back, keeping the last
	// valid file as preferences.previous.json. True: both copies are the record read back, the profile's mirrored
	// fields follow it (the profile is not saved) and Notice confirms. False: Preferences = ConfirmedPreferences
	// and Notice = the reason plus the "No se aplicaron..." suffix; preferences.json keeps its bytes and so does
	// the backup, unless the notice says that it needs review.
	[[nodiscard]] bool SavePreferences();
	// The volume of a two-dimensional sound: Gain clamped to 0..1 (NaN counts as 1) x master x effects gain.
	float EffectGain(float Gain) const;

	// Rebuilds Controller's mappings from the working keys after flushing its held keys: "Forward"/"Right" axes
	// (scales 1, -1, -1, 1) for bindings 0..3, actions named after bindings 4..15, the fixed "Turn" (MouseX, 1),
	// "Look" (MouseY, -1) and "Pause" (Escape), and "NextTarget" on MouseScrollDown too while it holds
	// MouseScrollUp. Nothing without a controller or its player input.
	void ApplyBindings(APlayerController* Controller);
	// Binds one action to Key and saves. Refused, keys unchanged: a key the filter refuses (reserved-key notice)
	// or one that conflicts with another action (notice naming it). True after a successful save, with the
	// bindings applied again to the first local player controller; a failed save puts the key back, keeps its
	// notice and returns false.
	[[nodiscard]] bool RebindAction(int32 ActionIndex, const FKey& Key);
	// The 16 default keys, saved; a failed save puts the previous keys back and keeps its notice. The bindings
	// are applied again to the first local player controller either way.
	void RestoreDefaultKeys();
	// The long display name of the key bound to ActionName (any case); "ESC" for "Pause" and unknown names.
	FString GetKeyLabel(FName ActionName) const;

	// Pushes an allowed tuple into the game user settings, vertical sync off; nothing for a tuple that is not
	// allowed or without settings. The preferences are not saved and no settings file is written.
	void ApplyVideoSettings(const FKVVideoSettings& Video);
	// Shows PendingVideo for 15 monotonic seconds, RollbackVideo = Preferences.Video. False, with no change and
	// no notice, while a trial runs, while saving is blocked or when PendingVideo is not allowed.
	[[nodiscard]] bool StartGraphicsTrial();
	// Before the deadline: saves PendingVideo as the video; true ends the trial and confirms the mode, false
	// reverts and keeps the save's notice. False without a trial; at or after the deadline it reverts instead.
	[[nodiscard]] bool ConfirmGraphics();
	// While a trial runs: RollbackVideo back on screen and in PendingVideo, the trial ended, its notice.
	void RevertGraphics();
	// Every controller tick: true when it has just reverted a trial whose deadline was reached.
	bool TickGraphicsTrial();

	TObjectPtr<UKVProfile> Profile;     // the loaded, new or placeholder profile; reflected, keeps it alive
	FString SaveDir;                    // absolute profile folder; holds every profile file, Reports/, Evidence/
	FString Notice;                     // the one notice line the menu shows under its tabs (hidden when empty)
	FString SaveError;                  // why saving is blocked, or the last load or save error
	bool bQaProfile = false;            // laboratory profile ("QA" folder, laboratory inventory, "qa" in events)
	bool bAutomation = false;           // "-KRVLAutoTest": "Automation" folder, checks dispatched, fault hook armed
	bool bSaveBlocked = false;          // saving blocked for the rest of the process; only the constructor clears it
	FGuid ResumedRunId;                 // the run resumed in this process; zero when one starts
	bool bShowTechnicalDetails = false; // menu: EQUIPO shows technical details
	FGuid SelectedCopy;                 // menu: piece copy chosen for comparison or last equipped from a row
	TSet<int32> ExpandedDesigns;        // menu: EQUIPO copy groups listed one by one, slot * 100 + design
	int32 PriorityObjectiveCycle = 0;   // menu: contract option "Priorizar objetivo", modulo 6
	int32 GuaranteedModCycle = 0;       // menu: contract option "Mod garantizado", modulo 12
	int32 SelectedSlot = 19;            // menu: EQUIPO body slot 0..24
	FString MenuPage = TEXT("MISION");  // menu: the current page; the rebuild dispatches on it
	FString FeedbackNote;               // menu: AYUDA feedback note, at most 2000 characters
	FKVPreferences Preferences;         // working copy of the player's preferences
	FKVVideoSettings PendingVideo;      // chosen in the options, not yet confirmed
	FKVVideoSettings RollbackVideo;     // restored when a graphics trial is not confirmed
	int32 OptionsTab = 0;               // menu: OPCIONES sub-page 0..3
	double GraphicsTrialDeadline = 0.0; // platform monotonic seconds at which an unconfirmed trial reverts
	bool bGraphicsTrialActive = false;  // a graphics trial is running
	bool bPreferencesRecovered = false; // the preferences came from the backup file at load
	int32 FeedbackCategory = 0;         // menu: feedback category 0..4
	int32 FeedbackScore = 3;            // menu: feedback rating 1..5
	int32 TrialSceneCycle = 0;          // menu: fixed-scene choice 0..2
	int32 SlotGroup = 3;                // menu: EQUIPO slot group 0..4
	double LastSaveMs = 0.0;            // duration of the last successful save
	double SaveMsTotal = 0.0;           // sum over the process
	double SaveMsMax = 0.0;             // maximum over the process
	int32 SaveCount = 0;                // successful saves in this process
	double LastValidationMs = 0.0;      // the four phases of the last successful save; they add up to LastSaveMs
	double LastSerializationMs = 0.0;
	double LastPublicationMs = 0.0;
	double LastReportMs = 0.0;
	double ValidationMsTotal = 0.0; // the four phase sums over the process
	double SerializationMsTotal = 0.0;
	double PublicationMsTotal = 0.0;
	double ReportMsTotal = 0.0;
	FString FaultPhase; // save phase at which the save fault checkpoint stops (checks only)
	TFunction<void(const FString&)> FaultHoldOverride; // tests: replaces the checkpoint's endless wait (gets Phase)
	int32 ReportOrdersBuilds = 0;                      // run report: rebuilds of the orders section in this process
	int32 ReportLoadoutBuilds = 0;                     // run report: rebuilds of the loadout section
	int32 ReportRouteBuilds = 0;                       // run report: rebuilds of the route section
	int32 ReportEncountersBuilds = 0;                  // run report: rebuilds of the encounters section
	FKVPreferences ConfirmedPreferences;               // the last saved and confirmed preferences
	TArray<uint8> PayloadBuffer;                       // the save's reusable buffers: emptied per save, storage kept
	TArray<uint8> FileBuffer;
	TArray<uint8> BlobBuffer;
	TArray<FKVOrder> ReportOrdersKey;       // run report cache: the orders the orders section was built from
	FString ReportOrdersJson;               // the orders section as condensed JSON
	FKVLoadout ReportLoadoutKey;            // the run loadout the loadout section was built from
	TArray<FKVModCopy> ReportModsKey;       // the profile's mod copies the loadout section was built from
	TArray<FKVChunk> ReportChunksKey;       // the run chunks the route section was built from
	TArray<FKVEnemyState> ReportEnemiesKey; // the run enemies the encounters section was built from
	FString ReportLoadoutJson;              // the three run sections as condensed JSON
	FString ReportRouteJson;
	FString ReportEncountersJson;
	FString ReportText;                              // the whole last report, reused as the writer's buffer
	int32 ReportGeometry = 0;                        // weapon geometry computed with the loadout section
	int32 ReportBehavior = 0;                        // weapon behaviour computed with the loadout section
	FExclusiveFileLock ProfileLock;                  // held on SaveDir/profile.lock from Init to Shutdown
	IKVUserSettings* UserSettingsOverride = nullptr; // tests: take the video calls instead of the engine's

private:
	// Takes profile.lock in SaveDir; on failure blocks saving and marks the folder read-only.
	void AcquireProfileLock();
	// The unsaved stand-in while saving is blocked: six zero resources and 25 slots showing their own index.
	void InstallPlaceholderProfile();

	// Start-up calls into the profile store and the arsenal, which live in their own files.
	// The snapshot store's load of SaveDir; its result is not used by the start-up.
	void StartUpLoadProfile();
	// The starting inventory of a new profile; the store's critical save follows it.
	void StartUpGrantInitialInventory();
	// The first critical save of a new profile; a failure blocks saving as any failed save does.
	void StartUpSaveNewProfile();
	// The preferences of SaveDir with recovery from the backup file.
	void StartUpLoadPreferences();
	// A critical save, then the event line Kind/Detail only when the save succeeded; the save's result.
	[[nodiscard]] bool SaveCriticalThenLog(const FString& Kind, const FString& Detail);

	// Profile store steps. BlockSaving sets bSaveBlocked and SaveError and returns false; RefuseLoad does the same
	// for a load, except that it keeps the lock's text when the folder is read-only.
	bool BlockSaving(const FString& Reason);
	bool RefuseLoad(const FString& Reason);
	// Stages FileBuffer, commits the epoch of a critical save, rotates the generations and publishes.
	[[nodiscard]] bool PublishSnapshot(bool bCritical);
	// The file rules of SaveDir, made again whenever SaveDir changed (the checks set it by hand).
	FKVSnapshotFolder& GetSnapshotFolder();
	// UTC now as Unix seconds with the millisecond fraction, and monotonic seconds, from GetClock().
	double ClockUtcSeconds() const;
	double ClockSeconds() const;

	bool bProfileFolderReadOnly = false;       // Init could not take profile.lock; see IsProfileFolderReadOnly
	FKVReportSplice ReportSplice;              // the run report's file bytes with its sections converted once
	FJsonStreamWriter ReportHeadWriter;        // the run report's members before its sections, streamed
	FKVSnapshotFolder SnapshotFolder;          // the file rules of SaveDir (see GetSnapshotFolder)
	FKVSaveFaultInjector FaultInjector{*this}; // the save phase observer under automation
	const IPlatformClock* Clock = nullptr;     // the store's clock; nullptr: the process clock
};

// A further game instance inside Outer that is never initialised as the running one: no lock, no profile, no
// preferences, an empty SaveDir and every flag false until the caller sets them.
UKVGameInstance* NewGameInstanceObject(UObject* Outer);
