/*
 * Checks which three objective families are picked for a seed and a priority, and which hazards a
 * contract plan adds to them. The expected values come from a hand-written candidate list and from
 * the random stream's arithmetic repeated here, not from the code under test. Both the order of
 * the candidates and the number of draws matter: a changed order maps a seed to another triple,
 * and an extra draw shifts the hazards that follow.
 */
#include "Korvanthel/World/KVObjectivePlan.h"

#include "Core/RandomStream.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace
{
using FTriple = std::array<int32, 3>;

// The 18 ordered triples written out by hand, in candidate order: first family 0, 3, 4 (outermost), second 1, 2, 5,
// third 0, 3, 4 without the first.
const std::vector<FTriple> AllTriples = {
	{0, 1, 3},
	{0, 1, 4},
	{0, 2, 3},
	{0, 2, 4},
	{0, 5, 3},
	{0, 5, 4},
	{3, 1, 0},
	{3, 1, 4},
	{3, 2, 0},
	{3, 2, 4},
	{3, 5, 0},
	{3, 5, 4},
	{4, 1, 0},
	{4, 1, 3},
	{4, 2, 0},
	{4, 2, 3},
	{4, 5, 0},
	{4, 5, 3},
};

// Filters without reordering, because the drawn fraction is turned into an index into this list. A
// negative priority keeps all 18.
std::vector<FTriple> CandidatesFor(int32 Priority)
{
	std::vector<FTriple> Kept;
	for (const FTriple& Triple : AllTriples)
	{
		if (Priority < 0 || Triple[0] == Priority || Triple[1] == Priority || Triple[2] == Priority)
		{
			Kept.push_back(Triple);
		}
	}
	return Kept;
}

// The first fraction of a stream seeded with Seed, from the stream's definition.
float FirstFraction(int32 Seed)
{
	// The unsigned product wraps at 32 bits. The top 23 bits divided by 2^23 give a fraction in
	// [0, 1), so scaling by a count never reaches the count itself. Seed 1 gives state 1103947680
	// and fraction 0.257; times 18 that is 4.63, index 4, the triple {0, 5, 3}.
	const uint32 State = static_cast<uint32>(Seed) * 196314165u + 907633515u;
	return static_cast<float>(State >> 9) / 8388608.0f;
}

FTriple ToTriple(const TArray<int32>& Families)
{
	// Reads three elements unchecked, so callers assert the count first.
	return {Families[0], Families[1], Families[2]};
}

TEST(KVObjectivePlan, WithoutPriorityEveryOneOfTheEighteenTriplesComesOutInCandidateOrder)
{
	std::set<FTriple> Seen;
	for (int32 Seed = 1; Seed <= 3000; ++Seed)
	{
		FRandomStream Stream(Seed);
		const TArray<int32> Families = PickObjectiveFamilies(-1, Stream);
		ASSERT_EQ(Families.Num(), 3) << "seed " << Seed;
		const size_t Expected = static_cast<size_t>(FirstFraction(Seed) * 18.0f);
		EXPECT_EQ(ToTriple(Families), AllTriples[Expected]) << "seed " << Seed;
		Seen.insert(ToTriple(Families));
	}
	EXPECT_EQ(Seen.size(), 18u);
}

TEST(KVObjectivePlan, PriorityKeepsOnlyTheTriplesHoldingIt)
{
	// Family 0 leads 6 triples and closes 6 more, hence 12, and the same holds for 3 and 4. A
	// middle family has 3 firsts times 2 thirds, hence 6.
	const size_t ExpectedCounts[6] = {12, 6, 6, 12, 12, 6};
	for (int32 Priority = 0; Priority < 6; ++Priority)
	{
		SCOPED_TRACE(testing::Message() << "priority " << Priority);
		const std::vector<FTriple> Candidates = CandidatesFor(Priority);
		ASSERT_EQ(Candidates.size(), ExpectedCounts[Priority]);
		std::set<FTriple> Seen;
		for (int32 Seed = 1; Seed <= 1000; ++Seed)
		{
			FRandomStream Stream(Seed);
			const TArray<int32> Families = PickObjectiveFamilies(Priority, Stream);
			ASSERT_EQ(Families.Num(), 3);
			const float Count = static_cast<float>(Candidates.size());
			const size_t Expected = static_cast<size_t>(FirstFraction(Seed) * Count);
			EXPECT_EQ(ToTriple(Families), Candidates[Expected]) << "seed " << Seed;
			EXPECT_NE(Families[0], Families[2]);
			Seen.insert(ToTriple(Families));
		}
		// A thousand seeds must reach every candidate, so none is left out by the scaling.
		EXPECT_EQ(Seen.size(), Candidates.size());
	}

	// A pressure-family priority can only sit in the middle.
	FRandomStream Stream(12345);
	const TArray<int32> Families = PickObjectiveFamilies(2, Stream);
	ASSERT_EQ(Families.Num(), 3);
	EXPECT_EQ(Families[1], 2);
}

TEST(KVObjectivePlan, DrawsOnceOrNotAtAll)
{
	struct FDrawCase
	{
		int32 Priority;
		int32 ExpectedFamilies;
		bool bDraws;
	};
	// Negative values, down to the smallest int32, mean no priority. From 6 upward no triple
	// matches, so the result is empty and the stream must stay untouched.
	const FDrawCase Cases[] = {
		{-1, 3, true},
		{-2147483647 - 1, 3, true},
		{0, 3, true},
		{5, 3, true},
		{6, 0, false},
		{7, 0, false},
		{2147483647, 0, false},
	};
	for (const FDrawCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << "priority " << Case.Priority);
		FRandomStream Stream(4242);
		const TArray<int32> Families = PickObjectiveFamilies(Case.Priority, Stream);
		EXPECT_EQ(Families.Num(), Case.ExpectedFamilies);
		const uint32 OneStep = 4242u * 196314165u + 907633515u;
		// One draw leaves exactly one step of the generator; a second draw or a reseed would show
		// up here.
		EXPECT_EQ(Stream.GetCurrentState(), Case.bDraws ? OneStep : 4242u);
		EXPECT_EQ(Stream.GetInitialSeed(), 4242);
	}
}

