/*
 * Checks the line-of-sight, range and reach predicates against a small hand-built level and then
 * against a crowded random one. One table of cases feeds two tests: a parameterised one that runs
 * each case under both pawn filters and counts the traces spent, and a plain one that puts the
 * same cases to the public functions. Cases name their actors by enum, so the table stays constant
 * data while the tests spawn their own level. The last test changes the process-wide command line
 * between calls and relies on its fixture to reset it.
 */
#include "Korvanthel/World/KVSpatial.h"

#include "Core/CommandLine.h"
#include "Core/RandomStream.h"
#include "Engine/World.h"
#include "Game/Support/KVCollisionWorld.h"
#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
using KVCollisionWorld::HeightUnitCm;
using KVSpatial::EPawnFilter;

// NaN and infinity stand for broken input. The cases that use them expect a plain false and no
// trace, so bad numbers must be turned away before the world is queried.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();

// The fixture's places (cm). Walls are 0.08 H thick; everything stands around the mech at M.
constexpr FVector M(0.0, 0.0, 200.0);         // the mech, a character whose capsule blocks visibility
constexpr FVector G(0.0, 600.0, 200.0);       // an enemy on the line M -> +Y
// With H at 350 cm the wall is 28 cm thick and fills X = 986 to 1014, so a line from M to X = 1200
// has to cross it.
constexpr FVector WallAt(1000.0, 0.0, 200.0); // a level block across +X
constexpr FVector CrateAt(-1000.0, 0.0, 200.0);
constexpr FVector GhostAt(0.0, -1000.0, 200.0);   // a block without collision
constexpr FVector PhantomAt(700.0, 700.0, 200.0); // a block whose actor collision is off

enum class EPredicate : uint8
{
	Clear,
	Within,
	Reach,
};

// Roles instead of pointers, because the table is built before a world exists. None becomes a null
// pointer, while Destroyed becomes a pointer to an actor that was spawned and then destroyed, so
// the two kinds of absence are tested apart.
enum class EWho : uint8
{
	None,
	Mech,
	Grunt,
	Crate,
	Destroyed,
};

struct FSpatialCase
{
	const char* Name;
	EPredicate Predicate;
	EWho Source;
	FVector From; // Clear: the from point; Within and Reach: the point
	FVector To;   // Clear only
	EWho Target;
	float Range;  // Within: the range; Reach: H
	float Factor; // Reach only
	bool bIgnorePawns;
	bool bExpected;
	// Zero means that the arguments alone settled the answer, one that a single trace decided it.
	// No case in the table expects more.
	int32 ExpectedTraces;
};

constexpr float H = HeightUnitCm;

