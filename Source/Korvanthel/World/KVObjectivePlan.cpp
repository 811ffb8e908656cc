/*
 * Derives a contract's families and hazards from its seed. One stream passes by reference through
 * the family pick and then the hazard draws, so the order of the draws and of the family arrays
 * decides what a seed yields; reordering either changes existing seeds' contracts.
 */
#include "Korvanthel/World/KVObjectivePlan.h"

#include "Core/RandomStream.h"

#include "Korvanthel/Data/KVCatalogue.h"

namespace
{
// The first and third objective intervene (destroy, transport, explore); the second applies pressure (defend,
// hold relays, survive).
constexpr int32 InterventionFamilies[] = {EKVObjectiveFamily::Destruction, EKVObjectiveFamily::Transport,
	EKVObjectiveFamily::Exploration};
constexpr int32 PressureFamilies[] = {EKVObjectiveFamily::Defense, EKVObjectiveFamily::Control,
	EKVObjectiveFamily::Survival};

struct FFamilyTriple
{
	int32 First = 0;
	int32 Second = 0;
	int32 Third = 0;
};

constexpr int32 HazardChoices = 2; // a second hazard or not; then mud or interference
} // namespace

TArray<int32> PickObjectiveFamilies(int32 PriorityFamily, FRandomStream& Stream)
{
	const bool bFiltered = PriorityFamily >= 0;
	// The loops yield at most 3 x 3 x 2 = 18 triples, which fills this array exactly; a longer
	// family list needs a larger count.
	FFamilyTriple Candidates[KVObjectivePlan::UnfilteredCandidateCount];
	int32 CandidateCount = 0;
	for (const int32 First : InterventionFamilies)
	{
		for (const int32 Second : PressureFamilies)
		{
			for (const int32 Third : InterventionFamilies)
			{
				if (Third == First)
				{
					continue;
				}
				if (bFiltered && First != PriorityFamily && Second != PriorityFamily && Third != PriorityFamily)
				{
					continue;
				}
				Candidates[CandidateCount++] = FFamilyTriple{First, Second, Third};
			}
		}
	}
	if (CandidateCount == 0)
	{
		return TArray<int32>();
	}
	// Unfiltered, index 7 gives Transport, Defense, Exploration: six triples start with
	// Destruction, and index 6 ends in Destruction.
	const FFamilyTriple& Picked = Candidates[Stream.RandHelper(CandidateCount)];
	return TArray<int32>{Picked.First, Picked.Second, Picked.Third};
}

FKVContractPlan PlanContract(int32 Seed, int32 PriorityFamily)
{
	FRandomStream Stream(Seed);
	FKVContractPlan Plan;
	Plan.Families = PickObjectiveFamilies(PriorityFamily, Stream);
	Plan.Hazards = EKVHazard::Cold;
	if (Stream.RandHelper(HazardChoices) != 0)
	{
		// Mud and interference exclude each other, so Hazards ends as 1, 3 or 5.
		Plan.Hazards |= Stream.RandHelper(HazardChoices) != 0 ? EKVHazard::Mud : EKVHazard::Interference;
	}
	return Plan;
}
