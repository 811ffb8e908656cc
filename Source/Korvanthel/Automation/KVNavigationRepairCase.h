#pragma once

// The repair check's "navigation" group: eight small arenas, each with one real enemy and the mech on opposite
// sides of an obstacle, advanced for 50 simulated seconds in 1/30 s steps through the enemy's own tick, its
// character movement and its attacks, all inside one frame. Distances are centimetres, H the mech's height unit.
// Nothing here reads a clock or draws a random number: the same pattern and seed give the same metrics.

#include "Core/CoreTypes.h"
#include "Core/Function.h"
#include "Core/String.h"

class AKVGameMode;
class UKVGameInstance;

namespace KVNavigationRepair
{
inline constexpr const TCHAR* PatternOption = TEXT("KRVLNavigationPattern=");
inline constexpr const TCHAR* SeedOption = TEXT("KRVLNavigationSeed=");
inline constexpr const TCHAR* EvidenceFileName = TEXT("repair-navigation.json");
inline constexpr int32 DefaultPattern = 0;
inline constexpr int32 DefaultSeed = 73129;
// Up to this pattern the widest wall, the pocket and the target's swing still fit the 20 H floor.
inline constexpr int32 MaxPattern = 30;
inline constexpr int32 ArenaCount = 8;
inline constexpr int32 StepsPerArena = 1500; // 50 s at 30 steps per second

struct FParameters
{
	int32 Pattern = DefaultPattern; // 0..MaxPattern: obstacle dimensions and the target's swing
	int32 Seed = DefaultSeed;       // the expeditions' ContractSeed, any 32-bit value (0 draws one)
};

// The arena dimensions a pattern and seed give.
struct FDimensions
{
	double Width = 1.0;       // d: the pocket is 3 d H wide
	double WallFactor = 2.0;  // c: the short wall is c H wide
	int32 RemovalFrame = 360; // the step at which the long wall is removed
	int32 CoverFrame = 45;    // the step of the first cover prop (then 450 and 900)
};

// d, c and the two frames; with pattern 0 they do not depend on the seed, and a seed and its negation agree
// (|Seed| is taken in 64 bits, so -2147483648 is fine).
FDimensions DeriveDimensions(const FParameters& Parameters);

// Reads -KRVLNavigationPattern= and -KRVLNavigationSeed= from CommandLine (each defaulted when absent). False
// when a present value is not a whole decimal 32-bit number or the pattern lies outside 0..MaxPattern; OutError
// then names the switch and the value, and OutParameters is unspecified.
[[nodiscard]] bool ReadParameters(const TCHAR* CommandLine, FParameters& OutParameters, FString& OutError);

// One step of the world around the enemy: every live projectile of a copy of Mode's Shots (so one destroyed
// during the pass does not disturb the others), then the destroyed ones dropped from Shots, then every live prop
// of a copy of Props, each ticked with DeltaSeconds.
void TickShotsAndProps(AKVGameMode& Mode, float DeltaSeconds);

// Tests only, never set by the game: each breaks one part of the enemy's real behaviour so the cases that
// depend on it must fail.
struct FSeams
{
	bool bSkipMovementTick = false; // the enemy's movement component is never ticked
	bool bDirectSteering = false;   // the walk input is replaced by the straight horizontal line to the mech
	bool bCancelWindups = false;    // a windup is set back to 0 in the step it started
	// Called for each arena once its expedition has started, before its blocks are built.
	TFunction<void(int32 Arena, UKVGameInstance& Running)> AfterArenaStart;
};

// The whole group on Mode: the eight arenas with their 40 cases ("navigation_<i>_reaches_target",
// "_real_attacks", "_finite_grounded", "_scenario_exercised", "_save_valid"), the last run settled as failed,
// the base rebuilt, "Evidence/repair-navigation.json" written and the exit requested. Every arena runs whatever
// an earlier one recorded.
void RunArenas(AKVGameMode& Mode, const FParameters& Parameters, const FSeams& Seams);
} // namespace KVNavigationRepair
