// The repair check's navigation group in a headless game: the whole group through the repair check's dispatch,
// its evidence decoded by the driver's reader, the derived dimensions against values worked out by hand, the
// switches it refuses, the projectile pass, and negative controls that break one part of the enemy's real
// behaviour (or the store) and must fail exactly the cases that depend on it.

#include "Core/FileManager.h"
#include "Core/Paths.h"

#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Automation/KVNavigationRepairCase.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVShotState.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileStore.h"
#include "Korvanthel/World/KVGameMode.h"

#include "DriverEvidence.h"
#include "Game/Support/KVGameModeFixture.h"
#include "Game/Support/KVStoreTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace KVNavigationRepair;

const char* const CaseWords[] = {"reaches_target", "real_attacks", "finite_grounded", "scenario_exercised",
	"save_valid"};

std::vector<std::string> ExpectedNames()
{
	std::vector<std::string> Names;
	for (int32 Arena = 0; Arena < ArenaCount; ++Arena)
	{
		for (const char* Word : CaseWords)
		{
			Names.push_back("navigation_" + std::to_string(Arena) + "_" + Word);
		}
	}
	return Names;
}

std::string Name(int32 Arena, const char* Word)
{
	return "navigation_" + std::to_string(Arena) + "_" + Word;
}

class FKVNavigationRepairTest : public FKVGameModeFixture
{
protected:
	std::string EvidencePath() const { return (GameMode->GetEvidenceFolder() + TEXT("/") + EvidenceFileName).ToUtf8(); }

	// The evidence file as the driver reads it.
	std::vector<KVDriver::FCase> ReadEvidence()
	{
		std::vector<KVDriver::FCase> Cases;
		std::string Error;
		EXPECT_TRUE(KVDriver::ReadCaseRecordFile(EvidencePath(), Cases, Error)) << Error;
		return Cases;
	}

	// Runs the group with Seams on the default parameters and returns the names of the failed cases, after
	// checking that all forty were recorded in order.
	std::set<std::string> RunAndCollectFailures(const FSeams& Seams)
	{
		StartGameInBase("-KRVLAutoTest");
		RunArenas(*GameMode, FParameters(), Seams);
		const std::vector<KVDriver::FCase> Cases = ReadEvidence();
		std::vector<std::string> Names;
		std::set<std::string> Failed;
		for (const KVDriver::FCase& Case : Cases)
		{
			Names.push_back(Case.Name);
			if (!Case.bPass)
			{
				Failed.insert(Case.Name);
			}
		}
		EXPECT_EQ(Names, ExpectedNames());
		return Failed;
	}
};

TEST_F(FKVNavigationRepairTest, TheRepairCheckRunsTheGroupOnceAfterHalfASecondAndEveryArenaPasses)
{
	StartGameInBase("-KRVLAutoTest -KRVLRepairTest -KRVLRepairCase=Navigation");
	RunFrames(20); // 60 frames per second: not yet half a second
	EXPECT_EQ(GameMode->TestPhase, 0);
	EXPECT_FALSE(Engine->IsExitRequested());
	RunFrames(20);
	EXPECT_EQ(GameMode->TestPhase, 1);
	EXPECT_TRUE(Engine->IsExitRequested());

	const std::vector<KVDriver::FCase> Cases = ReadEvidence();
	ASSERT_EQ(Cases.size(), ExpectedNames().size());
	const std::string Prefix = "seed 73129, pattern 0, width 1.00, removal 360, cover 45; 50 simulated seconds, real "
							   "Enemy::Tick + character physics + attacks; min ";
	for (size_t Index = 0; Index < Cases.size(); ++Index)
	{
		SCOPED_TRACE(ExpectedNames()[Index]);
		EXPECT_EQ(Cases[Index].Name, ExpectedNames()[Index]);
		EXPECT_TRUE(Cases[Index].bPass) << Cases[Index].Detail;
		if (Index % 5 == 4)
		{
			EXPECT_EQ(Cases[Index].Detail, "");
		}
		else
		{
			EXPECT_EQ(Cases[Index].Detail.rfind(Prefix, 0), 0u) << Cases[Index].Detail;
			// The four metric cases of an arena share one detail.
			EXPECT_EQ(Cases[Index].Detail, Cases[Index - Index % 5].Detail);
		}
	}
	// The last expedition is settled and the base rebuilt; the group does not run again.
	EXPECT_FALSE(Instance->Profile->Run.Active);
	EXPECT_TRUE(GameMode->bInBase);
	RunFrames(40);
	EXPECT_EQ(GameMode->TestCases->Num(), 40);
}

