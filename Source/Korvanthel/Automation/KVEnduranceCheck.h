#pragma once

// The endurance check (-KRVLEnduranceTest): profiles with years of synthetic history in the long-history store
// ("Long-128", "Long-512", "Long-2048" under the running profile folder), built and checked by a first process
// and reopened by a second one ("-KRVLEndurancePhase=reopen"). FKVEnduranceCheck holds one function per step;
// each works on the store as it finds it and records its own cases through the game mode, so a test can prepare
// a store and run a single step. Game thread only; every file access completes inside the call.

#include "Core/CoreTypes.h"
#include "Core/Guid.h"
#include "Core/JsonObject.h"
#include "Core/SharedPointer.h"
#include "Core/String.h"

#include "Korvanthel/Data/KVTypes.h"

class AKVGameMode;
class UKVGameInstance;
class UKVProfile;
class UObject;

namespace KVEndurance
{
inline constexpr int32 Counts[] = {128, 512, 2048}; // the histories, in the order the build makes them
inline constexpr int32 ReopenCount = 2048;          // the store the reopen process opens
inline constexpr int32 ContractSeed = 831019;       // the expedition whose run becomes the long profile's mission
inline constexpr int32 Slot = 19;                   // the loadout slot of the upgrade and the mods
inline constexpr int32 UpgradedDesign = 34;         // the T1 design the upgrade gives that slot
inline constexpr int32 ModKind = 5;                 // the mods mounted on it
inline constexpr int32 ModCopies = 3;
inline constexpr int32 HistoryCollectOrders = 16; // orders 0 to 15 are tried again against their history
inline constexpr int32 ChainSaves = 16;           // critical saves of the transaction chain
inline constexpr uint8 CorruptionMask = 0x33;     // XORed into current.kvs's last byte
inline constexpr double UpgradeWaitSeconds = 1201.0;
inline constexpr double PartitionToleranceMs = 0.01;
inline constexpr const TCHAR* PhaseOption = TEXT("KRVLEndurancePhase=");
inline constexpr const TCHAR* ReopenPhase = TEXT("reopen");
inline constexpr const TCHAR* EvidencePrefix = TEXT("endurance-");
inline constexpr const TCHAR* ReceiptFileName = TEXT("endurance-expected.json");
inline constexpr const TCHAR* MetricsFileName = TEXT("endurance-metrics.json");
inline constexpr const TCHAR* ExtractedResolution = TEXT("EXTRACTED");
inline constexpr const TCHAR* AutomatedOrigin = TEXT("AUTOMATED");
inline constexpr const TCHAR* ReopenValidCase = TEXT("long_reopen_valid");
inline constexpr const TCHAR* ReopenValidDetail =
	TEXT("Independent process restores synthetic long profile; no human save opened");

// "Long-" + Count in decimal: the store's folder for a history, relative to the running profile folder.
FString LongFolderPart(int32 Count);
// The evidence file of a phase value: "endurance-" + the value made file-safe + ".json" ("endurance-.json" for
// none).
FString EvidenceFileName(const FString& Phase);
// Whether a phase value selects the reopen process ("reopen", any case).
bool IsReopenPhase(const FString& Phase);

// The long history of Count on Profile: Count new pieces (designs i mod 44) and 2 x Count new mod copies (kinds
// i mod 12) ahead of the owned ones, Orders replaced by Count closed synthetic orders dated from now, each third
// (i mod 3 = 0) naming a new random GUID as its UpgradePiece, and Count / 2 new random ids appended to
// ResolvedRuns. Does not save.
void AddLongHistory(UKVProfile& Profile, int32 Count);
// The long profile for Count: a duplicate of Base inside Outer with the run reset to a default FKVRun, Sequence
// and CriticalEpoch 0, Orders and ResolvedRuns emptied, then AddLongHistory. nullptr without a Base.
UKVProfile* MakeLongProfile(const UKVProfile& Base, int32 Count, UObject* Outer);
} // namespace KVEndurance

class FKVEnduranceCheck
{
public:
	// The steps record through Mode and work on Store (made by MakeStore, or prepared by a test).
	FKVEnduranceCheck(AKVGameMode& Mode, UKVGameInstance& Store);

	// The long-history store: a new uninitialised game instance inside Mode with the QA and automation flags (so
	// its reports read "AUTOMATED"; FaultPhase stays empty and the fault hook never stops it), its folder the
	// running folder + "Long-2048" (not made here). nullptr without a running profile folder.
	static UKVGameInstance* MakeStore(AKVGameMode& Mode);