// The contract draws of a deployment, from the stream's definition: the plan's one draw (when a candidate exists),
// then a second-hazard draw and, when it says yes, the mud-or-interference draw.
TEST(KVObjectivePlan, ContractPlanRepeatsTheDeploymentDraws)
{
	std::set<int32> HazardsSeen;
	for (const int32 Priority : {0, 2, 5, 6})
	{
		for (int32 Seed = 1; Seed <= 500; ++Seed)
		{
			SCOPED_TRACE(testing::Message() << "priority " << Priority << " seed " << Seed);
			const FKVContractPlan Plan = PlanContract(Seed, Priority);

			// A fresh stream with the same seed must give the plan's families, which holds only if
			// they are drawn before the hazards.
			FRandomStream Stream(Seed);
			const TArray<int32> Families = PickObjectiveFamilies(Priority, Stream);
			EXPECT_TRUE(Plan.Families == Families);

			uint32 State = static_cast<uint32>(Seed);
			const auto Draw = [&State]()
			{
				State = State * 196314165u + 907633515u;
				// Doubling the fraction and truncating gives 0 below one half and 1 from there on.
				return static_cast<int32>(static_cast<float>(State >> 9) / 8388608.0f * 2.0f);
			};
			if (Priority < 6)
			{
				// The value is dropped; the call only moves the state past the family draw. With
				// priority 6 there is none, so seed 1's 0.257 goes to the hazard question, gives 0
				// and leaves Cold alone.
				Draw();
			}
			int32 Expected = EKVHazard::Cold;
			if (Draw() != 0)
			{
				Expected |= Draw() != 0 ? EKVHazard::Mud : EKVHazard::Interference;
			}
			EXPECT_EQ(Plan.Hazards, Expected);
			HazardsSeen.insert(Plan.Hazards);
		}
	}
	// Cold is in every plan, alone or with one of Mud and Interference, never with both.
	EXPECT_EQ(HazardsSeen, (std::set<int32>{1, 3, 5}));
	EXPECT_TRUE(PlanContract(7, 6).Families.IsEmpty());
}
} // namespace
