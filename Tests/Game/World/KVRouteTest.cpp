/*
 * Tests the route generator against a second, independent model of it. BuildLatticeRoute replays
 * the random draws on an integer grid with FReferenceStream, and ExpectMatchesLattice compares the
 * result with GenerateRoute sector by sector. Other tests check the layout rules directly over a
 * sweep of seeds and scales, without the model. The rest cover rejected input, the layout
 * fingerprint against a hand-written CRC, the seed per variant, and the heading and floor-point
 * helpers. The model depends on draw order, so a draw added, dropped or moved in the generator has
 * to be mirrored here.
 */
#include "Korvanthel/World/KVRoute.h"

#include "Core/Rotator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr float Scales[] = {262.5f, 350.0f, 525.0f}; // the H of reference heights 150, 200 and 300
// Seeds are used as uint32, so these cover zero, all bits set and both sides of the sign bit.
constexpr int32 EdgeSeeds[] = {0, -1, 2147483647, -2147483647 - 1};
constexpr double PositionToleranceCm = 1.e-6;
constexpr float SlopeToleranceDeg = 1.e-4f;
// Centre heights of the ten main sectors, in H. Sectors 1, 3 and 5 are ramps, and each stands at
// the mean of its neighbours (sector 5: 1.5 between 3.0 and 0.0), so that its floor meets theirs
// at both seams.
constexpr float Levels[10] = {0.0f, 0.75f, 1.5f, 2.25f, 3.0f, 1.5f, 0.0f, 0.0f, 0.0f, 0.0f};

// The run stream written out from its definition, so the generator's draws are checked against an independent
// computation: x' = x * 196314165 + 907633515, u = (x' >> 9) / 2^23.
struct FReferenceStream
{
	uint32 State = 0;

	float NextFraction()
	{
		// Unsigned arithmetic wraps modulo 2^32, which the recurrence relies on. The shift leaves
		// 23 bits, which a float holds exactly, so the fraction stays below 1. From state 0 the
		// first draw is 1772721 / 8388608, about 0.211.
		State = State * 196314165u + 907633515u;
		return static_cast<float>(State >> 9) / 8388608.0f;
	}
	int32 NextIndex(int32 Count)
	{
		const int32 Value = static_cast<int32>(NextFraction() * static_cast<float>(Count));
		// The float product may round up to Count, and this keeps the index in range. A fraction
		// of 0.211 with Count 3 gives 0.63 and so index 0.
		return Value < Count ? Value : Count - 1;
	}
};

// A sector of the reference model on the integer lattice of sector lengths (no trigonometry).
struct FLatticeSector
{
	int32 GridX = 0;
	int32 GridY = 0;
	// Heading in steps of 90 degrees, 0 to 3: 0 runs along +X and 1 along +Y.
	int32 QuarterTurns = 0;
	int32 Style = 0;
	bool bOptional = false;
	int32 Level = 0; // main index whose height it takes
};

struct FLatticeRoute
{
	// The ten main sectors come first, in route order, followed by up to two optional side
	// sectors.
	std::vector<FLatticeSector> Sectors;
	bool bFallback = false;
};

// Grid step for each quarter turn; StepX and StepY are read with the same index.
constexpr int32 StepX[4] = {1, 0, -1, 0};
constexpr int32 StepY[4] = {0, 1, 0, -1};

bool IsOccupied(const std::vector<FLatticeSector>& Sectors, int32 GridX, int32 GridY)
{
	for (const FLatticeSector& Sector : Sectors)
	{
		if (Sector.GridX == GridX && Sector.GridY == GridY)
		{
			return true;
		}
	}
	return false;
}

