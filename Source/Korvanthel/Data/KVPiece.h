#pragma once

// One owned piece copy, identified by its GUID. Saved under the registered name "KVPiece".

#include "Core/CoreTypes.h"
#include "Core/Guid.h"
#include "CoreUObject/Reflection.h"

struct FKVPiece
{
	FGuid Id;         // the copy's identity; valid once granted or fabricated
	int32 Design = 0; // piece design index 0..43

	friend bool operator==(const FKVPiece& A, const FKVPiece& B) = default;
};

DECLARE_STRUCT(FKVPiece)
