#pragma once

// The check selection: which check driver the game mode's tick runs under -KRVLAutoTest, read once from the
// command line (which does not change in a process) into one value. The 21 check switches are tried in a fixed
// order and fall into five groups:
//   A (rows 0..4)   tried first; its driver replaces the frame's mission rules.
//   B (row 5)       the live expedition; until it reaches phase 99 the tick goes on with group D, then the rules.
//   C (rows 6..9)   only without the live switch; replaces the rules.
//   D (rows 10..12) when nothing of A..C ran, or after the live driver below 99; replaces the rules.
//   E (rows 13..20) only without the live switch; the first present, else the default run; the rules follow.
// Without -KRVLAutoTest no driver runs and the rules run as in play.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"

class AKVGameMode;

namespace EKVCheckGroup
{
constexpr int32 A = 0;
constexpr int32 B = 1;
constexpr int32 C = 2;
constexpr int32 D = 3;
constexpr int32 E = 4;
} // namespace EKVCheckGroup

// One row of the selection table: a switch (without its "-"), its group and its driver.
struct FKVCheckRoute
{
	const TCHAR* Switch = nullptr;
	int32 Group = EKVCheckGroup::E;
	void (AKVGameMode::*Driver)(float DeltaSeconds) = nullptr;
};

namespace KVCheckSelection
{
constexpr int32 NoCheck = -1;
constexpr int32 LiveFinishedPhase = 99; // the live check's last phase
// The 21 switches in the order they are tried, then the default run (no switch) as the last row.
const TArray<FKVCheckRoute>& GetCheckTable();
// The row of the default run in GetCheckTable.
int32 GetDefaultRunRow();
} // namespace KVCheckSelection

// What a command line selects; built once per game mode at begin of play.
struct FKVCheckSelection
{
	bool bAutomation = false;               // -KRVLAutoTest: drivers run at all
	bool bLive = false;                     // -KRVLLiveExpedition is present
	int32 RowA = KVCheckSelection::NoCheck; // the first present switch of each group, or NoCheck
	int32 RowC = KVCheckSelection::NoCheck;
	int32 RowD = KVCheckSelection::NoCheck;
	int32 RowE = KVCheckSelection::NoCheck; // NoCheck: the default run
	bool bTickWhilePaused = false;          // the game mode ticks while the game is paused

	// The selection of CommandLine with the automation flag given (the game instance's bAutomation).
	static FKVCheckSelection FromCommandLine(const TCHAR* CommandLine, bool bInAutomation);
};