// Distinct lattice points are a whole sector length (16 H) apart, above the 11.3 H spacing, so an attempt is sound
// exactly when no two of its centres coincide.
FLatticeRoute BuildLatticeRoute(int32 Seed, int32 Budget)
{
	FLatticeRoute Route;
	// The bound is inclusive: Budget attempts that may turn, then a last one that is kept
	// straight. Budget 0 therefore goes directly to the straight layout.
	for (int32 Attempt = 0; Attempt <= Budget; ++Attempt)
	{
		// Each attempt starts a new stream from its own seed, so the draws used by a rejected
		// attempt do not shift the next one. The sum wraps: seed -1 gives 7918 for attempt 1.
		FReferenceStream Stream{static_cast<uint32>(Seed) + 7919u * static_cast<uint32>(Attempt)};
		const bool bMayTurn = Attempt < Budget;
		std::vector<FLatticeSector> Sectors;
		bool bSound = true;
		int32 GridX = 0;
		int32 GridY = 0;
		int32 Quarter = 0;
		for (int32 Index = 0; Index < 10; ++Index)
		{
			if (bMayTurn && (Index == 3 || Index == 5 || Index == 7))
			{
				// One draw picks the side: +1 is a quarter turn one way and +3 modulo 4 the other,
				// so heading 0 becomes 1 or 3. The turn is applied before the step, so the sector
				// is entered along its new heading.
				Quarter = (Quarter + (Stream.NextIndex(2) != 0 ? 1 : 3)) % 4;
			}
			if (Index > 0)
			{
				GridX += StepX[Quarter];
				GridY += StepY[Quarter];
			}
			// Three turns to the same side close a loop: sector 3 is at (2,1), 5 at (1,2), 7 at
			// (0,1), and sector 8 lands on sector 0 at (0,0).
			bSound = bSound && !IsOccupied(Sectors, GridX, GridY);
			// The style is drawn after the turn of the same sector; swapping the two would change
			// every layout that turns.
			Sectors.push_back({GridX, GridY, Quarter, Stream.NextIndex(3), false, Index});
		}
		if (!bSound)
		{
			continue;
		}
		if (!bMayTurn)
		{
			// The straight attempt returns before the side-sector draws, so a fallback has exactly
			// ten sectors.
			Route.Sectors = Sectors;
			Route.bFallback = true;
			return Route;
		}
		// The draw is 0, 1 or 2 side sectors. A single one belongs to sector 2; sector 6 gets one
		// only when the count is 2.
		const int32 SideCount = Stream.NextIndex(3);
		const int32 Bases[2] = {2, 6};
		for (int32 Side = 0; Side < SideCount; ++Side)
		{
			const FLatticeSector Base = Sectors[static_cast<size_t>(Bases[Side])];
			const int32 SideQuarter = (Base.QuarterTurns + 1) % 4;
			const int32 SideX = Base.GridX + StepX[SideQuarter];
			const int32 SideY = Base.GridY + StepY[SideQuarter];
			// The style is drawn before the place is tested, so a side sector that does not fit
			// still uses up its draw and the next one keeps its own.
			const int32 Style = Stream.NextIndex(3);
			if (!IsOccupied(Sectors, SideX, SideY))
			{
				// The side sector lies a quarter turn to the side of its base but keeps the base's
				// heading and height.
				Sectors.push_back({SideX, SideY, Base.QuarterTurns, Style, true, Base.Level});
			}
		}
		Route.Sectors = Sectors;
		return Route;
	}
	// Reached only with a negative Budget, since the straight attempt never overlaps itself.
	return Route;
}

