#pragma once

// One of the 25 body positions of a build. Saved field by field under the registered name "KVSlot";
// the declared order of the fields is part of the stored format.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Guid.h"
#include "CoreUObject/Reflection.h"

struct FKVSlot
{
	int32 Part = 0;     // piece design index shown here; the design's slot must equal this position's index
	FGuid PieceId;      // the owned FKVPiece fitted here (none only for a training preview)
	TArray<FGuid> Mods; // ids of the owned FKVModCopy records installed on this piece

	friend bool operator==(const FKVSlot& A, const FKVSlot& B) = default;
};

DECLARE_STRUCT(FKVSlot)

// Replaces OutTarget with a deep copy of Source (every slot with its own mod list); OutTarget is emptied first,
// so a copy never mixes with what the target held.
void CopyToEmpty(const TArray<FKVSlot>& Source, TArray<FKVSlot>& OutTarget);
