#pragma once

// -KRVLConsolidationTest: the consolidated state of the game proven on the running game and on isolated stores.
// Phase 0 records fourteen cases in one frame (the fresh player's deploy, the catalogues, the compact and legacy
// stores of 128, 512 and 2048 orders, the experimental preferences, the route variants, the cover of 36 real
// scenes, the sample mesh, sounds and camera, the saved variant and the sample chunk) and asks for the first
// screenshot; phase 1 deploys variant 2 for the second; phase 2 writes the evidence and asks to quit. The steps
// below are the case families, each recording its own cases, so tests can run one family on its own.

#include "Core/Box.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"

class AKVGameMode;
class UKVGameInstance;
class UKVProfile;
class UObject;

namespace KVConsolidationTest
{
inline constexpr float PhaseSpacingSeconds = 0.6f; // TestClock between the phases
inline constexpr int32 FinishedPhase = 99;
inline constexpr int32 StoreSizes[] = {128, 512, 2048};
inline constexpr const TCHAR* CompactFolder = TEXT("Compact");
inline constexpr const TCHAR* LegacyFolder = TEXT("Legacy");
inline constexpr const TCHAR* ContractsFileName = TEXT("consolidation-contracts.json");
inline constexpr const TCHAR* MetricsFileName = TEXT("sample-production-metrics.json");
inline constexpr const TCHAR* FirstScreenshot = TEXT("sample-route-1"); // TakeEvidenceScreenshot adds ".png"
inline constexpr const TCHAR* SecondScreenshot = TEXT("sample-route-2");
inline constexpr int32 SceneSeedBase = 73129; // ContractSeed of a scene: priority x 137 + this
inline constexpr int32 SceneSeedStep = 137;
inline constexpr int32 ExpeditionSeed = 73129; // the saved-variant case and the second screenshot

// Root, Part and Leaf joined as path parts ("<SaveDir>/Compact/512").
FString JoinPath(const FString& Root, const TCHAR* Part, const FString& Leaf);

// A store of this check: a new, uninitialised game instance inside Outer with the QA and automation flags set and
// SaveDir = Folder (made with all missing parents). No profile.
UKVGameInstance* NewConsolidationStore(UObject* Outer, const FString& Folder);

// "compact_roundtrip_<Size>" then "legacy_tagged_orders_<Size>": a compact store under "Compact/<Size>" with a
// duplicate of Base given the synthetic history of Size orders, saved critically and reopened; then the legacy
// version-1 snapshot and commit record of that saved profile written by hand under "Legacy/<Size>" and reopened.
// Both pass when the reopened profile's fingerprint equals the one taken before the save. The game mode's
// StoreCheckHook sees each case name + ":before_load" with the store about to be reopened.
void RecordStoreRoundtrips(AKVGameMode& Mode, const UKVProfile& Base, int32 Size);

// "new_preferences_reopen": route variant 2 and technical samples saved, the working copy reset to the defaults
// and read back; then the kept working copy is put back and saved once more.
void RecordPreferencesReopen(AKVGameMode& Mode);

// "two_variant_layouts_720": 120 seeds x two variants x three height units, each route generated twice.
void RecordVariantLayouts(AKVGameMode& Mode);

// The cover scan of one deployed scene, accumulated over the 36 scenes.
struct FKVCoverScan
{
	int32 Covers = 0; // actors tagged as route-variant cover, one per actor
	bool bFailed = false;
	FString Message; // the last failure; empty while there is none
};

// Whether two boxes share a point on all three axes: faces that touch count as an overlap.
bool BoxesTouch(const FBox& A, const FBox& B);

// Scans the game mode's scenery for route-variant cover and tests each cover's box (non-colliding components
// included) against every valid enemy's capsule bounds and every valid prop's box; the labels go into the
// messages ("variant=%d priority=%d scale=%d").
void ScanVariantCovers(const AKVGameMode& Mode, int32 Variant, int32 Priority, int32 BodyExtreme, FKVCoverScan& InOut);

// "variant_cover_clear_of_spawns_and_objectives": the 36 scenes (variant 1..2, priority 0..5, three body sizes),
// each deployed through the settle-build-deploy fixture and scanned; loadout and priority put back after.
void RecordVariantCovers(AKVGameMode& Mode);

// "sample_44_parts_25_pivots": the 44 single-design builds applied to the mech (the driver has switched technical
// samples on and built the base first) and its parts checked; writes the production metrics record into Evidence.
void RecordSampleParts(AKVGameMode& Mode);

// "eight_sample_sounds_cooked": the eight sample sounds load, mono, shorter than a second.
void RecordSampleSounds(AKVGameMode& Mode);

// "reduced_motion_camera_lag_off": one mech tick with reduced motion switches the boom's camera lag off.
void RecordReducedMotionCamera(AKVGameMode& Mode);

// "saved_variant_not_reinterpreted" and "sample_chunk_integrated": an expedition of variant 1 saved, the selection
// moved to variant 2, the expedition resumed; then the sample posts of the rebuilt route counted.
void RecordSavedVariantAndSampleChunk(AKVGameMode& Mode);
} // namespace KVConsolidationTest