void ExpectMatchesLattice(const TArray<FKVChunk>& Chunks, bool bFallback, const FLatticeRoute& Expected, float H)
{
	// A count mismatch has to end the helper here, because the loop indexes both lists by the same
	// number.
	ASSERT_EQ(Chunks.Num(), static_cast<int32>(Expected.Sectors.size()));
	EXPECT_EQ(bFallback, Expected.bFallback);
	const double Length = static_cast<double>(16.0f * H);
	for (int32 Index = 0; Index < Chunks.Num(); ++Index)
	{
		SCOPED_TRACE(testing::Message() << "sector " << Index);
		const FLatticeSector& Sector = Expected.Sectors[static_cast<size_t>(Index)];
		const FKVChunk& Chunk = Chunks[Index];
		// X and Y get a tolerance because the model multiplies whole grid steps, while heights and
		// yaws are compared exactly. The height is multiplied in float first and then widened, and
		// the order matters for the equality.
		EXPECT_NEAR(Chunk.Center.X, Sector.GridX * Length, PositionToleranceCm);
		EXPECT_NEAR(Chunk.Center.Y, Sector.GridY * Length, PositionToleranceCm);
		EXPECT_EQ(Chunk.Center.Z, static_cast<double>(Levels[Sector.Level] * H));
		EXPECT_EQ(Chunk.Yaw, 90.0f * static_cast<float>(Sector.QuarterTurns));
		EXPECT_EQ(Chunk.Style, Sector.Style);
		EXPECT_EQ(Chunk.Optional, Sector.bOptional);
	}
}

// The fingerprint computed without the game's formatting or the engine's CRC: snprintf per sector, then a bitwise
// CRC-32 over each character widened to four little-endian bytes.
std::string ReferenceFingerprint(const TArray<FKVChunk>& Chunks)
{
	std::string Text;
	for (const FKVChunk& Chunk : Chunks)
	{
		char Buffer[256] = {};
		std::snprintf(Buffer, sizeof(Buffer), "%.1f,%.1f,%.1f:%.1f:%.2f:%d:%d;", Chunk.Center.X, Chunk.Center.Y,
			Chunk.Center.Z, static_cast<double>(Chunk.Yaw), static_cast<double>(Chunk.Slope), Chunk.Style,
			Chunk.Optional ? 1 : 0);
		Text += Buffer;
	}
	// Standard reflected CRC-32: it starts with all bits set and is inverted at the end, so an
	// empty text gives 00000000.
	uint32 Crc = 0xFFFFFFFFu;
	for (const char Character : Text)
	{
		// The three zero bytes are part of the checksum; hashing one byte per character would give
		// another value.
		const uint8 Bytes[4] = {static_cast<uint8>(Character), 0, 0, 0};
		for (const uint8 Byte : Bytes)
		{
			Crc ^= Byte;
			for (int32 Bit = 0; Bit < 8; ++Bit)
			{
				Crc = (Crc & 1u) != 0 ? (Crc >> 1) ^ 0xEDB88320u : Crc >> 1;
			}
		}
	}
	char Hex[16] = {};
	std::snprintf(Hex, sizeof(Hex), "%08x", Crc ^ 0xFFFFFFFFu);
	return Hex;
}

struct FInvalidInputCase
{
	const char* Name;
	float H;
	int32 Budget;
};

// A scale must be finite and above zero, and its squared spacing must fit a float: 1.e30 is finite
// itself, but 128 * H * H is about 1.3e62. The budget must lie in 0..20, so -1 and 21 are the
// nearest values refused.
const FInvalidInputCase InvalidInputCases[] = {
	{"ZeroScale", 0.0f, 20},
	{"NegativeScale", -350.0f, 20},
	{"NegativeZeroScale", -0.0f, 20},
	{"InfiniteScale", std::numeric_limits<float>::infinity(), 20},
	{"NegativeInfiniteScale", -std::numeric_limits<float>::infinity(), 20},
	{"NaNScale", std::numeric_limits<float>::quiet_NaN(), 20},
	{"SpacingOverflowsFloat", 1.e30f, 20},
	{"LargestFloatScale", std::numeric_limits<float>::max(), 0},
	{"NegativeBudget", 350.0f, -1},
	{"BudgetAboveTwenty", 350.0f, 21},
	{"MostNegativeBudget", 350.0f, -2147483647 - 1},
};

using FGenerateRouteInvalid = testing::TestWithParam<FInvalidInputCase>;

