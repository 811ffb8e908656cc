#pragma once

// The report-test helpers: the run report's path and its bounded read, report comparisons (with and without
// "utc", and against the profile it mirrors), the durable-save cache case of the report-cache check with its
// store, and the depth-first text-block walk of a widget tree. Used by the report-cache, first-expedition and lore
// checks. Game thread only; every file access completes inside the call.

#include "Core/CoreTypes.h"
#include "Core/Function.h"
#include "Core/JsonObject.h"
#include "Core/SharedPointer.h"
#include "Core/String.h"

class AKVGameMode;
class STextBlock;
class SWidget;
class UKVGameInstance;
class UKVProfile;
struct FKVRun;

namespace KVReportTests
{
inline constexpr const TCHAR* ReportCacheFolderPart = TEXT("ReportCache");
// Synthetic history a report-cache store carries: pieces, twice as many mod copies, closed orders.
inline constexpr int32 ReportCacheSyntheticCount = 128;
// Rebuild mask bits: which report sections a case expects to be built anew.
inline constexpr int32 LoadoutBit = 1;
inline constexpr int32 RouteBit = 2;
inline constexpr int32 EncountersBit = 4;
// Floating members of the report equal the profile's within this.
inline constexpr double ReportTolerance = 1e-6;

// One change of a store's profile, applied in place (a case's setup or mutation).
using FProfileChange = TFunction<void(UKVProfile&)>;
// Called for every text block of a walk with its current text and the widget (its cached geometry is readable).
using FTextBlockProbe = TFunction<void(const FString& Text, const STextBlock& Widget)>;

// The path the report writer uses for Instance's run: SaveDir, "Reports", the run id's 32 upper-case hex digits
// + ".json". Empty without a profile or a profile folder.
FString ReportPathForRun(const UKVGameInstance& Instance);

// The report at ReportPathForRun parsed as one JSON object, within the writer's own size bound; null for a
// missing, oversized or unreadable file, or a text that is not one object.
TSharedPtr<FJsonObject> ReadReportJson(const UKVGameInstance& Instance);

// A report-cache store for CaseName: a new, uninitialised game instance with bAutomation (no QA flag, no lock)
// holding a duplicate of the running profile that keeps Sequence, CriticalEpoch and the run; SaveDir = the
// running folder + "ReportCache" + CaseName (made with its parents; files already there stay). The duplicate gets
// the synthetic large state, empty slot mod lists (profile and frozen loadout), no shots, Elapsed 1, at least two
// enemy records, and every enemy alive at its kind's full health. nullptr without a running profile or when
// CaseName does not make a folder inside the running one.
UKVGameInstance* MakeReportCacheInstance(AKVGameMode& GameMode, const FString& CaseName);

// Appends the store's standard enemy record: Id = the run's NextId (which then rises), kind 0 in room 1, wave -1,
// at the second sector's centre (the origin without one), facing and aim zero, full health, cooldown 1, alive.
void AppendStoreEnemy(FKVRun& Run);

// One durable-save cache case on its own store: Setup, a critical save, Mutation, a non-critical save; the
// cached report must mirror the profile, each rebuild counter must rise by exactly one when its bit is in Mask
// and stay otherwise, and a report written again from emptied section texts must equal it, "utc" aside.
// Recorded on GameMode under Name with the store's SaveError in its detail.
void RecordDurableSaveCacheCase(AKVGameMode& GameMode, const FString& Name, const FProfileChange& Setup,
	const FProfileChange& Mutation, int32 Mask);

// Depth-first: the widget itself first (probed when its type name is "STextBlock", any case, with its text now,
// bound texts evaluated), then its children in index order, the child count read again after each child, so a
// probe that removes a later sibling neither crashes the walk nor has that sibling visited. Nothing for null.
void WalkTextBlocks(const TSharedPtr<SWidget>& Widget, const FTextBlockProbe& Probe);
} // namespace KVReportTests

// False when either object is null; otherwise removes the top-level "utc" from both (in place) and compares them
// deeply: the same keys, values of the same type, numbers equal, texts equal ignoring case, arrays in order.
bool JsonEqualIgnoringUtc(const TSharedPtr<FJsonObject>& A, const TSharedPtr<FJsonObject>& B);

// Whether every member of Report that mirrors Instance's profile and run equals it: the four sections' lengths
// and entries, then (only when every entry matched) weapon geometry and behaviour, the durable sequence, the run's
// counters and time, and the status code and summary. A missing or mistyped member is a mismatch. False without
// an instance, a profile or a report.
bool CheckReportAgainstProfile(const UKVGameInstance* Instance, const TSharedPtr<FJsonObject>& Report);
