#pragma once

// Copying of the GUID-identified owned records (pieces and mod copies) used by the menu, the arsenal operations
// and the checks. The records hold no arrays, so an element-wise copy is already a deep one.

#include "Core/Array.h"

#include "Korvanthel/Data/KVModCopy.h"
#include "Korvanthel/Data/KVPiece.h"

#include <type_traits>

// Replaces OutTarget with a copy of Source, in order; OutTarget is emptied first.
template <typename RecordType>
void CopyGuidRecordArray(const TArray<RecordType>& Source, TArray<RecordType>& OutTarget)
{
	static_assert(std::is_same_v<RecordType, FKVPiece> || std::is_same_v<RecordType, FKVModCopy>,
		"CopyGuidRecordArray copies owned piece or mod copy records");
	if (&Source == &OutTarget)
	{
		return;
	}
	OutTarget.Reset(Source.Num());
	for (const RecordType& Record : Source)
	{
		OutTarget.Add(Record);
	}
}