TEST_P(FGenerateRouteInvalid, GivesNoSectorAndClearsTheFallbackFlag)
{
	const FInvalidInputCase& Case = GetParam();
	// Starts true so that a call leaving the flag untouched fails.
	bool bFallback = true;
	const TArray<FKVChunk> Chunks = GenerateRoute(1, Case.H, bFallback, Case.Budget);
	EXPECT_TRUE(Chunks.IsEmpty());
	EXPECT_FALSE(bFallback);
}

// The case name becomes part of the test name, so it has to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, FGenerateRouteInvalid, testing::ValuesIn(InvalidInputCases),
	[](const testing::TestParamInfo<FInvalidInputCase>& Info) { return std::string(Info.param.Name); });

TEST(KVRoute, BudgetZeroGivesTheExactStraightLayoutAtEveryScale)
{
	// Degrees: atan(1.5 / 16) is 5.3558 for the two climbs and atan(-3 / 16) is -10.6197 for the
	// descent.
	const float ExpectedSlopes[10] = {0.0f, 5.3558f, 0.0f, 5.3558f, 0.0f, -10.6197f, 0.0f, 0.0f, 0.0f, 0.0f};
	for (const float H : Scales)
	{
		for (const int32 Seed : {73, 1, 0, -1})
		{
			SCOPED_TRACE(testing::Message() << "H " << H << " seed " << Seed);
			bool bFallback = false;
			const TArray<FKVChunk> Chunks = GenerateRoute(Seed, H, bFallback, 0);
			ASSERT_EQ(Chunks.Num(), 10);
			EXPECT_TRUE(bFallback);
			// The only attempt is straight, so its stream draws exactly one style per sector.
			FReferenceStream Stream{static_cast<uint32>(Seed)};
			for (int32 Index = 0; Index < 10; ++Index)
			{
				SCOPED_TRACE(testing::Message() << "sector " << Index);
				const FKVChunk& Chunk = Chunks[Index];
				EXPECT_EQ(Chunk.Center.X, static_cast<double>(16.0f * H) * Index);
				EXPECT_EQ(Chunk.Center.Y, 0.0);
				EXPECT_EQ(Chunk.Center.Z, static_cast<double>(Levels[Index] * H));
				EXPECT_EQ(Chunk.Yaw, 0.0f);
				EXPECT_NEAR(Chunk.Slope, ExpectedSlopes[Index], SlopeToleranceDeg);
				EXPECT_EQ(Chunk.Style, Stream.NextIndex(3));
				EXPECT_FALSE(Chunk.Optional);
			}
		}
	}
}

TEST(KVRoute, RampSlopesAreScaleFreeAndMatchTheRiseOverOneSector)
{
	for (const float H : Scales)
	{
		bool bFallback = false;
		const TArray<FKVChunk> Chunks = GenerateRoute(5, H, bFallback, 0);
		ASSERT_EQ(Chunks.Num(), 10);
		for (const int32 Index : {1, 3, 5})
		{
			// A ramp climbs from the level of the sector before it to that of the sector after it.
			// For sector 5 this is 0.0 - 3.0 = -3 H over a length of 16 H, and H cancels out.
			const double Rise = Levels[Index + 1] - Levels[Index - 1];
			const double Expected = std::atan(Rise / 16.0) * 180.0 / 3.14159265358979323846;
			EXPECT_NEAR(Chunks[Index].Slope, Expected, SlopeToleranceDeg) << "sector " << Index << " H " << H;
		}
	}
}

