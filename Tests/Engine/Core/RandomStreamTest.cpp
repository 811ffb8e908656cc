/*
 * Checks the random stream against a second, independent implementation of its generator, so that
 * a given seed keeps producing the same sequence. NextState and FractionOf form that reference,
 * and tests step it in parallel with the stream. This makes the number of states used per draw
 * part of what is tested. One chosen state forces the largest fraction, where rounding could push
 * a result out of range.
 */
#include "Core/RandomStream.h"

#include "Core/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The step written out independently: 64-bit arithmetic reduced mod 2^32, fraction by division.
uint32 NextState(uint32 State)
{
	// The product stays below 2^60, so the 64-bit sum cannot wrap before the mask keeps its low 32
	// bits.
	return static_cast<uint32>((static_cast<uint64>(State) * 196314165ull + 907633515ull) & 0xFFFFFFFFull);
}

float FractionOf(uint32 State)
{
	// Dropping 9 bits leaves 23, and 8388608 is 2^23, so the quotient fits a float exactly and
	// stays below 1.
	return static_cast<float>(static_cast<double>(State >> 9) / 8388608.0);
}

// The state whose successor is 0xFFFFFFFF: its draw gives the largest fraction, 1 - 2^-23.
constexpr int32 StateBeforeAllOnes = 1933857988;

TEST(FRandomStream, MatchesTheReferenceStepForKnownSeeds)
{
	const int32 Seeds[] = {0, 1, 73129, -1, std::numeric_limits<int32>::min(), 0x169357};
	for (const int32 Seed : Seeds)
	{
		SCOPED_TRACE(Seed);
		FRandomStream Stream(Seed);
		uint32 State = static_cast<uint32>(Seed);
		for (int32 Draw = 0; Draw < 1000; ++Draw)
		{
			State = NextState(State);
			// Stops at the first mismatch, since every later draw of that seed would differ as
			// well.
			ASSERT_EQ(Stream.GetFraction(), FractionOf(State)) << "draw " << Draw;
		}
		EXPECT_EQ(Stream.GetCurrentState(), State);
		EXPECT_EQ(Stream.GetInitialSeed(), Seed);
	}
}

TEST(FRandomStream, FirstDrawsOfSeedOne)
{
	// The state moves before it is read: the first fraction comes from the first successor.
	FRandomStream Stream(1);
	// From seed 1 the step is 196314165 + 907633515 = 1103947680, which is 0x41CCE7A0; the draw
	// returns all 32 bits of it.
	EXPECT_EQ(Stream.GetUnsignedInt(), 0x41CCE7A0u);
	EXPECT_EQ(Stream.GetFraction(), 0.31963860988616943f);
	EXPECT_EQ(Stream.GetCurrentSeed(), 0x51D3D78B);
	EXPECT_EQ(Stream.GetUnsignedInt(), 0x1149AF32u);
}

TEST(FRandomStream, ResetReplaysAndSetCurrentSeedMovesOnlyTheState)
{
	FRandomStream Stream(73129);
	const float First = Stream.GetFraction();
	const float Second = Stream.GetFraction();
	Stream.Reset();
	EXPECT_EQ(Stream.GetFraction(), First);
	// Taken after one draw, so a stream restored from it continues with the second.
	const int32 Saved = Stream.GetCurrentSeed();
	EXPECT_EQ(Stream.GetFraction(), Second);

	FRandomStream Restored(5);
	Restored.SetCurrentSeed(Saved);
	EXPECT_EQ(Restored.GetFraction(), Second);
	EXPECT_EQ(Restored.GetInitialSeed(), 5);
	// Reset goes back to the constructor's seed, not to the state that was set.
	Restored.Reset();
	EXPECT_EQ(Restored.GetCurrentSeed(), 5);
}

TEST(FRandomStream, FractionStaysBelowOne)
{
	FRandomStream Stream(0);
	Stream.SetCurrentSeed(StateBeforeAllOnes);
	const float Largest = Stream.GetFraction();
	EXPECT_EQ(Stream.GetCurrentState(), 0xFFFFFFFFu);
	EXPECT_LT(Largest, 1.0f);
	EXPECT_EQ(Largest, 1.0f - std::ldexp(1.0f, -23));
}

TEST(FRandomStream, IntegerDrawsTruncateTheFraction)
{
	FRandomStream Stream(73129);
	uint32 State = 73129u;
	for (int32 Draw = 0; Draw < 200; ++Draw)
	{
		// One reference step per call: an integer draw that used more or fewer states would break
		// every draw after it.
		State = NextState(State);
		const float U = FractionOf(State);
		switch (Draw % 3)
		{
			case 0:
				ASSERT_EQ(Stream.RandRange(0, 1), static_cast<int32>(2.0f * U));
				break;
			case 1:
				ASSERT_EQ(Stream.RandHelper(18), static_cast<int32>(U * 18.0f));
				break;
			default:
				// The span counts both ends, 3 - (-3) + 1 = 7. A fraction of 0.5 gives 3.5, cut to
				// 3, and so 0.
				ASSERT_EQ(Stream.RandRange(-3, 3), -3 + static_cast<int32>(U * 7.0f));
				break;
		}
	}
}

TEST(FRandomStream, EmptyRangesDoNotDraw)
{
	FRandomStream Stream(42);
	EXPECT_EQ(Stream.RandHelper(0), 0);
	EXPECT_EQ(Stream.RandHelper(-4), 0);
	EXPECT_EQ(Stream.RandRange(5, 4), 5);
	EXPECT_EQ(Stream.GetCurrentSeed(), 42);
	// A span of 1 can only give 0, yet it still uses up a state, unlike the empty ranges above.
	EXPECT_EQ(Stream.RandHelper(1), 0);
	EXPECT_EQ(Stream.GetCurrentState(), NextState(42u));
}

TEST(FRandomStream, IntegerDrawsStayInRangeAtTheLargestFraction)
{
	struct FCase
	{
		int32 Min;
		int32 Max;
		int32 Expected;
	};
	// (1 - 2^-23) * span in float, truncated; the widest span does not overflow.
	const FCase Cases[] = {
		{0, 1, 1},
		{10, 12, 12},
		{0, 17, 17},
		{0, 99999999, 99999992},
		{0, std::numeric_limits<int32>::max() - 1, 2147483392},
		{std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max(), 2147483136},
	};
	// The full range has a span of 2^32; the largest fraction gives 2^32 - 512, and adding the
	// minimum of -2^31 leaves 2147483136. Wide ranges therefore stop short of their maximum.
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Max);
		FRandomStream Stream(0);
		Stream.SetCurrentSeed(StateBeforeAllOnes);
		EXPECT_EQ(Stream.RandRange(Case.Min, Case.Max), Case.Expected);
	}
}

TEST(FRandomStream, FloatRangeAndUnitVectors)
{
	FRandomStream Stream(7);
	uint32 State = 7u;
	State = NextState(State);
	EXPECT_FLOAT_EQ(Stream.FRandRange(-2.0f, 6.0f), -2.0f + 8.0f * FractionOf(State));
	for (int32 Draw = 0; Draw < 100; ++Draw)
	{
		EXPECT_NEAR(Stream.VRand().Size(), 1.0, 1e-9);
	}
}
} // namespace
