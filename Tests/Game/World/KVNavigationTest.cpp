#include "Korvanthel/World/KVNavigation.h"

#include "Core/CommandLine.h"
#include "Core/MathUtility.h"
#include "Game/Support/KVNavArena.h"
#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using KVNavArena::H;
using KVSpatial::EPawnFilter;

constexpr double StandZ = 104.0; // an enemy's centre over a floor whose top is at 0 (hh + 4)
constexpr double Tolerance = 1.e-9;
constexpr float Frame = 1.0f / 30.0f;

// A floor of 20 H x 20 H with its top at Z = 0, centred on the origin.
struct FOpenArena : KVNavArena::FArena
{
	FOpenArena() { AddFloor(FVector(0.0), 20.0 * H, 20.0 * H); }
};

// A wall across the X axis between an enemy at -2 H and a target at +2 H.
struct FWallArena : FOpenArena
{
	FWallArena()
	{
		Wall = AddBlock(TEXT("Wall"), FVector(0.0, 0.0, 0.6 * H), FVector(0.08 * H, 3.0 * H, 1.2 * H));
		Enemy = AddEnemy(TEXT("Grunt"), FVector(-2.0 * H, 0.0, StandZ));
		Mech->SetActorLocation(FVector(2.5 * H, 0.0, 180.0));
	}
	AActor* Wall = nullptr;
	AKVEnemy* Enemy = nullptr;
	const FVector Target = FVector(2.0 * H, 0.0, StandZ);
};

TEST(KVNavigation, OpenFloorHeadsStraightAndDropsThePath)
{
	FOpenArena Arena;
	AKVEnemy* Enemy = Arena.AddEnemy(TEXT("Grunt"), FVector(-700.0, 0.0, StandZ));
	Enemy->NavPath = {FVector(1.0, 2.0, 3.0), FVector(4.0, 5.0, 6.0)};
	Enemy->ReplanSeconds = 0.4f;
	Enemy->NavGoal = FVector(9.0, 9.0, 9.0);
	const FVector Direction = ComputeNavigationDirection(Enemy, FVector(700.0, 300.0, 50.0), Frame);
	const double Norm = std::sqrt(1400.0 * 1400.0 + 300.0 * 300.0);
	EXPECT_NEAR(Direction.X, 1400.0 / Norm, Tolerance);
	EXPECT_NEAR(Direction.Y, 300.0 / Norm, Tolerance);
	EXPECT_EQ(Direction.Z, 0.0);
	EXPECT_TRUE(Enemy->NavPath.IsEmpty());
	EXPECT_EQ(Enemy->NavPath.Max(), 0);
	EXPECT_EQ(Enemy->ReplanSeconds, 0.4f);
	EXPECT_EQ(Enemy->NavGoal, FVector(9.0, 9.0, 9.0));
}

TEST(KVNavigation, RefusesWithoutChangingAnythingWhenTheTargetHasNoFloorOrIsNotFinite)
{
	FOpenArena Arena;
	AKVEnemy* Enemy = Arena.AddEnemy(TEXT("Grunt"), FVector(0.0, 0.0, StandZ));
	const FVector Targets[] = {
		FVector(5000.0, 0.0, StandZ),       // beyond the floor
		FVector(0.0, 0.0, -2.0 * H - 40.0), // the floor lies more than H above
		FVector(0.0, std::nan(""), StandZ), // not finite
	};
	const int32 ExpectedTraces[] = {1, 1, 0};
	for (int32 Index = 0; Index < 3; ++Index)
	{
		SCOPED_TRACE(Index);
		Enemy->NavPath = {FVector(1.0, 2.0, 3.0)};
		Enemy->ReplanSeconds = 0.4f;
		Enemy->NavGoal = FVector(9.0, 9.0, 9.0);
		Arena.Counter.ResetCounts();
		EXPECT_EQ(ComputeNavigationDirection(Enemy, Targets[Index], 1.0f), FVector::ZeroVector);
		EXPECT_EQ(Arena.Counter.LineTraces, ExpectedTraces[Index]);
		EXPECT_EQ(Arena.Counter.Total(), ExpectedTraces[Index]);
		EXPECT_EQ(Enemy->NavPath.Num(), 1);
		EXPECT_EQ(Enemy->ReplanSeconds, 0.4f);
		EXPECT_EQ(Enemy->NavGoal, FVector(9.0, 9.0, 9.0));
	}
}