TEST_F(FKVNavigationRepairTest, ExtremePatternAndTheSmallestSeedRunEveryArena)
{
	StartGameInBase("-KRVLAutoTest");
	RunArenas(*GameMode, FParameters{MaxPattern, INT_MIN}, FSeams());
	const std::vector<KVDriver::FCase> Cases = ReadEvidence();
	ASSERT_EQ(Cases.size(), ExpectedNames().size());
	EXPECT_EQ(Cases[0].Detail.rfind("seed -2147483648, pattern 30, width 3.90, removal 398, cover 68;", 0), 0u)
		<< Cases[0].Detail;
	for (const KVDriver::FCase& Case : Cases)
	{
		EXPECT_TRUE(Case.bPass) << Case.Name << ": " << Case.Detail;
	}
}

struct FDimensionRow
{
	int32 Pattern;
	int32 Seed;
	double Width;
	double WallFactor;
	int32 RemovalFrame;
	int32 CoverFrame;
};

// Worked out by hand from B = 0.85 + 0.05 (|S| mod 5), d = B + 0.1 (P - 1), c = 2 B + 0.2 (P - 1), removal
// 300 + |S| mod 150, cover 30 + |S| mod 45; pattern 0 is fixed whatever the seed.
const FDimensionRow DimensionRows[] = {
	{0, 73129, 1.0, 2.0, 360, 45},
	{0, 149, 1.0, 2.0, 360, 45},
	{0, INT_MIN, 1.0, 2.0, 360, 45},
	{1, 150, 0.85, 1.7, 300, 45},
	{2, -73129, 1.15, 2.3, 379, 34},
	{2, 73129, 1.15, 2.3, 379, 34},
	{3, 149, 1.25, 2.5, 449, 44},
	{30, INT_MIN, 3.9, 7.8, 398, 68},  // |S| = 2^31: mod 5 = 3, mod 150 = 98, mod 45 = 38
	{30, INT_MAX, 3.85, 7.7, 397, 67}, // mod 5 = 2, mod 150 = 97, mod 45 = 37
	{30, -INT_MAX, 3.85, 7.7, 397, 67},
};

TEST(FKVNavigationRepairDimensions, FollowTheHandWorkedTable)
{
	for (const FDimensionRow& Row : DimensionRows)
	{
		SCOPED_TRACE(testing::Message() << "pattern " << Row.Pattern << ", seed " << Row.Seed);
		const FDimensions Dimensions = DeriveDimensions(FParameters{Row.Pattern, Row.Seed});
		EXPECT_NEAR(Dimensions.Width, Row.Width, 1e-9);
		EXPECT_NEAR(Dimensions.WallFactor, Row.WallFactor, 1e-9);
		EXPECT_EQ(Dimensions.RemovalFrame, Row.RemovalFrame);
		EXPECT_EQ(Dimensions.CoverFrame, Row.CoverFrame);
	}
}

struct FSwitchRow
{
	const char* Line;
	bool bAccepted;
	int32 Pattern;
	int32 Seed;
	const char* ErrorPart; // the switch and value the error line must name
};