// Every seed and scale of the layout sweep: structure, headings, heights, spacing, floors that meet, determinism.
TEST(KVRoute, SweepOverSeedsAndScalesKeepsEveryLayoutRule)
{
	std::vector<int32> Seeds;
	for (int32 Seed = 1; Seed <= 1000; ++Seed)
	{
		Seeds.push_back(Seed);
	}
	Seeds.insert(Seeds.end(), std::begin(EdgeSeeds), std::end(EdgeSeeds));

	int32 Turning = 0;
	int32 WithSideSectors = 0;
	for (const float H : Scales)
	{
		const double Length = static_cast<double>(16.0f * H);
		// The square of the least distance between centres: the root of 128 is about 11.3, in H.
		const double MinSpacingSquared = static_cast<double>(128.0f * H * H);
		for (const int32 Seed : Seeds)
		{
			SCOPED_TRACE(testing::Message() << "H " << H << " seed " << Seed);
			bool bFallback = true;
			const TArray<FKVChunk> Chunks = GenerateRoute(Seed, H, bFallback, 20);
			ASSERT_GE(Chunks.Num(), 10);
			ASSERT_LE(Chunks.Num(), 12);

			EXPECT_EQ(Chunks[0].Center, FVector::ZeroVector);
			EXPECT_EQ(Chunks[0].Yaw, 0.0f);
			for (int32 Index = 0; Index < Chunks.Num(); ++Index)
			{
				const FKVChunk& Chunk = Chunks[Index];
				const bool bMain = Index < 10;
				EXPECT_EQ(Chunk.Optional, !bMain) << "sector " << Index;
				EXPECT_TRUE(Chunk.Style >= 0 && Chunk.Style <= 2) << "sector " << Index;
				EXPECT_TRUE(Chunk.Yaw == 0.0f || Chunk.Yaw == 90.0f || Chunk.Yaw == 180.0f || Chunk.Yaw == 270.0f);
				const bool bRamp = Index == 1 || Index == 3 || Index == 5;
				EXPECT_EQ(Chunk.Slope != 0.0f, bRamp) << "sector " << Index;
				EXPECT_LT(std::fabs(Chunk.Slope), 48.0f);
				if (bMain)
				{
					EXPECT_EQ(Chunk.Center.Z, static_cast<double>(Levels[Index] * H)) << "sector " << Index;
				}
				if (bMain && Index > 0)
				{
					const FKVChunk& Previous = Chunks[Index - 1];
					const bool bTurn = Index == 3 || Index == 5 || Index == 7;
					if (!bTurn)
					{
						EXPECT_EQ(Chunk.Yaw, Previous.Yaw) << "sector " << Index;
					}
					const FVector Step = Chunk.Center - Previous.Center;
					EXPECT_NEAR(Step.Size2D(), Length, 1.e-6) << "sector " << Index;
					// The sector is entered along its own heading, and the two floors meet at the seam.
					const FVector Heading = GetRouteHeading(Chunk.Yaw);
					EXPECT_NEAR(Step.X, Length * Heading.X, 1.e-6);
					EXPECT_NEAR(Step.Y, Length * Heading.Y, 1.e-6);
					// Distance from the previous centre to the seam, measured along the previous
					// heading. Going straight it is half a length. At a turn the step is at right
					// angles to that heading and the offset is 0; the centre height then serves
					// for the side edge too, because sectors 2, 4 and 6 before the turns are flat.
					const double ExitOffset = (Step | GetRouteHeading(Previous.Yaw)) * 0.5;
					const FVector Exit = GetChunkFloorPoint(Previous, ExitOffset, 0.0);
					// The entry edge is half a length behind the centre. For sector 1 its height
					// is 0.75 H - 8 H * tan(5.3558 deg) = 0, the level of sector 0.
					const FVector Entry = GetChunkFloorPoint(Chunk, -Length * 0.5, 0.0);
					EXPECT_NEAR(Exit.Z, Entry.Z, 0.01) << "seam before sector " << Index;
				}
				for (int32 Other = 0; Other < Index; ++Other)
				{
					EXPECT_GE(FVector::DistSquared2D(Chunk.Center, Chunks[Other].Center), MinSpacingSquared)
						<< "sectors " << Other << " and " << Index;
				}
			}
			// A side sector lies one sector length beside main sector 2 or 6, at Yaw + 90, level with it.
			for (int32 Index = 10; Index < Chunks.Num(); ++Index)
			{
				const FKVChunk& Side = Chunks[Index];
				bool bAttached = false;
				for (const int32 BaseIndex : {2, 6})
				{
					const FKVChunk& Base = Chunks[BaseIndex];
					const FVector Beside = GetRouteHeading(Base.Yaw + 90.0) * Length;
					// Matching either base is enough, since the list does not say which one a side
					// sector belongs to.
					bAttached = bAttached
						|| (std::fabs(Side.Center.X - Base.Center.X - Beside.X) < 1.e-6
							&& std::fabs(Side.Center.Y - Base.Center.Y - Beside.Y) < 1.e-6
							&& Side.Center.Z == Base.Center.Z && Side.Yaw == Base.Yaw && Side.Slope == 0.0f);
				}
				EXPECT_TRUE(bAttached) << "side sector " << Index;
			}

			if (bFallback)
			{
				EXPECT_EQ(Chunks.Num(), 10);
			}
			// Sector 4 follows the first turn, so its yaw is 90 or 270 in any layout that turns,
			// even when later turns bring sector 9 back to 0.
			Turning += Chunks[9].Yaw != 0.0f || Chunks[4].Yaw != 0.0f ? 1 : 0;
			WithSideSectors += Chunks.Num() > 10 ? 1 : 0;

			// Set to the opposite of the first result, so the second call has to write the flag
			// itself to pass.
			bool bFallbackAgain = !bFallback;
			const TArray<FKVChunk> Again = GenerateRoute(Seed, H, bFallbackAgain, 20);
			EXPECT_EQ(bFallbackAgain, bFallback);
			EXPECT_TRUE(Again == Chunks);
			EXPECT_EQ(RouteFingerprint(Again), RouteFingerprint(Chunks));
		}
	}
	// A generator that ignored its draws would keep every layout straight and bare.
	EXPECT_GT(Turning, 0);
	EXPECT_GT(WithSideSectors, 0);
}

