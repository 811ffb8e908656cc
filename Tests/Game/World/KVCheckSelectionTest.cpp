/*
 * Checks how command-line switches choose the check drivers the game mode runs, and whether its
 * rules run afterwards. The table test pins the row order and groups. The dispatch and nested-tick
 * tests build a selection from switch text, put a fake in CheckDriverOverride, and then call
 * DispatchChecks or Tick, so no real driver runs there. Both need the game started in the base
 * before the selection is set. When KV_GAME_BINARY is defined, the last suite starts the real
 * program and reads the chosen check from its output.
 */
#include "Korvanthel/Automation/KVCheckSelection.h"

#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include "Game/Support/KVGameModeFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// The row of a switch in the selection table (the default run for nullptr).
int32 RowOf(const TCHAR* Switch)
{
	const TArray<FKVCheckRoute>& Table = KVCheckSelection::GetCheckTable();
	for (int32 Row = 0; Row < Table.Num(); ++Row)
	{
		// Both null cases are settled before any text is built, so the default row's null switch
		// never reaches FString.
		if (Switch == nullptr ? Table[Row].Switch == nullptr
							  : Table[Row].Switch != nullptr && FString(Table[Row].Switch) == FString(Switch))
		{
			return Row;
		}
	}
	// Not a table index, so an expected switch missing from the table makes the row comparison
	// fail instead of matching a real row.
	return -2;
}