// Limits are tested on both sides of the edge. Reach with H = 350 and factor 1.4 gives 490 cm: a
// point at 490 is out without a trace, one at 489.999 is in after one. Height includes its edge:
// 280 cm above or below still counts, 280.001 does not. Rows about blocking use wide limits, such
// as factor 4.0 for 1400 cm against a point at 1200, so that only the wall can make them false.
const FSpatialCase SpatialCases[] = {
	{"RangeExactlyAtIsOut", EPredicate::Within, EWho::Mech, G + FVector(0, 210, 0), {}, EWho::Grunt, 210.0f, 0, true,
		false, 0},
	{"RangeHairInsideIsVisible", EPredicate::Within, EWho::Mech, G + FVector(0, 209.999, 0), {}, EWho::Grunt, 210.0f, 0,
		true, true, 1},
	{"ReachExactlyAtIsOut", EPredicate::Reach, EWho::Mech, M + FVector(490, 0, 0), {}, EWho::None, H, 1.4f, true, false,
		0},
	{"ReachHairInside", EPredicate::Reach, EWho::Mech, M + FVector(489.999, 0, 0), {}, EWho::None, H, 1.4f, true, true,
		1},
	{"HeightExactlyBandAbove", EPredicate::Reach, EWho::Mech, M + FVector(100, 0, 280), {}, EWho::None, H, 1.4f, true,
		true, 1},
	{"HeightExactlyBandBelow", EPredicate::Reach, EWho::Mech, M + FVector(100, 0, -280), {}, EWho::None, H, 1.4f, true,
		true, 1},
	{"HeightAboveBandIsOut", EPredicate::Reach, EWho::Mech, M + FVector(100, 0, 280.001), {}, EWho::None, H, 1.4f, true,
		false, 0},
	{"OtherFloorTwoHAboveIsOut", EPredicate::Reach, EWho::Mech, M + FVector(0, 0, 2 * H), {}, EWho::None, H, 1.4f, true,
		false, 0},
	{"PawnOnLineDoesNotBlock", EPredicate::Clear, EWho::Mech, M, FVector(0, 1000, 200), EWho::None, 0, 0, true, true,
		1},
	{"PawnOnLineBlocksWithoutFlag", EPredicate::Clear, EWho::Mech, M, FVector(0, 1000, 200), EWho::None, 0, 0, false,
		false, 1},
	{"PawnNearPointDoesNotBlockRange", EPredicate::Within, EWho::Mech, FVector(0, 300, 200), {}, EWho::Crate, 1500.0f,
		0, true, true, 1},
	{"LevelBlockBlocksLine", EPredicate::Clear, EWho::Mech, M, FVector(1200, 0, 200), EWho::None, 0, 0, true, false, 1},
	{"LevelBlockBlocksReach", EPredicate::Reach, EWho::Mech, FVector(1200, 0, 200), {}, EWho::None, H, 4.0f, true,
		false, 1},
	{"LevelBlockBlocksRange", EPredicate::Within, EWho::Mech, FVector(1200, 0, 200), {}, EWho::Mech, 1500.0f, 0, true,
		false, 1},
	{"TargetOwnBoxDoesNotBlock", EPredicate::Clear, EWho::Mech, M, CrateAt, EWho::Crate, 0, 0, true, true, 1},
	{"PropBlockBlocksWhenNotTarget", EPredicate::Clear, EWho::Mech, M, CrateAt, EWho::None, 0, 0, true, false, 1},
	{"PropTargetInRangeIsVisible", EPredicate::Within, EWho::Mech, FVector(-700, 0, 200), {}, EWho::Crate, 350.0f, 0,
		true, true, 1},
	{"PropBlocksReachToPointBehindIt", EPredicate::Reach, EWho::Mech, FVector(-1100, 0, 200), {}, EWho::None, H, 4.0f,
		true, false, 1},
	{"NonCollidingBlockDoesNotBlock", EPredicate::Clear, EWho::Mech, M, FVector(0, -1200, 200), EWho::None, 0, 0, true,
		true, 1},
	{"CollisionOffActorDoesNotBlock", EPredicate::Clear, EWho::Mech, M, FVector(900, 900, 200), EWho::None, 0, 0, true,
		true, 1},
	{"MissingTargetAllowed", EPredicate::Clear, EWho::Mech, M, M + FVector(300, 0, 0), EWho::None, 0, 0, true, true, 1},
	{"DestroyedSourceLine", EPredicate::Clear, EWho::Destroyed, M, M + FVector(300, 0, 0), EWho::None, 0, 0, true,
		false, 0},
	{"DestroyedSourceReach", EPredicate::Reach, EWho::Destroyed, M + FVector(100, 0, 0), {}, EWho::None, H, 1.4f, true,
		false, 0},
	{"DestroyedSourceRange", EPredicate::Within, EWho::Destroyed, G + FVector(0, 100, 0), {}, EWho::Grunt, 210.0f, 0,
		true, false, 0},
	{"MissingSourceLine", EPredicate::Clear, EWho::None, M, M + FVector(300, 0, 0), EWho::None, 0, 0, true, false, 0},
	{"MissingSourceReach", EPredicate::Reach, EWho::None, M, {}, EWho::None, H, 1.4f, true, false, 0},
	{"MissingTargetForRange", EPredicate::Within, EWho::Mech, G + FVector(0, 100, 0), {}, EWho::None, 210.0f, 0, true,
		false, 0},
	{"DestroyedTargetForRange", EPredicate::Within, EWho::Mech, M + FVector(100, 0, 0), {}, EWho::Destroyed, 210.0f, 0,
		true, false, 0},
	{"NaNFromPoint", EPredicate::Clear, EWho::Mech, FVector(NaN, 0, 200), M, EWho::None, 0, 0, true, false, 0},
	{"InfiniteToPoint", EPredicate::Clear, EWho::Mech, M, FVector(0, Inf, 200), EWho::None, 0, 0, true, false, 0},
	{"NaNRangePoint", EPredicate::Within, EWho::Mech, FVector(0, NaN, 200), {}, EWho::Grunt, 210.0f, 0, true, false, 0},
	{"NaNReachPoint", EPredicate::Reach, EWho::Mech, FVector(0, 0, NaN), {}, EWho::None, H, 1.4f, true, false, 0},
	{"InfiniteReachPoint", EPredicate::Reach, EWho::Mech, FVector(-Inf, 0, 200), {}, EWho::None, H, 1.4f, true, false,
		0},
	{"RangeZero", EPredicate::Within, EWho::Mech, G, {}, EWho::Grunt, 0.0f, 0, true, false, 0},
	{"RangeNegative", EPredicate::Within, EWho::Mech, G, {}, EWho::Grunt, -1.0f, 0, true, false, 0},
	{"RangeNaN", EPredicate::Within, EWho::Mech, G, {}, EWho::Grunt, NaNf, 0, true, false, 0},
	{"RangeInfinite", EPredicate::Within, EWho::Mech, G, {}, EWho::Grunt, std::numeric_limits<float>::infinity(), 0,
		true, false, 0},
	{"HeightUnitZero", EPredicate::Reach, EWho::Mech, M, {}, EWho::None, 0.0f, 1.4f, true, false, 0},
	{"HeightUnitNaN", EPredicate::Reach, EWho::Mech, M, {}, EWho::None, NaNf, 1.4f, true, false, 0},
	{"FactorZero", EPredicate::Reach, EWho::Mech, M, {}, EWho::None, H, 0.0f, true, false, 0},
	{"FactorNegative", EPredicate::Reach, EWho::Mech, M, {}, EWho::None, H, -1.0f, true, false, 0},
	{"FactorNaN", EPredicate::Reach, EWho::Mech, M, {}, EWho::None, H, NaNf, true, false, 0},
};