const FSwitchRow SwitchRows[] = {
	{"-KRVLAutoTest", true, 0, 73129, ""},
	{"-KRVLNavigationPattern=0 -KRVLNavigationSeed=0", true, 0, 0, ""},
	{"-KRVLNavigationPattern=30 -KRVLNavigationSeed=-2147483648", true, 30, INT_MIN, ""},
	{"-krvlnavigationseed=2147483647", true, 0, INT_MAX, ""},
	{"-KRVLNavigationPattern=31", false, 0, 0, "-KRVLNavigationPattern=31 is not"},
	{"-KRVLNavigationPattern=-1", false, 0, 0, "-KRVLNavigationPattern=-1 is not"},
	{"-KRVLNavigationPattern=x", false, 0, 0, "-KRVLNavigationPattern=x is not"},
	{"-KRVLNavigationPattern=", false, 0, 0, "-KRVLNavigationPattern= is not"},
	{"-KRVLNavigationSeed=99999999999", false, 0, 0, "-KRVLNavigationSeed=99999999999 is not"},
	{"-KRVLNavigationSeed=2147483648", false, 0, 0, "-KRVLNavigationSeed=2147483648 is not"},
	{"-KRVLNavigationSeed=12x", false, 0, 0, "-KRVLNavigationSeed=12x is not"},
};

TEST(FKVNavigationRepairSwitches, AcceptOnlyWholeValuesInRangeAndNameTheRefusedSwitch)
{
	for (const FSwitchRow& Row : SwitchRows)
	{
		SCOPED_TRACE(Row.Line);
		FParameters Parameters;
		FString Error;
		ASSERT_EQ(ReadParameters(*FString::FromUtf8(Row.Line), Parameters, Error), Row.bAccepted);
		if (Row.bAccepted)
		{
			EXPECT_EQ(Parameters.Pattern, Row.Pattern);
			EXPECT_EQ(Parameters.Seed, Row.Seed);
		}
		else
		{
			EXPECT_NE(Error.ToUtf8().find(Row.ErrorPart), std::string::npos) << Error.ToUtf8();
		}
	}
}

TEST_F(FKVNavigationRepairTest, ARefusedValueRecordsNoCaseWritesAnEmptyObjectAndAsksToQuit)
{
	StartGameInBase("-KRVLAutoTest -KRVLRepairTest -KRVLRepairCase=navigation -KRVLNavigationPattern=31");
	RunFrames(40);
	EXPECT_TRUE(Engine->IsExitRequested());
	EXPECT_EQ(GameMode->TestCases, nullptr);
	EXPECT_EQ(KVStoreTestSupport::ReadBytes(EvidencePath()), "{}");
	int32 ErrorLines = 0;
	for (const std::string& Line : Log->Lines())
	{
		ErrorLines += Line.find("KRVL navigation repair: -KRVLNavigationPattern=31") != std::string::npos ? 1 : 0;
	}
	EXPECT_EQ(ErrorLines, 1);
}

TEST_F(FKVNavigationRepairTest, AProjectileDestroyedDuringThePassLeavesTheOthersTicked)
{
	StartGameInBase("-KRVLAutoTest");
	GameMode->ClearWorld();
	constexpr double SpeedCmPerSecond = 300.0;
	constexpr float DeltaSeconds = 0.1f;
	std::vector<AKVProjectile*> Spawned;
	for (int32 Index = 0; Index < 3; ++Index)
	{
		FKVShotState Record;
		Record.Id = 900 + Index;
		Record.Hostile = true;
		Record.Location = FVector(0.0, 1000.0 * Index, 50000.0);
		Record.Velocity = FVector(SpeedCmPerSecond, 0.0, 0.0);
		Record.Damage = 1.0f;
		// The middle one has no range left: it ends in its first tick.
		Record.Remaining = Index == 1 ? 0.5f : 10000.0f;
		Spawned.push_back(GameMode->SpawnProjectile(Record));
		ASSERT_NE(Spawned.back(), nullptr);
	}
	TickShotsAndProps(*GameMode, DeltaSeconds);
	ASSERT_EQ(GameMode->Shots.Num(), 2);
	EXPECT_EQ(GameMode->Shots[0], Spawned[0]);
	EXPECT_EQ(GameMode->Shots[1], Spawned[2]);
	for (const AKVProjectile* Shot : {Spawned[0], Spawned[2]})
	{
		EXPECT_NEAR(Shot->GetActorLocation().X, SpeedCmPerSecond * DeltaSeconds, 1e-3);
	}
}