TEST(FKVCheckTable, ListsTheTwentyOneSwitchesInOrderThenTheDefaultRun)
{
	const char* Expected[] = {"KRVLFirstExpedition", "KRVLReportCache", "KRVLPreferenceReliability", "KRVLLoreTest",
		"KRVLConsolidationTest", "KRVLLiveExpedition", "KRVLActivePersistenceTest", "KRVLEnduranceTest",
		"KRVLClarityTest", "KRVLRepairTest", "KRVLEnemyTest", "KRVLTraversalTest", "KRVLWeaponTimingTest",
		"KRVLTransactionTest", "KRVLExpeditionTest", "KRVLMovementTest", "KRVLStateValidation", "KRVLReadoutTest",
		"KRVLSpatialTest", "KRVLSettingsTest", "KRVLRobustness"};
	// One group per switch above, in the same order. The dispatch case names call groups 0, 2, 3
	// and 4 A, C, D and E.
	const int32 Groups[] = {0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
	const TArray<FKVCheckRoute>& Table = KVCheckSelection::GetCheckTable();
	// Stops the test here on a wrong size, because the checks below index rows 0 to 21.
	ASSERT_EQ(Table.Num(), 22);
	for (int32 Row = 0; Row < 21; ++Row)
	{
		SCOPED_TRACE(Expected[Row]);
		EXPECT_EQ(FString(Table[Row].Switch), FString::FromUtf8(Expected[Row]));
		EXPECT_EQ(Table[Row].Group, Groups[Row]);
		EXPECT_NE(Table[Row].Driver, nullptr);
	}
	EXPECT_EQ(Table[21].Switch, nullptr);
	EXPECT_EQ(Table[21].Driver, &AKVGameMode::RunDefaultAutomation);
	EXPECT_EQ(KVCheckSelection::GetDefaultRunRow(), 21);
}

struct FDispatchCase
{
	const char* Name;
	const char* Switches;
	bool bAutomation;
	int32 LivePhase;                           // the phase the live fake leaves
	std::vector<const TCHAR*> ExpectedDrivers; // nullptr: the default run
	bool bExpectRules;
};

// With several switches the table decides, not the order typed: -KRVLEnduranceTest (group 2)
// before -KRVLLoreTest (group 0) runs only the latter. The live expedition is the exception, as
// the enemy check follows it while the phase is below 99. At 99 the enemy check is skipped, yet
// the rules still do not follow.
const FDispatchCase DispatchCases[] = {
	{"AWithC", "-KRVLEnduranceTest -KRVLLoreTest", true, 0, {TEXT("KRVLLoreTest")}, false},
	{"FirstOfGroupA", "-KRVLConsolidationTest -KRVLReportCache", true, 0, {TEXT("KRVLReportCache")}, false},
	{"LiveWithEnemyBelow99", "-KRVLEnemyTest -KRVLLiveExpedition", true, 5,
		{TEXT("KRVLLiveExpedition"), TEXT("KRVLEnemyTest")}, false},
	{"LiveWithEnemyAt99", "-KRVLLiveExpedition -KRVLEnemyTest", true, 99, {TEXT("KRVLLiveExpedition")}, false},
	{"LiveSkipsC", "-KRVLLiveExpedition -KRVLRepairTest", true, 1, {TEXT("KRVLLiveExpedition")}, true},
	{"LiveWithTransaction", "-KRVLLiveExpedition -KRVLTransactionTest", true, 1, {TEXT("KRVLLiveExpedition")}, true},
	{"NoSwitch", "", true, 0, {nullptr}, true},
	{"CWithE", "-KRVLRobustness -KRVLClarityTest", true, 0, {TEXT("KRVLClarityTest")}, false},
	{"DAlone", "-KRVLWeaponTimingTest -KRVLTraversalTest", true, 0, {TEXT("KRVLTraversalTest")}, false},
	{"EAlone", "-KRVLSettingsTest -KRVLMovementTest", true, 0, {TEXT("KRVLMovementTest")}, true},
	{"WithoutAutomation", "-KRVLEnduranceTest", false, 0, {}, true},
};

class FKVDispatchTest : public FKVGameModeFixture, public testing::WithParamInterface<FDispatchCase>
{
};

TEST_P(FKVDispatchTest, RunsTheSelectedDriversAndSaysWhetherTheRulesFollow)
{
	const FDispatchCase& Case = GetParam();
	StartGameInBase();
	GameMode->CheckSelection = FKVCheckSelection::FromCommandLine(*FString::FromUtf8(Case.Switches), Case.bAutomation);
	std::vector<int32> Called;
	// Stands in for every driver and records the row it was called with, so Called holds both the
	// choice and the order.
	GameMode->CheckDriverOverride = [&](int32 Row, float)
	{
		Called.push_back(Row);
		if (Row == RowOf(TEXT("KRVLLiveExpedition")))
		{
			// Set during the live call, because the dispatch decides on the enemy check from the
			// phase that call leaves: 5 lets it run, 99 does not.
			GameMode->TestPhase = Case.LivePhase;
		}
	};
	const bool bRules = GameMode->DispatchChecks(1.0f / 60.0f);
	std::vector<int32> Expected;
	for (const TCHAR* Switch : Case.ExpectedDrivers)
	{
		Expected.push_back(RowOf(Switch));
	}
	EXPECT_EQ(Called, Expected);
	EXPECT_EQ(bRules, Case.bExpectRules);
}

INSTANTIATE_TEST_SUITE_P(Table, FKVDispatchTest, testing::ValuesIn(DispatchCases),
	[](const testing::TestParamInfo<FDispatchCase>& Info) { return std::string(Info.param.Name); });

TEST(FKVCheckSelection, TicksWhilePausedOnlyUnderItsSwitches)
{
	struct FCase
	{
		const char* Switches;
		bool bAutomation;
		bool bExpected;
	};
	// The endurance switch counts even without automation, while the live one needs it. The enemy
	// switch and an empty command line leave pausing alone.
	const FCase Cases[] = {{"-KRVLEnduranceTest", false, true}, {"-KRVLLiveExpedition", false, false},
		{"-KRVLLiveExpedition", true, true}, {"-KRVLEnemyTest", true, false}, {"", true, false}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Switches);
		EXPECT_EQ(
			FKVCheckSelection::FromCommandLine(*FString::FromUtf8(Case.Switches), Case.bAutomation).bTickWhilePaused,
			Case.bExpected);
	}
}

using FKVNestedTickTest = FKVGameModeFixture;