class FSpatialFixture
{
public:
	FSpatialFixture()
	{
		Mech = World.SpawnCharacter(TEXT("Mech"), M, 78.75f, 175.0f);
		Grunt = World.SpawnCharacter(TEXT("Grunt"), G, 45.0f, 100.0f);
		Wall = World.SpawnBlock(TEXT("Wall"), WallAt, FVector(0.08 * H, 1.5 * H, 1.5 * H));
		Crate = World.SpawnBlock(TEXT("Crate"), CrateAt, FVector(100.0));
		// Ghost and Phantom are two separate ways of not colliding: one by collision profile, the
		// other by switching collision off on the actor. The lines to (0, -1200) and (900, 900)
		// pass through them and must stay clear.
		World.SpawnBlock(TEXT("Ghost"), GhostAt, FVector(100.0), FRotator(), TEXT("NoCollision"));
		AActor* Phantom = World.SpawnBlock(TEXT("Phantom"), PhantomAt, FVector(100.0));
		Phantom->SetActorEnableCollision(false);
		// Placed 1000 cm above the mech, away from the tested lines, and destroyed at once. The
		// pointer is kept because cases pass it in as source and as target.
		Destroyed = World.SpawnCharacter(TEXT("Ghoul"), M + FVector(0, 0, 1000), 45.0f, 100.0f);
		Destroyed->Destroy();
	}

	const AActor* Find(EWho Who) const
	{
		switch (Who)
		{
			case EWho::Mech:
				return Mech;
			case EWho::Grunt:
				return Grunt;
			case EWho::Crate:
				return Crate;
			case EWho::Destroyed:
				return Destroyed;
			case EWho::None:
				break;
		}
		return nullptr;
	}

	// The argument order differs between the predicates: the target comes before the range in
	// Within, but after the height unit and factor in Reach. The last return serves only a value
	// outside the enum.
	bool Run(EPawnFilter Filter, const FSpatialCase& Case) const
	{
		const AActor* Source = Find(Case.Source);
		const AActor* Target = Find(Case.Target);
		switch (Case.Predicate)
		{
			case EPredicate::Clear:
				return KVSpatial::HasClearLineFiltered(Filter, Source, Case.From, Case.To, Target, Case.bIgnorePawns);
			case EPredicate::Within:
				return KVSpatial::IsWithinRangeAndVisibleFiltered(Filter, Source, Case.From, Target, Case.Range);
			case EPredicate::Reach:
				return KVSpatial::IsReachableSameFloorFiltered(Filter, Source, Case.From, Case.Range, Case.Factor,
					Target);
		}
		return false;
	}