// The generator against the lattice model for every seed of the sweep and several budgets: turn and style draws,
// attempt seeds, the spacing retry, the side-sector draws and the fallback flag.
TEST(KVRoute, MatchesTheLatticeModelDrawForDraw)
{
	std::vector<int32> Seeds(std::begin(EdgeSeeds), std::end(EdgeSeeds));
	for (int32 Seed = 1; Seed <= 1000; ++Seed)
	{
		Seeds.push_back(Seed);
	}
	int32 Retried = 0;
	// 20 is the full budget, 1 leaves a single turning attempt before the fallback, and 0 leaves
	// the straight one alone.
	for (const int32 Budget : {20, 1, 0})
	{
		for (const float H : Scales)
		{
			for (const int32 Seed : Seeds)
			{
				SCOPED_TRACE(testing::Message() << "budget " << Budget << " H " << H << " seed " << Seed);
				bool bFallback = false;
				const TArray<FKVChunk> Chunks = GenerateRoute(Seed, H, bFallback, Budget);
				const FLatticeRoute Expected = BuildLatticeRoute(Seed, Budget);
				ExpectMatchesLattice(Chunks, bFallback, Expected, H);
				if (Budget == 20 && H == Scales[0])
				{
					// With budget 1 the model falls back exactly when its first attempt overlaps,
					// so this counts seeds that need a retry. The condition above counts each seed
					// once instead of once per scale and budget.
					Retried += BuildLatticeRoute(Seed, 1).bFallback ? 1 : 0;
				}
			}
		}
	}
	// Some first attempts fail the spacing test, so the retry path is exercised by the sweep.
	EXPECT_GT(Retried, 0);
}

