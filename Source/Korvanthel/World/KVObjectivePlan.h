#pragma once

// The objective plan of a contract: three objective families in route order drawn from the run random stream,
// and the contract's hazards drawn right after them from the same stream. The menu preview and the deployment
// both call PlanContract, so the offer always names what deploying generates.

#include "Core/Array.h"
#include "Core/CoreTypes.h"

class FRandomStream;

// Bits of a run's Hazards.
namespace EKVHazard
{
constexpr int32 Cold = 1;         // always present
constexpr int32 Mud = 2;          // slows acceleration
constexpr int32 Interference = 4; // second hazard when mud is not drawn
} // namespace EKVHazard

namespace KVObjectivePlan
{
constexpr int32 FamiliesPerPlan = 3;
constexpr int32 UnfilteredCandidateCount = 18; // ordered triples without a priority
} // namespace KVObjectivePlan

// One family triple from the ordered candidates (A, B, C): A over 0, 3, 4 (outermost), B over 1, 2, 5, C over
// 0, 3, 4 with C != A. A PriorityFamily of 0 or more keeps only the triples holding it (12 for 0, 3, 4; 6 for
// 1, 2, 5; none for 6 or more); a negative one keeps all 18. Returns the triple trunc(u x count) for one draw u,
// or an empty array without drawing when no candidate is left.
TArray<int32> PickObjectiveFamilies(int32 PriorityFamily, FRandomStream& Stream);

// What a contract seed gives: the plan and the hazards.
struct FKVContractPlan
{
	TArray<int32> Families;          // three families in route order, or empty when the priority left no candidate
	int32 Hazards = EKVHazard::Cold; // EKVHazard bits: cold, plus mud or interference on the second draw
};

// The contract stream starts at Seed (initial seed and state): PickObjectiveFamilies with PriorityFamily, then
// one draw u; when trunc(2u) is not 0 a second draw chooses mud (trunc(2u) not 0) or interference. The hazard
// draws happen even when no families came back, as in a deployment that then refuses the contract.
FKVContractPlan PlanContract(int32 Seed, int32 PriorityFamily);