	KVCollisionWorld::FWorld World;
	AActor* Mech = nullptr;
	AActor* Grunt = nullptr;
	AActor* Wall = nullptr;
	AActor* Crate = nullptr;
	AActor* Destroyed = nullptr;
};

using FKVSpatialTable = testing::TestWithParam<FSpatialCase>;

// Each case gets a fresh level that both filters then share, so the two passes differ only in the
// filter.
TEST_P(FKVSpatialTable, AnswersWithTheExpectedNumberOfTracesUnderBothPawnFilters)
{
	const FSpatialCase& Case = GetParam();
	FSpatialFixture Fixture;
	for (const EPawnFilter Filter : {EPawnFilter::Flag, EPawnFilter::ExplicitList})
	{
		SCOPED_TRACE(Filter == EPawnFilter::Flag ? "flag" : "explicit list");
		// Without this reset the second pass would also report the trace of the first.
		Fixture.World.Counter.ResetCounts();
		EXPECT_EQ(Fixture.Run(Filter, Case), Case.bExpected);
		EXPECT_EQ(Fixture.World.Counter.LineTraces, Case.ExpectedTraces);
		// The total is checked beside the line traces so that a counted query of another kind is
		// noticed: LineTraces would still match, but Total would not.
		EXPECT_EQ(Fixture.World.Counter.Total(), Case.ExpectedTraces);
	}
}

// The case name becomes part of the test name, so it has to be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FKVSpatialTable, testing::ValuesIn(SpatialCases),
	[](const testing::TestParamInfo<FSpatialCase>& Info) { return std::string(Info.param.Name); });

// Calls the functions without a filter argument directly, on the same rows. Answers are compared
// with the table, not with a second call, and traces are not counted here.
TEST(KVSpatial, PublicPredicatesAgreeWithTheFlagFilter)
{
	FSpatialFixture Fixture;
	for (const FSpatialCase& Case : SpatialCases)
	{
		SCOPED_TRACE(Case.Name);
		const AActor* Source = Fixture.Find(Case.Source);
		const AActor* Target = Fixture.Find(Case.Target);
		bool bAnswer = false;
		switch (Case.Predicate)
		{
			case EPredicate::Clear:
				bAnswer = HasClearLine(Source, Case.From, Case.To, Target, Case.bIgnorePawns);
				break;
			case EPredicate::Within:
				bAnswer = IsWithinRangeAndVisible(Source, Case.From, Target, Case.Range);
				break;
			case EPredicate::Reach:
				bAnswer = IsReachableSameFloor(Source, Case.From, Case.Range, Case.Factor, Target);
				break;
		}
		EXPECT_EQ(bAnswer, Case.bExpected);
	}
}

