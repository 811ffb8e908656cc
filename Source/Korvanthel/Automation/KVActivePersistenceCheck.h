#pragma once

// The active-persistence check's parts (KVActivePersistenceCheck.cpp: parameters, donors, finish;
// KVActivePersistence_Crash.cpp: the crash set-up and its verification; KVActivePersistence_States.cpp: the
// six-state run). Every file it writes is in the running folder's Evidence; its stores live in "Donors/<n>" and
// "Expectation" under the running profile folder. Game thread only.

#include "Core/CoreTypes.h"
#include "Core/String.h"

class AKVGameMode;
class UKVGameInstance;
class UKVProfile;
class UObject;

namespace KVActivePersistence
{
inline constexpr const TCHAR* PhaseOption = TEXT("KRVLActivePhase=");
inline constexpr const TCHAR* LargeOrdersOption = TEXT("KRVLLargeOrders=");
inline constexpr const TCHAR* CrashPointOption = TEXT("KRVLCrashPoint=");
inline constexpr const TCHAR* DonorsPhase = TEXT("donors");
inline constexpr const TCHAR* CrashPhase = TEXT("crash");
inline constexpr const TCHAR* CrashVerifyPhase = TEXT("crash-verify");
inline constexpr const TCHAR* ReceiptFileName = TEXT("fault-expected.json");
inline constexpr const TCHAR* MetricsFileName = TEXT("active-metrics.json");
inline constexpr const TCHAR* DonorsFolder = TEXT("Donors");
inline constexpr const TCHAR* ExpectationFolder = TEXT("Expectation");

inline constexpr int32 DefaultLargeOrders = 128;
inline constexpr int32 MaxLargeOrders = 65536; // 2 x the count of mod copies must stay an int32
inline constexpr float StartAfterSeconds = 0.6f;
inline constexpr int32 FinishedPhase = 99;
inline constexpr int32 ContractSeed = 831019;
inline constexpr int32 SetUpSector = 2;
inline constexpr int32 EnemyCount = 8;
inline constexpr float EnemyHealth = 100000.0f;
inline constexpr float ShotDamage = 17.0f;
inline constexpr float CrashEnemyHealth = 43.0f;   // enemy 0 in the saved run of the crash set-up
inline constexpr int32 CollectedOrderIndices = 16; // CollectOrder is tried on orders 0..15
inline constexpr int32 ExpectedBankEntries = 6;

// The switches, each read up to its first separator.
struct FParameters
{
	FString Phase;                          // -KRVLActivePhase= as given (empty when absent)
	int32 LargeOrders = DefaultLargeOrders; // -KRVLLargeOrders=, DefaultLargeOrders when absent or unusable
	FString CrashPoint;                     // -KRVLCrashPoint= as given
};

// Reads the three switches from CommandLine. A -KRVLLargeOrders= that is not a number or lies outside
// 0..MaxLargeOrders gives DefaultLargeOrders, with a warning when bWarn (the driver warns once, in its first
// acting frame).
FParameters ReadParameters(const TCHAR* CommandLine, bool bWarn = false);

// The case-record file of a phase: "active-" + Phase + ".json" ("active-.json" without one), the phase made a
// safe file-name part.
FString CaseFileName(const FString& Phase);

// The receipt member the crash verification compares with: "before" for "validation", "serialization",
// "publication" and "publication-partial" (any case), the points killed before anything of the settlement is
// staged; "after" for every other value.
FString ExpectedFingerprintKey(const FString& CrashPoint);

// ProfileFingerprint of Profile, except that a run settled "EXTRACTED" has the ids of the last Run.Mods.Num()
// mod copies zeroed first (in a duplicate): each settlement banks the found mods under new random ids, so two
// settlements of one profile agree only without them. "00000000" without a profile.
FString SettlementFingerprint(const UKVProfile* Profile, UObject* Outer);

// A store of the check: a new game instance inside GameMode with the QA and automation flags, SaveDir = the
// running folder joined with RelativeFolder (made durably with its parents) and a duplicate of Source (run and
// counters kept). nullptr without a running folder or when the folder cannot be made.
UKVGameInstance* MakeCheckStore(AKVGameMode& GameMode, const FString& RelativeFolder, const UKVProfile* Source);

// The phases of the check, each called in the frame the driver reaches it.
void RunDonors(AKVGameMode& GameMode);
// The set-up of the crash and six-state phases: the synthetic history, the seeded expedition, the eight enemies,
// the critical run save. False (one warning) when the expedition could not be started: the cases that follow
// then fail for want of the run or its enemies.
bool RunSetUp(AKVGameMode& GameMode, const FParameters& Parameters);
// The crash scenario after the set-up: returns only when the crash point was never reached.
void RunCrash(AKVGameMode& GameMode, const FParameters& Parameters);
void RunCrashVerify(AKVGameMode& GameMode, const FParameters& Parameters);
// One call of the six-state run at TestPhase 1..6; FrameBeforeSaveMs is this call's distance to the previous.
// After state 6 it writes the metrics and finishes.
void RunStateStep(AKVGameMode& GameMode, const FParameters& Parameters, double FrameBeforeSaveMs);
// Writes TestCases to CaseFileName(Phase), sets TestPhase to FinishedPhase and requests the exit.
void Finish(AKVGameMode& GameMode, const FString& Phase);
} // namespace KVActivePersistence
