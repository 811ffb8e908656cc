/*
 * Copies a build's slots into another array, reusing the target object.
 */
#include "Korvanthel/Data/KVSlot.h"

void CopyToEmpty(const TArray<FKVSlot>& Source, TArray<FKVSlot>& OutTarget)
{
	// Without this test, the reset would wipe the source before it was read.
	if (&Source == &OutTarget)
	{
		return;
	}
	OutTarget.Reset(Source.Num());
	for (const FKVSlot& Slot : Source)
	{
		OutTarget.Add(Slot);
	}
}