TEST(KVRoute, ChangingTheScaleScalesCentresAndKeepsTurnsAndStyles)
{
	for (int32 Seed = 1; Seed <= 200; ++Seed)
	{
		bool bSmallFallback = false;
		bool bLargeFallback = false;
		const TArray<FKVChunk> Small = GenerateRoute(Seed, 262.5f, bSmallFallback, 20);
		const TArray<FKVChunk> Large = GenerateRoute(Seed, 525.0f, bLargeFallback, 20);
		ASSERT_EQ(Small.Num(), Large.Num()) << "seed " << Seed;
		EXPECT_EQ(bSmallFallback, bLargeFallback);
		for (int32 Index = 0; Index < Small.Num(); ++Index)
		{
			EXPECT_EQ(Small[Index].Yaw, Large[Index].Yaw);
			EXPECT_EQ(Small[Index].Style, Large[Index].Style);
			EXPECT_EQ(Small[Index].Optional, Large[Index].Optional);
			EXPECT_NEAR(Large[Index].Center.X, Small[Index].Center.X * 2.0, 1.e-6);
			EXPECT_NEAR(Large[Index].Center.Y, Small[Index].Center.Y * 2.0, 1.e-6);
			// 525 is twice 262.5, and doubling is exact in binary floating point, so the heights
			// need no tolerance.
			EXPECT_EQ(Large[Index].Center.Z, Small[Index].Center.Z * 2.0);
		}
	}
}

TEST(KVRoute, FingerprintMatchesAnIndependentComputation)
{
	EXPECT_EQ(RouteFingerprint(TArray<FKVChunk>()), FString(TEXT("00000000")));
	EXPECT_TRUE(FormatRouteFingerprintText(TArray<FKVChunk>()).IsEmpty());

	FKVChunk Fixture;
	// These values show the rounding: 1.25 is an exact tie and prints as 1.2, and 3.04 prints as
	// 3.0. The slope keeps two decimals, giving -10.62.
	Fixture.Center = FVector(1.25, -2.0, 3.04);
	Fixture.Yaw = 90.0f;
	Fixture.Slope = -10.6197f;
	Fixture.Style = 2;
	Fixture.Optional = true;
	const TArray<FKVChunk> Single = {Fixture};
	EXPECT_EQ(FormatRouteFingerprintText(Single), FString(TEXT("1.2,-2.0,3.0:90.0:-10.62:2:1;")));
	EXPECT_EQ(RouteFingerprint(Single).ToUtf8(), ReferenceFingerprint(Single));

	std::set<std::string> Distinct;
	for (int32 Seed = 1; Seed <= 1000; ++Seed)
	{
		bool bFallback = false;
		const TArray<FKVChunk> Chunks = GenerateRoute(Seed, 350.0f, bFallback, 20);
		const std::string Fingerprint = RouteFingerprint(Chunks).ToUtf8();
		ASSERT_EQ(Fingerprint, ReferenceFingerprint(Chunks)) << "seed " << Seed;
		ASSERT_EQ(Fingerprint.size(), 8u);
		EXPECT_EQ(Fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos);
		Distinct.insert(Fingerprint);
	}
	// The layouts depend on the seed: 3 turn draws and 10 to 12 style draws leave far more than 20 layouts.
	EXPECT_GT(Distinct.size(), 500u);
}