	// The two processes, each in one call: the build records its 24 cases and writes the receipt and the metrics;
	// the reopen records its 16 cases (only "long_reopen_valid" when the store or the receipt is missing). Neither
	// writes the case record or asks to quit (the driver does).
	void RunBuild();
	void RunReopen();

	// ---- Build, set-up ----
	// The expedition of ContractSeed is started on the running profile, saved critically and copied into
	// Mission before it is settled as failed; the base is built again and BaseProfile becomes a duplicate of
	// the running profile. False when the expedition did not start or its save failed (Mission is then inactive).
	bool PrepareBase();
	// Points the store at the folder for Count (made with its parents, durably), clears its saving-blocked flag
	// and, with bClearStoreFiles, deletes the five store files an earlier build left there (one log line), so a
	// new history starting at Sequence 0 is never outranked by an older one. False when the folder cannot be
	// named or made.
	bool PointStoreAt(int32 Count, bool bClearStoreFiles);
	// PointStoreAt(Count, true) and the store's profile replaced by the long profile of BaseProfile.
	bool SeedCount(int32 Count);

	// ---- Build, per count (prefix "long_<Count>_") ----
	void RecordValidHistory();
	void RecordSaveExactReload();
	void RecordHistoryNotDepositedAgain();
	void RecordDuplicateIdsRejected();
	// Adds the metrics member for Count: "pieces", "mods", "orders", "lastFullSaveMs" (the store's LastSaveMs).
	void AddCountMetrics();

	// ---- Build, on the 2048 profile ----
	void RecordCriticalTransactionChain();
	void RecordPendingOrderNotEarly();
	void RecordOrderDeliveryOnce();
	void RecordUpgradePendingValid();
	void RecordUpgradeIdentityPreserved();
	void RecordUpgradeNoRepeat();
	void RecordCancelRefundOnce();
	void RecordCorruptCurrentFallsBack();
	void RecordInvalidOrderRejected();
	void RecordMissingModRejected();
	void RecordActiveSnapshotValid();
	void RecordSaveCostPartition();
	// "payloadCRC" (ObjectCrc of the store's profile), "pieces", "mods", "orders", "resolved"; null without one.
	TSharedPtr<FJsonObject> MakeReceipt() const;

	// ---- Reopen ----
	// Reads the receipt at ReceiptPath and loads the store; records "long_reopen_valid" and returns its verdict.
	bool RecordReopenValid(const FString& ReceiptPath);
	// Remembers a copy of the run's Loadout and its Id.
	void RememberRun();
	void RecordReopenCounts();
	void RecordFrozenMission();
	void RecordEquipmentLocked();
	void RecordCraftLocked();
	void RecordModsLocked();
	// Settles the run as extracted once and records "long_extract_once", "long_extract_exact_resources" and
	// "long_extract_exact_mods".
	void RecordExtraction();
	void RecordExtractReopenDurable();
	void RecordReportOriginAndOrders();
	void RecordFinalSchemaAndAssignments();

	// State handed from one step to the next; a test may set it before a step.
	int32 Count = 0;                   // the history the per-count steps name
	UKVProfile* BaseProfile = nullptr; // the profile every long profile is made from
	FKVRun Mission;                    // G: the generated run, copied while it was active
	TSharedPtr<FJsonObject> Metrics;   // the metrics object, one member per count
	int32 PiecesBeforeCraft = -1;      // the pieces before the first craft
	int32 CraftOrder = -1;             // index of the craft of the first design
	int32 UpgradeOrder = -1;           // index of the kit order
	FGuid UpgradedPiece;               // the piece in the upgrade slot when the kit started
	TSharedPtr<FJsonObject> Receipt;   // the reopen's receipt, null when missing or not an object
	FKVLoadout RememberedLoadout;      // the run's loadout at the reopen
	FGuid RememberedRunId;             // the run's id at the reopen
	bool bActiveSaved = false;         // the active mission's critical save succeeded

private:
	FString Prefix() const;
	UKVProfile* Profile() const;
	// A duplicate of the store's profile inside the store, for the rejection cases; nullptr without one.
	UKVProfile* DuplicateForRejection() const;
	// Drops the store's profile and loads it again; the load's result.
	bool Reload();

	AKVGameMode& Mode;
	UKVGameInstance& Store;
};