struct FControlRow
{
	const char* Name;
	void (*Break)(FSeams& Seams);
	std::vector<std::pair<std::vector<int32>, const char*>> MustFail; // arenas and the case word
	bool bOnlyThese = false;                                          // every other case still passes
};

const FControlRow ControlRows[] = {
	// Lunges alone can neither climb a ramp nor pass a wall (behind the wall the enemy never even sees the mech,
	// and the harrier, which throws instead of lunging, never moves at all).
	{"MovementNotTicked", [](FSeams& Seams) { Seams.bSkipMovementTick = true; }, {{{1, 2, 3, 4}, "reaches_target"}}},
	// Straight at the mech the enemy walks into the wall and the pocket's back and stays there.
	{"DirectSteering", [](FSeams& Seams) { Seams.bDirectSteering = true; },
		{{{3, 4}, "reaches_target"}, {{3, 4}, "scenario_exercised"}}},
	// Walking and reaching do not need an attack: only the attack cases fail.
	{"WindupsNeverStart", [](FSeams& Seams) { Seams.bCancelWindups = true; },
		{{{0, 1, 2, 3, 4, 5, 6, 7}, "real_attacks"}}, true},
};

class FKVNavigationRepairControl : public FKVNavigationRepairTest, public testing::WithParamInterface<FControlRow>
{
};

TEST_P(FKVNavigationRepairControl, FailsTheCasesThatDependOnTheBrokenPart)
{
	const FControlRow& Row = GetParam();
	FSeams Seams;
	Row.Break(Seams);
	const std::set<std::string> Failed = RunAndCollectFailures(Seams);
	std::set<std::string> Expected;
	for (const auto& [Arenas, Word] : Row.MustFail)
	{
		for (const int32 Arena : Arenas)
		{
			Expected.insert(Name(Arena, Word));
		}
	}
	std::string FailedList;
	for (const std::string& Case : Failed)
	{
		FailedList += Case + " ";
	}
	for (const std::string& Case : Expected)
	{
		EXPECT_EQ(Failed.count(Case), 1u) << Case << " passed; failed: " << FailedList;
	}
	for (const std::string& Case : Failed)
	{
		// A broken behaviour never makes the enemy leave the floor, turn non-finite or stop the run saving.
		const bool bAlwaysPasses =
			Case.find("finite_grounded") != std::string::npos || Case.find("save_valid") != std::string::npos;
		EXPECT_TRUE(!bAlwaysPasses && (!Row.bOnlyThese || Expected.count(Case) != 0)) << Case << " failed";
	}
}

INSTANTIATE_TEST_SUITE_P(Seams, FKVNavigationRepairControl, testing::ValuesIn(ControlRows),
	[](const testing::TestParamInfo<FControlRow>& Info) { return std::string(Info.param.Name); });

TEST_F(FKVNavigationRepairTest, ASaveBlockedFromArenaThreeFailsThatAndEveryLaterSaveButRecordsEveryCase)
{
	FSeams Seams;
	Seams.AfterArenaStart = [](int32 Arena, UKVGameInstance& Running)
	{
		if (Arena == 3)
		{
			ASSERT_TRUE(
				IFileManager::Get().MakeDirectory(FPaths::Combine(Running.SaveDir, FKVProfileStore::StagedFile), true));
		}
	};
	const std::set<std::string> Failed = RunAndCollectFailures(Seams);
	std::set<std::string> Expected;
	for (int32 Arena = 3; Arena < ArenaCount; ++Arena)
	{
		Expected.insert(Name(Arena, "save_valid"));
	}
	EXPECT_EQ(Failed, Expected);
	ASSERT_TRUE(Instance->bSaveBlocked);
	ASSERT_FALSE(Instance->SaveError.IsEmpty());
	for (const KVDriver::FCase& Case : ReadEvidence())
	{
		if (Expected.count(Case.Name) != 0)
		{
			EXPECT_EQ(Case.Detail, Instance->SaveError.ToUtf8()) << Case.Name;
		}
	}
}
} // namespace