// A 60 x 60 m level of 400 blocks (slabs, yawed walls, pitched ramps) and 60 pawns, as the collision
// benchmark lays it out.
TEST(KVSpatial, PawnFiltersAgreeOverRandomSegmentsInACrowdedLevel)
{
	KVCollisionWorld::FWorld World;
	// The fixed seed repeats the level and the segments in each run, so the index printed by a
	// failure can be looked up again. Adding or moving a draw shifts the numbers that follow it.
	FRandomStream Stream(4242);
	for (int32 Index = 0; Index < 400; ++Index)
	{
		const bool bRamp = Index % 6 == 0;
		const FRotator Rotation(bRamp ? 10.62f : 0.0f, Stream.FRandRange(-180.0f, 180.0f), 0.0f);
		const FVector Size(Stream.FRandRange(40.0f, 600.0f), Stream.FRandRange(40.0f, 120.0f),
			Stream.FRandRange(100.0f, 400.0f));
		// Half the height as the centre's Z puts the underside of an unpitched block at Z = 0.
		const FVector Center(Stream.FRandRange(-3000.0f, 3000.0f), Stream.FRandRange(-3000.0f, 3000.0f), Size.Z * 0.5);
		World.SpawnBlock(nullptr, Center, Size, Rotation);
	}
	TArray<AActor*> Pawns;
	for (int32 Index = 0; Index < 60; ++Index)
	{
		const FVector Location(Stream.FRandRange(-3000.0f, 3000.0f), Stream.FRandRange(-3000.0f, 3000.0f), 151.0);
		Pawns.Add(World.SpawnCharacter(nullptr, Location, 60.0f, 150.0f));
	}
	int32 Blocked = 0;
	int32 PawnDecided = 0;
	for (int32 Index = 0; Index < 10000; ++Index)
	{
		const FVector From(Stream.FRandRange(-3000.0f, 3000.0f), Stream.FRandRange(-3000.0f, 3000.0f),
			Stream.FRandRange(0.0f, 300.0f));
		// Lines of 1 to 20 m, as the game's reach and sight questions ask them.
		const FRotator Direction(Stream.FRandRange(-10.0f, 10.0f), Stream.FRandRange(-180.0f, 180.0f), 0.0f);
		const FVector To = From + Direction.Vector() * Stream.FRandRange(100.0f, 2000.0f);
		const AActor* Source = Pawns[Index % Pawns.Num()];
		// The target is never the source: they would match only if 6 * Index + 3 were a multiple
		// of 60, and that number is odd. Index 0 pairs pawn 0 with pawn 3, index 9 pairs pawn 9
		// with pawn 6.
		const AActor* Target = Pawns[(Index * 7 + 3) % Pawns.Num()];
		const bool bFlag = KVSpatial::HasClearLineFiltered(EPawnFilter::Flag, Source, From, To, Target, true);
		const bool bList = KVSpatial::HasClearLineFiltered(EPawnFilter::ExplicitList, Source, From, To, Target, true);
		ASSERT_EQ(bFlag, bList) << "segment " << Index;
		Blocked += bFlag ? 0 : 1;
		// The same segment is asked again with pawns able to block. A different answer means that
		// a pawn decided it, so the filters had something to ignore there.
		PawnDecided += bFlag != HasClearLine(Source, From, To, Target, false) ? 1 : 0;
	}
	// The level must exercise both answers, and pawns must have mattered on some segments.
	EXPECT_GT(Blocked, 1000);
	EXPECT_LT(Blocked, 9000);
	EXPECT_GT(PawnDecided, 50);
}

// The command line belongs to the whole process. TearDown resets it even after a failed assertion;
// otherwise the logging switches would stay on for later tests.
struct FTraceLineFixture : testing::Test
{
	void TearDown() override { FCommandLine::Reset(); }
};

TEST_F(FTraceLineFixture, BlockedLineLogsOneBlockAndOneShapeLineOnlyUnderTheSwitch)
{
	FSpatialFixture Fixture;
	FKVLogCapture Log;
	const FString WorldPath = Fixture.World.World->GetPathName();

	FCommandLine::Set(TEXT(""));
	EXPECT_FALSE(HasClearLine(Fixture.Mech, M, FVector(1200, 0, 200), nullptr, true));
	EXPECT_TRUE(Log.Lines().empty());

	// Switched on between two calls: the next blocked trace logs.
	FCommandLine::Set(TEXT("-KRVLAutoTest -KRVLSpatialTest"));
	EXPECT_TRUE(HasClearLine(Fixture.Mech, M, M + FVector(300, 0, 0), nullptr, true));
	EXPECT_TRUE(Log.Lines().empty());
	EXPECT_FALSE(HasClearLine(Fixture.Mech, M, FVector(1200, 0, 200), Fixture.Grunt, true));
	// The wall is centred at X = 1000 with a half extent of 14, so the trace meets its near face
	// at X = 986. The other two extents are half of 1.5 * 350, which is 262.5.
	const std::vector<std::string> Expected = {
		"LogTemp: KV_SPATIAL_BLOCK Source=Mech Target=Grunt Hit=Wall Component=StaticMeshComponent0 "
		"From=X=0.000 Y=0.000 Z=200.000 To=X=1200.000 Y=0.000 Z=200.000 Impact=X=986.000 Y=0.000 Z=200.000",
		"LogTemp: KV_SPATIAL_SHAPE Path=" + WorldPath.ToUtf8()
			+ ".Wall Collision=3 ActorCollision=1 Bounds=X=1000.000 Y=0.000 Z=200.000 "
			  "Extent=X=14.000 Y=262.500 Z=262.500 Destroying=0",
	};
	EXPECT_EQ(Log.Lines(), Expected);

	// This switch alone is not enough: the line is blocked again, yet the count must stay at the
	// two lines logged before.
	FCommandLine::Set(TEXT("-KRVLAutoTest"));
	EXPECT_FALSE(HasClearLine(Fixture.Mech, M, FVector(1200, 0, 200), nullptr, true));
	EXPECT_EQ(Log.Lines().size(), Expected.size());
}
} // namespace
