#pragma once

// The repair check (-KRVLRepairTest): one case group per process, named by -KRVLRepairCase=. The groups that
// run on the fixture of the check (a floor at Origin, the mech on it) live in KVRepair<Group>.cpp and record
// their cases on the game mode; the arc, historical, soak and navigation cases are the game mode's own members.
// Distances are multiples of the mech's height unit H; every id a group spawns comes from the run's NextId.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Function.h"
#include "Core/String.h"
#include "Core/Vector.h"

class AActor;
class AKVEnemy;
class AKVGameMode;
class UKVProfile;
struct FKVMutationCase;

namespace KVRepairTest
{
inline constexpr const TCHAR* GroupOption = TEXT("KRVLRepairCase=");
inline constexpr float StartAfterSeconds = 0.5f;
inline constexpr int32 FixtureSeed = 73129;
inline const FVector Origin = FVector(80000.0, 80000.0, 10000.0);

// The group value exactly as typed (empty when the option is absent or empty).
FString ReadGroupValue(const TCHAR* CommandLine);
// "repair-" + the value as typed + ".json", through SafeFileNamePart so a value never leaves Evidence.
FString EvidenceFileName(const FString& GroupValue);

// The fixture floor: a grey colliding block 40 H by 40 H by 80 whose top is Origin.
void SpawnFixtureFloor(AKVGameMode& Mode, float HeightUnit);
// The mech to Origin raised by 0.5 H + 5, its movement stopped as the base's start does.
void PlaceMechAtOrigin(AKVGameMode& Mode, float HeightUnit);
// The fixture enemy at Origin + Offset (Z raised by H / 3.5 + 5): kind 0, room 2, health 60, every timer 0,
// its id the run's NextId (which rises by 1). nullptr without a running profile or when the spawn fails.
AKVEnemy* SpawnAtPoint(AKVGameMode& Mode, const FVector& Offset);

// The 28 reference mutations of the relations group, in table order, built anew on every call. A mutation whose
// record is missing changes nothing.
TArray<FKVMutationCase> BuildRelationMutationCases();
// The record a relation mutation needs that Template lacks ("first enemy", "slot 19", ...), else empty.
FString FindMissingRelationRecord(const FString& CaseName, const UKVProfile& Template);
// The template of the relations group: a duplicate of Profile inside the mode's running game instance with one
// friendly shot (a 4-damage hit on the first enemy) and a pending upgrade order of slot 19's piece.
UKVProfile* MakeRelationsTemplate(AKVGameMode& Mode, const UKVProfile& Profile);
// One rejection case: a fresh duplicate of Template, the mutation, "relations_reject_" + Name recorded as passing
// when the validator refuses the copy.
void RecordRelationRejection(AKVGameMode& Mode, const UKVProfile& Template, const FKVMutationCase& Case);

// The groups on the running fixture, each recording its cases in order (KVRepair<Group>.cpp).
void RunRelationsGroup(AKVGameMode& Mode);
void RunArsenalGroup(AKVGameMode& Mode, float HeightUnit);
void RunBudgetGroup(AKVGameMode& Mode, float HeightUnit);
// The arc-bomb groups: Variant "station", "cargo" or "down-station" (lower case) protect an objective prop; any
// other text downs the mech.
void RunArcBombGroup(AKVGameMode& Mode, float HeightUnit, const FString& Variant);

// The soak's length in clock seconds: the test-only -KRVLSoakSeconds= (a whole number of 60 to 900, read only
// under automation); otherwise, and for any other value (logged), the full 900.
inline constexpr const TCHAR* SoakSecondsOption = TEXT("KRVLSoakSeconds=");
inline constexpr int32 FullSoakSeconds = 900;
inline constexpr int32 ShortestSoakSeconds = 60;
int32 ReadSoakSeconds(const TCHAR* CommandLine, bool bAutomation);
} // namespace KVRepairTest