TEST(KVRoute, FingerprintSeesEveryField)
{
	bool bFallback = false;
	const TArray<FKVChunk> Base = GenerateRoute(11, 350.0f, bFallback, 20);
	const FString BaseFingerprint = RouteFingerprint(Base);
	// Edits sector 4 of a copy and returns the new fingerprint, so Base stays as it was for the
	// next edit. Sector 4 is flat, which makes a slope of 0.01 a visible change from 0.00.
	const auto Changed = [&Base](auto Edit)
	{
		TArray<FKVChunk> Copy = Base;
		Edit(Copy[4]);
		return RouteFingerprint(Copy);
	};
	EXPECT_NE(Changed([](FKVChunk& Chunk) { Chunk.Center.X += 0.1; }), BaseFingerprint);
	EXPECT_NE(Changed([](FKVChunk& Chunk) { Chunk.Center.Z -= 0.1; }), BaseFingerprint);
	EXPECT_NE(Changed([](FKVChunk& Chunk) { Chunk.Yaw += 90.0f; }), BaseFingerprint);
	EXPECT_NE(Changed([](FKVChunk& Chunk) { Chunk.Slope = 0.01f; }), BaseFingerprint);
	EXPECT_NE(Changed([](FKVChunk& Chunk) { Chunk.Style = (Chunk.Style + 1) % 3; }), BaseFingerprint);
	EXPECT_NE(Changed([](FKVChunk& Chunk) { Chunk.Optional = !Chunk.Optional; }), BaseFingerprint);
	// Below the printed precision two centres are the same layout.
	EXPECT_EQ(Changed([](FKVChunk& Chunk) { Chunk.Center.Y += 1.e-9; }), BaseFingerprint);
}

TEST(KVRoute, RouteSeedPerVariant)
{
	struct FSeedCase
	{
		int32 Seed;
		int32 Variant;
		int32 Expected;
	};
	// Variants 1 and 2 XOR the seed with their own constant, and any other variant, 3 and -1
	// included, returns it unchanged. The row with the smallest int32 checks that the XOR works on
	// the bit pattern and keeps the sign bit.
	const FSeedCase Cases[] = {
		{73129, 0, 73129},
		{73129, 1, 73129 ^ 203382},
		{73129, 2, 73129 ^ 404297},
		{73129, 3, 73129},
		{73129, -1, 73129},
		{-2147483647 - 1, 1, static_cast<int32>(0x80000000u ^ 203382u)},
		{0, 2, 404297},
	};
	for (const FSeedCase& Case : Cases)
	{
		EXPECT_EQ(GetRouteSeed(Case.Seed, Case.Variant), Case.Expected) << Case.Seed << " variant " << Case.Variant;
	}

	// The two variants of one contract give two different layouts.
	bool bFallback = false;
	const FString First = RouteFingerprint(GenerateRoute(GetRouteSeed(1, 1), 350.0f, bFallback, 20));
	const FString Second = RouteFingerprint(GenerateRoute(GetRouteSeed(1, 2), 350.0f, bFallback, 20));
	EXPECT_NE(First, Second);
}

TEST(KVRoute, HeadingIsTheRotatorDirectionAndSectorPointsFollowYawAndSlope)
{
	for (const double Yaw : {0.0, 90.0, 180.0, 270.0, 360.0, 45.0})
	{
		EXPECT_EQ(GetRouteHeading(Yaw), FRotator(0.0, Yaw, 0.0).Vector()) << "yaw " << Yaw;
	}

	FKVChunk Turned;
	Turned.Center = FVector(100.0, 200.0, 30.0);
	Turned.Yaw = 90.0f;
	// At yaw 90 forward is +Y and sideways is -X, so 10 along and 5 across give (100 - 5, 200 +
	// 10). With no slope the height is that of the centre.
	const FVector Point = GetChunkFloorPoint(Turned, 10.0, 5.0);
	EXPECT_NEAR(Point.X, 95.0, 1.e-9);
	EXPECT_NEAR(Point.Y, 210.0, 1.e-9);
	EXPECT_EQ(Point.Z, 30.0);

	FKVChunk Ramp;
	Ramp.Slope = 45.0f;
	// The distance along is horizontal, not measured up the slope: X stays 20 and the height is 20
	// * tan(45 deg) = 20. The -3 across moves Y alone, so a ramp is level from side to side.
	const FVector Up = GetChunkFloorPoint(Ramp, 20.0, -3.0);
	EXPECT_NEAR(Up.X, 20.0, 1.e-9);
	EXPECT_NEAR(Up.Y, -3.0, 1.e-9);
	EXPECT_NEAR(Up.Z, 20.0, 1.e-9);
}
} // namespace
