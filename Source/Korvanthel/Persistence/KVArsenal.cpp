/*
 * Holds the stateless rules for opposite body slots, resource sums and mod counts. Mods are
 * resolved by id: a slot stores ids, and the kind comes from the matching owned copy.
 */
#include "Korvanthel/Persistence/KVArsenal.h"

#include "Korvanthel/Data/KVModCopy.h"
#include "Korvanthel/Data/KVSlot.h"

#include <algorithm>
#include <limits>

namespace
{
// Both directions of each pair are looked up in this one list.
constexpr int32 OppositePairs[][2] = {
	{0, 1},
	{2, 3},
	{4, 5},
	{6, 7},
	{11, 12},
	{13, 14},
	{15, 16},
	{17, 18},
	{19, 20},
};
} // namespace

int32 FKVArsenal::OppositeSlot(int32 Slot)
{
	for (const auto& Pair : OppositePairs)
	{
		if (Pair[0] == Slot)
		{
			return Pair[1];
		}
		if (Pair[1] == Slot)
		{
			return Pair[0];
		}
	}
	return NoOppositeSlot;
}

int32 FKVArsenal::AddResource(int32 Amount, int32 Added)
{
	// Added in 64 bits, since the clamp would come too late after a 32-bit overflow. 10 plus -15
	// gives 0, and the int32 maximum plus 5 stays at the maximum.
	const int64 Sum = static_cast<int64>(Amount) + static_cast<int64>(Added);
	const int64 Max = std::numeric_limits<int32>::max();
	return static_cast<int32>(std::clamp<int64>(Sum, 0, Max));
}

int32 FKVArsenal::FindModKind(const TArray<FKVModCopy>& Mods, const FGuid& Id)
{
	const FKVModCopy* const Copy =
		Mods.FindByPredicate([&Id](const FKVModCopy& Candidate) { return Candidate.Id == Id; });
	return Copy != nullptr ? Copy->Kind : INDEX_NONE;
}

int32 FKVArsenal::CountSlotModsOfKind(const FKVSlot& Slot, const TArray<FKVModCopy>& Mods, int32 Kind)
{
	int32 Count = 0;
	for (const FGuid& Id : Slot.Mods)
	{
		// FindModKind answers INDEX_NONE for an unowned id, so without the second test a query for
		// INDEX_NONE would count those ids.
		if (FindModKind(Mods, Id) == Kind && Kind != INDEX_NONE)
		{
			++Count;
		}
	}
	return Count;
}
