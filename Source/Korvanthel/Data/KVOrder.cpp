#include "Korvanthel/Data/KVOrder.h"

#include <utility>

bool FKVOrder::CopyConstructRange(const TArray<FKVOrder>& Source, int32 First, int32 Count, TArray<FKVOrder>& OutTarget)
{
	if (First < 0 || Count < 0 || First > Source.Num() - Count)
	{
		return false;
	}
	// Copy first, so that a range taken from the target itself is read before the target grows.
	TArray<FKVOrder> Copies;
	Copies.Reserve(Count);
	for (int32 Index = First; Index < First + Count; ++Index)
	{
		Copies.Add(Source[Index]);
	}
	OutTarget.Append(std::move(Copies));
	return true;
}