TEST_F(FKVNestedTickTest, ADriverThatTicksTheGameModeRunsTheRulesOncePerCall)
{
	StartGameInBase();
	GameMode->ContractSeed = 73129;
	ASSERT_TRUE(GameMode->StartExpedition(false, -1)) << Instance->Notice.ToUtf8();
	// A group 4 switch, so the rules still run after its driver, as in the EAlone case.
	GameMode->CheckSelection = FKVCheckSelection::FromCommandLine(TEXT("-KRVLExpeditionTest"), true);
	int32 Depth = 0;
	GameMode->CheckDriverOverride = [&](int32, float)
	{
		// Ends the recursion: the outer tick and the first nested one each start another, and the
		// third driver call returns at once. The rules then run from the innermost tick outwards.
		if (Depth < 2)
		{
			++Depth;
			GameMode->Tick(0.25f);
		}
	};
	const float Before = Instance->Profile->Run.Elapsed;
	GameMode->Tick(0.5f);
	// Three calls, each running the rules once: 0.25 + 0.25 + 0.5 of expedition time.
	EXPECT_NEAR(Instance->Profile->Run.Elapsed - Before, 1.0f, 1e-5f);
}

#ifdef KV_GAME_BINARY
struct FProcessCase
{
	const char* Name;
	const char* Switches;
	std::vector<std::string> ExpectedLines;
};

// Each case expects exactly one line, even with two switches given. The live case lists only its
// own check, although the enemy switch is there too.
const FProcessCase ProcessCases[] = {
	{"DefaultRun", "", {"KRVL check not built: default automation run"}},
	{"Lore", "-KRVLLoreTest -KRVLEnduranceTest", {"KRVL check not built: -KRVLLoreTest"}},
	{"Live", "-KRVLLiveExpedition -KRVLEnemyTest", {"KRVL check not built: -KRVLLiveExpedition"}},
	{"Traversal", "-KRVLTraversalTest", {"KRVL check not built: -KRVLTraversalTest"}},
	{"Movement", "-KRVLMovementTest -KRVLRobustness", {"KRVL check not built: -KRVLMovementTest"}},
};

class FKVDispatchProcessTest : public testing::TestWithParam<FProcessCase>
{
};

TEST_P(FKVDispatchProcessTest, EndsThroughThePlaceholdersExitRequest)
{
	const FProcessCase& Case = GetParam();
	FKVTestFolder Root;
	ASSERT_TRUE(Root.IsValid());
	const std::string Out = Root.NativePath() + "/out.txt";
	// Error output joins the same file, so the messages are found on either stream. The frame
	// limit ends a run in which no check asks to exit.
	const std::string Command = std::string("SDL_AUDIODRIVER=dummy '") + KV_GAME_BINARY
		+ "' -KRVLAutoTest -NoRender -Unpaced -ExitAfterFrames=600 -KRVLSaveRoot='" + Root.NativePath() + "' "
		+ Case.Switches + " >'" + Out + "' 2>&1";
	const int Status = std::system(Command.c_str());
	// The exit code is only meaningful after a normal exit, so a run killed by a signal stops the
	// test here.
	ASSERT_TRUE(WIFEXITED(Status));
	EXPECT_EQ(WEXITSTATUS(Status), 0);
	std::ifstream In(Out);
	std::vector<std::string> Lines;
	bool bFramesRanOut = false;
	for (std::string Line; std::getline(In, Line);)
	{
		const size_t At = Line.find("KRVL check not built: ");
		if (At != std::string::npos)
		{
			// Cuts off whatever the log puts before the marker, leaving text that can be compared
			// exactly.
			Lines.push_back(Line.substr(At));
		}
		bFramesRanOut = bFramesRanOut || Line.find("Exit after 600 frames") != std::string::npos;
	}
	EXPECT_EQ(Lines, Case.ExpectedLines);
	// Exit code 0 alone would not show why the program ended; this rules out the 600-frame limit
	// as the cause.
	EXPECT_FALSE(bFramesRanOut);
}

// GoogleTest accepts only letters and digits in these names, so keep spaces and dashes out of the
// Name fields.
INSTANTIATE_TEST_SUITE_P(Table, FKVDispatchProcessTest, testing::ValuesIn(ProcessCases),
	[](const testing::TestParamInfo<FProcessCase>& Info) { return std::string(Info.param.Name); });
#endif
} // namespace