TEST(KVNavigation, GivesZeroWithoutTheGamesModeOrMech)
{
	FOpenArena Arena;
	AKVEnemy* Enemy = Arena.AddEnemy(TEXT("Grunt"), FVector(0.0, 0.0, StandZ));
	Arena.Mode->Robot = nullptr;
	Arena.Counter.ResetCounts();
	EXPECT_EQ(ComputeNavigationDirection(Enemy, FVector(300.0, 0.0, StandZ), 1.0f), FVector::ZeroVector);
	EXPECT_EQ(ComputeNavigationDirection(nullptr, FVector(300.0, 0.0, StandZ), 1.0f), FVector::ZeroVector);
	EXPECT_EQ(Arena.Counter.Total(), 0);
}

// The rise allowed over a segment is 0.12 H + 1.05 d (here d = 200 cm: 252 cm), whatever the sweep says: the
// higher floor blocks visibility only, so the capsule sweep never meets it.
TEST(KVNavigation, StepAboveTheAllowanceBlocksAlthoughTheSweepIsClear)
{
	struct FCase
	{
		const char* Name;
		double TargetFloorZ; // top of the target's floor
		double StartZ;
		bool bWalks;
		int32 Sweeps;
	};
	const FCase Cases[] = {
		{"UpWithin", 251.9, StandZ, true, 1},
		{"UpBeyond", 252.1, StandZ, false, 0},
		{"DownWithin", 0.0, StandZ + 251.9, true, 1},
		{"DownBeyond", 0.0, StandZ + 252.1, false, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FOpenArena Arena;
		if (Case.TargetFloorZ > 0.0)
		{
			AStaticMeshActor* Ledge = Arena.SpawnBlock(TEXT("Ledge"), FVector(200.0, 0.0, Case.TargetFloorZ - 10.0),
				FVector(100.0, 100.0, 20.0));
			Ledge->GetStaticMeshComponent()->SetCollisionResponseToChannel(ECC_Pawn, ECR_Ignore);
		}
		AKVEnemy* Enemy = Arena.AddEnemy(TEXT("Grunt"), FVector(0.0, 0.0, Case.StartZ));
		Arena.Counter.ResetCounts();
		const FVector Direction =
			ComputeNavigationDirection(Enemy, FVector(200.0, 0.0, Case.TargetFloorZ + 50.0), Frame);
		EXPECT_EQ(Direction, Case.bWalks ? FVector(1.0, 0.0, 0.0) : FVector::ZeroVector);
		EXPECT_EQ(Arena.Counter.Sweeps, Case.Sweeps);
	}
}

// n = ceil(d / 0.6 H) clamped to 1..40 gives n - 1 floor samples; the target's own probe is the other trace.
TEST(KVNavigation, SamplesTheFloorOncePerSpacingInsideTheSegment)
{
	struct FCase
	{
		double Distance;
		int32 Traces;
	};
	const FCase Cases[] = {{1.0, 1}, {210.0, 1}, {210.5, 2}, {420.0, 2}, {420.5, 3}, {8400.0, 40}, {9000.0, 40}};
	KVNavArena::FArena Arena;
	Arena.AddFloor(FVector(0.0), 100.0 * H, 4.0 * H);
	AKVEnemy* Enemy = Arena.AddEnemy(TEXT("Grunt"), FVector(-4500.0, 0.0, StandZ));
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Distance);
		Arena.Counter.ResetCounts();
		const FVector Direction = ComputeNavigationDirection(Enemy, FVector(-4500.0 + Case.Distance, 0.0, 0.0), Frame);
		EXPECT_TRUE(Direction.Equals(FVector(1.0, 0.0, 0.0), Tolerance));
		EXPECT_EQ(Arena.Counter.LineTraces, Case.Traces);
		EXPECT_EQ(Arena.Counter.Sweeps, 1);
	}
}

