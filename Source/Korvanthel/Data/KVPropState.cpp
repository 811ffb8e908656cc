#include "Korvanthel/Data/KVPropState.h"

#include <utility>

bool FKVPropState::CopyConstructRange(const TArray<FKVPropState>& Source, int32 First, int32 Count,
	TArray<FKVPropState>& OutTarget)
{
	if (First < 0 || Count < 0 || First > Source.Num() - Count)
	{
		return false;
	}
	// Copy first, so that a range taken from the target itself is read before the target grows.
	TArray<FKVPropState> Copies;
	Copies.Reserve(Count);
	for (int32 Index = First; Index < First + Count; ++Index)
	{
		Copies.Add(Source[Index]);
	}
	OutTarget.Append(std::move(Copies));
	return true;
}
