#pragma once

// A mech build: the rules revision, the 25 body slots, the element and the reference sizes the height and
// width units come from. Saved under the registered name "KVLoadout"; the field order is part of the format.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "CoreUObject/Reflection.h"

#include "Korvanthel/Data/KVSlot.h"

struct FKVLoadout
{
	int32 BalanceRevision = 1;      // rules revision 1..3 the stat model and the mod limit apply
	TArray<FKVSlot> Slots;          // exactly 25 once set up; entry i is body slot i
	int32 Element = 0;              // element of the build, 0..5
	float ReferenceHeight = 200.0f; // world units; the height unit H is derived from it
	float ReferenceWidth = 90.0f;   // world units; finite, positive and not above ReferenceHeight

	friend bool operator==(const FKVLoadout& A, const FKVLoadout& B) = default;
};

DECLARE_STRUCT(FKVLoadout)