// A pit between two floors: its bottom more than 0.2 H below the interpolated height at the one interior sample
// (or no floor at all) makes the segment unwalkable although the capsule passes over it.
TEST(KVNavigation, InteriorFloorMismatchAboveTheToleranceBlocks)
{
	struct FCase
	{
		const char* Name;
		bool bPit;
		double PitDepth;
		bool bWalks;
	};
	const FCase Cases[] = {
		{"ShallowPit", true, 69.9, true},
		{"DeepPit", true, 70.1, false},
		{"NoFloor", false, 0.0, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		KVNavArena::FArena Arena;
		Arena.AddFloor(FVector(-1800.0, 0.0, 0.0), 3500.0, 2000.0);
		Arena.AddFloor(FVector(1800.0, 0.0, 0.0), 3500.0, 2000.0);
		if (Case.bPit)
		{
			Arena.AddFloor(FVector(0.0, 0.0, -Case.PitDepth), 100.0, 2000.0);
		}
		AKVEnemy* Enemy = Arena.AddEnemy(TEXT("Grunt"), FVector(-200.0, 0.0, StandZ));
		const FVector Direction = ComputeNavigationDirection(Enemy, FVector(200.0, 0.0, 0.0), Frame);
		EXPECT_EQ(Direction, Case.bWalks ? FVector(1.0, 0.0, 0.0) : FVector::ZeroVector);
	}
}

// Equal costs around a symmetric wall: the search settles the lower index first, so the path takes the
// corner on the -Y side (offered before its +Y twin).
TEST(KVNavigation, EqualCostsGoToTheLowerIndex)
{
	FWallArena Arena;
	const FVector Direction = ComputeNavigationDirection(Arena.Enemy, Arena.Target, Frame);
	ASSERT_EQ(Arena.Enemy->NavPath.Num(), 3);
	const double Gap = 0.1 * H + KVNavArena::EnemyRadiusCm;
	const double Side = 1.5 * H + Gap;
	const double Face = 0.04 * H + Gap;
	EXPECT_NEAR(Arena.Enemy->NavPath[0].X, -Face, 1.e-6);
	EXPECT_NEAR(Arena.Enemy->NavPath[0].Y, -Side, 1.e-6);
	EXPECT_NEAR(Arena.Enemy->NavPath[0].Z, StandZ, 1.e-6);
	EXPECT_NEAR(Arena.Enemy->NavPath[1].X, Face, 1.e-6);
	EXPECT_NEAR(Arena.Enemy->NavPath[1].Y, -Side, 1.e-6);
	EXPECT_EQ(Arena.Enemy->NavPath[2], Arena.Target);
	const FVector Expected = FVector(-Face + 2.0 * H, -Side, 0.0).GetSafeNormal();
	EXPECT_NEAR(Direction.X, Expected.X, Tolerance);
	EXPECT_NEAR(Direction.Y, Expected.Y, Tolerance);
	EXPECT_EQ(Direction.Z, 0.0);
	EXPECT_EQ(Arena.Enemy->ReplanSeconds, 0.75f);
	EXPECT_EQ(Arena.Enemy->NavGoal, Arena.Target);
}

// Both ways of leaving the characters out agree, with the mech and other enemies standing on the route.
TEST(KVNavigation, PawnFlagAgreesWithTheExplicitIgnoreList)
{
	for (const bool bCrowded : {false, true})
	{
		SCOPED_TRACE(bCrowded);
		FVector Directions[2];
		TArray<FVector> Paths[2];
		for (const EPawnFilter Filter : {EPawnFilter::Flag, EPawnFilter::ExplicitList})
		{
			const int32 Index = Filter == EPawnFilter::Flag ? 0 : 1;
			FWallArena Arena;
			if (bCrowded)
			{
				Arena.AddEnemy(TEXT("Blocker"), FVector(-0.5 * H, -1.9 * H, StandZ), 2);
				Arena.Mech->SetActorLocation(FVector(0.0, -1.9 * H, 180.0));
			}
			Directions[Index] =
				KVNavigation::ComputeNavigationDirectionFiltered(Filter, Arena.Enemy, Arena.Target, Frame);
			Paths[Index] = Arena.Enemy->NavPath;
		}
		EXPECT_EQ(Directions[0], Directions[1]);
		EXPECT_EQ(Paths[0], Paths[1]);
		EXPECT_FALSE(Directions[0].IsZero());
	}
}

// Corners beyond 7 H - r of the mech are refused, except in the guardian's room and in a training trial scene.
TEST(KVNavigation, LeashRefusesFarCandidatesOutsideItsExemptions)
{
	struct FCase
	{
		const char* Name;
		int32 Room;
		bool bLab;
		int32 TrialScene;
		bool bWalks;
	};
	const FCase Cases[] = {
		{"Leashed", 2, false, -1, false},
		{"GuardianRoom", 8, false, -1, true},
		{"TrialScene", 2, true, 0, true},
		{"LabWithoutTrialScene", 2, true, -1, false},
		{"TrialSceneOutsideLab", 2, false, 1, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FWallArena Arena;
		Arena.Enemy->State.Room = Case.Room;
		UKVGameInstance* Instance = Arena.AddGameInstance(false);
		Instance->Profile->Run.Lab = Case.bLab;
		Instance->Profile->Run.TrialScene = Case.TrialScene;
		// The mech stands 7 H - r + 1 cm beyond the nearest corner.
		const double Reach = 7.0 * H - KVNavArena::EnemyRadiusCm;
		Arena.Mech->SetActorLocation(FVector(0.04 * H + 0.1 * H + 45.0 + Reach + 1.0, 1.5 * H + 80.0, 180.0));
		const FVector Direction = ComputeNavigationDirection(Arena.Enemy, Arena.Target, Frame);
		EXPECT_EQ(!Direction.IsZero(), Case.bWalks);
		EXPECT_EQ(!Arena.Enemy->NavPath.IsEmpty(), Case.bWalks);
	}
}

// A target walled in on every side: the enemy gets zero, and replans only when 0.75 s have run down or the
// target moved more than H from the goal of the last plan.
TEST(KVNavigation, UnreachableTargetReplansOnTheTimerOrWhenTheTargetMovesMoreThanH)
{
	FOpenArena Arena;
	const double Inner = 2.0 * H;
	Arena.AddBlock(TEXT("North"), FVector(0.0, Inner, 200.0), FVector(2.0 * Inner + 100.0, 100.0, 400.0));
	Arena.AddBlock(TEXT("South"), FVector(0.0, -Inner, 200.0), FVector(2.0 * Inner + 100.0, 100.0, 400.0));
	Arena.AddBlock(TEXT("East"), FVector(Inner, 0.0, 200.0), FVector(100.0, 2.0 * Inner + 100.0, 400.0));
	Arena.AddBlock(TEXT("West"), FVector(-Inner, 0.0, 200.0), FVector(100.0, 2.0 * Inner + 100.0, 400.0));
	AKVEnemy* Enemy = Arena.AddEnemy(TEXT("Grunt"), FVector(-3.5 * H, 0.0, StandZ));
	struct FStep
	{
		const char* Name;
		double TargetX;
		float DeltaSeconds;
		bool bPlans;
		float ReplanAfter;
	};
	const FStep Steps[] = {
		{"FirstPlan", 0.0, Frame, true, 0.75f},
		{"Wait1", 0.0, 0.25f, false, 0.5f},
		{"Wait2", 0.0, 0.25f, false, 0.25f},
		{"TargetMovedExactlyH", H, 0.125f, false, 0.125f},
		{"TimerRanOut", 0.0, 0.25f, true, 0.75f},
		{"TargetMovedMoreThanH", -H - 0.5, 0.0f, true, 0.75f},
	};
	for (const FStep& Step : Steps)
	{
		SCOPED_TRACE(Step.Name);
		Arena.Counter.ResetCounts();
		const FVector Target(Step.TargetX, 0.0, StandZ);
		EXPECT_EQ(ComputeNavigationDirection(Enemy, Target, Step.DeltaSeconds), FVector::ZeroVector);
		EXPECT_EQ(Arena.Counter.Overlaps > 0, Step.bPlans);
		EXPECT_FLOAT_EQ(Enemy->ReplanSeconds, Step.ReplanAfter);
		EXPECT_TRUE(Enemy->NavPath.IsEmpty());
		if (Step.bPlans)
		{
			EXPECT_EQ(Enemy->NavGoal, Target);
		}
	}
}

// A clutter of pillars offers far more corners than the graph may hold.
TEST(KVNavigation, GraphHoldsAtMostFiftyNodes)
{
	FWallArena Arena;
	for (int32 X = 0; X < 6; ++X)
	{
		for (int32 Y = 0; Y < 6; ++Y)
		{
			Arena.AddBlock(TEXT(""), FVector(-1500.0 + 300.0 * X, -1650.0 + 300.0 * Y + (Y >= 3 ? 1500.0 : 0.0), 100.0),
				FVector(30.0, 30.0, 200.0));
		}
	}
	Arena.AddGameInstance(true);
	FCommandLine::Set(TEXT("-KRVLAutoTest -KRVLNavTrace"));
	FKVLogCapture Log;
	static_cast<void>(ComputeNavigationDirection(Arena.Enemy, Arena.Target, Frame));
	FCommandLine::Reset();
	int32 Nodes = 0;
	int32 Ends = 0;
	for (const std::string& Line : Log.Lines())
	{
		Nodes += Line.rfind("LogTemp: KV_NAV_NODE ", 0) == 0 ? 1 : 0;
		Ends += Line.rfind("LogTemp: KV_NAV_END ", 0) == 0 ? 1 : 0;
	}
	EXPECT_EQ(Nodes, 50);
	EXPECT_EQ(Ends, 48);
	EXPECT_NE(Log.Lines().back().find("index=49 "), std::string::npos);
}
} // namespace

namespace
{
struct FNavTraceFixture : testing::Test
{
	void SetUp() override { FCommandLine::Set(TEXT("-KRVLAutoTest -KRVLNavTrace")); }
	void TearDown() override { FCommandLine::Reset(); }
};

// A curb 0.08 H thick and 40 cm high between an enemy and its target: the walking capsule meets its top edge.
TEST_F(FNavTraceFixture, WritesEachNodeAndItsReachOnceAtTheFirstPlan)
{
	FOpenArena Arena;
	Arena.AddBlock(TEXT("Curb"), FVector(0.0, 0.0, 20.0), FVector(28.0, 400.0, 40.0));
	Arena.Mech->SetActorLocation(FVector(1200.0, 0.0, 180.0));
	AKVEnemy* Enemy = Arena.AddEnemy(TEXT("Grunt"), FVector(-1000.0, 0.0, StandZ), 7);
	Arena.AddGameInstance(true);
	FKVLogCapture Log;
	const FVector Target(1000.0, 0.0, StandZ);
	const FVector Direction = ComputeNavigationDirection(Enemy, Target, Frame);
	const std::vector<std::string> Expected = {
		"LogTemp: KV_NAV_NODE enemy=7 index=0 pos=X=-1000.000 Y=0.000 Z=104.000 startReach=1 reason=clear",
		"LogTemp: KV_NAV_NODE enemy=7 index=1 pos=X=1000.000 Y=0.000 Z=104.000 startReach=0 "
		"reason=sweep Curb at X=-14.000 Y=0.000 Z=40.000",
		"LogTemp: KV_NAV_NODE enemy=7 index=2 pos=X=-94.000 Y=-280.000 Z=104.000 startReach=1 reason=clear",
		"LogTemp: KV_NAV_END index=2 reach=1 reason=clear",
		"LogTemp: KV_NAV_NODE enemy=7 index=3 pos=X=-94.000 Y=280.000 Z=104.000 startReach=1 reason=clear",
		"LogTemp: KV_NAV_END index=3 reach=1 reason=clear",
		"LogTemp: KV_NAV_NODE enemy=7 index=4 pos=X=94.000 Y=-280.000 Z=104.000 startReach=1 reason=clear",
		"LogTemp: KV_NAV_END index=4 reach=1 reason=clear",
		"LogTemp: KV_NAV_NODE enemy=7 index=5 pos=X=94.000 Y=280.000 Z=104.000 startReach=1 reason=clear",
		"LogTemp: KV_NAV_END index=5 reach=1 reason=clear",
	};
	EXPECT_EQ(Log.Lines(), Expected);
	EXPECT_TRUE(Enemy->bNavTraceLogged);
	EXPECT_LT(Direction.Y, 0.0);

	// A second plan of the same enemy writes nothing; another enemy writes its own trace once.
	Enemy->ReplanSeconds = 0.0f;
	static_cast<void>(ComputeNavigationDirection(Enemy, Target, Frame));
	EXPECT_EQ(Log.Lines().size(), Expected.size());
	AKVEnemy* Other = Arena.AddEnemy(TEXT("Other"), FVector(-1000.0, 100.0, StandZ), 8);
	static_cast<void>(ComputeNavigationDirection(Other, Target, Frame));
	ASSERT_EQ(Log.Lines().size(), 2 * Expected.size());
	EXPECT_EQ(Log.Lines()[Expected.size()].rfind("LogTemp: KV_NAV_NODE enemy=8 index=0 ", 0), 0u);
}

TEST_F(FNavTraceFixture, FloorMismatchReasonNamesTheSampleAndTheHeightFound)
{
	struct FCase
	{
		const char* Name;
		bool bPit;
		const char* Reason;
	};
	const FCase Cases[] = {
		{"DeepPit", true, "floor mismatch X=0.000 Y=0.000 Z=33.900"},
		{"NoFloor", false, "floor mismatch X=0.000 Y=0.000 Z=104.000"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		KVNavArena::FArena Arena;
		Arena.AddFloor(FVector(-1800.0, 0.0, 0.0), 3500.0, 2000.0);
		Arena.AddFloor(FVector(1800.0, 0.0, 0.0), 3500.0, 2000.0);
		if (Case.bPit)
		{
			Arena.AddFloor(FVector(0.0, 0.0, -70.1), 100.0, 2000.0);
		}
		AKVEnemy* Enemy = Arena.AddEnemy(TEXT("Grunt"), FVector(-200.0, 0.0, StandZ), 3);
		Arena.AddGameInstance(true);
		FKVLogCapture Log;
		static_cast<void>(ComputeNavigationDirection(Enemy, FVector(200.0, 0.0, 0.0), Frame));
		const std::vector<std::string> Expected = {
			"LogTemp: KV_NAV_NODE enemy=3 index=0 pos=X=-200.000 Y=0.000 Z=104.000 startReach=1 reason=clear",
			std::string("LogTemp: KV_NAV_NODE enemy=3 index=1 pos=X=200.000 Y=0.000 Z=104.000 startReach=0 reason=")
				+ Case.Reason,
		};
		EXPECT_EQ(Log.Lines(), Expected);
	}
}

TEST_F(FNavTraceFixture, WritesNothingWithoutAutomationOrTheSwitch)
{
	for (const bool bAutomation : {false, true})
	{
		SCOPED_TRACE(bAutomation);
		FCommandLine::Set(bAutomation ? TEXT("-KRVLAutoTest") : TEXT("-KRVLAutoTest -KRVLNavTrace"));
		FWallArena Arena;
		Arena.AddGameInstance(bAutomation);
		FKVLogCapture Log;
		EXPECT_FALSE(ComputeNavigationDirection(Arena.Enemy, Arena.Target, Frame).IsZero());
		EXPECT_TRUE(Log.Lines().empty());
		EXPECT_FALSE(Arena.Enemy->bNavTraceLogged);
	}
}
} // namespace
