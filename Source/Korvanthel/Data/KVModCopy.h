#pragma once

// One owned mod copy, identified by its GUID. Saved under the registered name "KVModCopy".

#include "Core/CoreTypes.h"
#include "Core/Guid.h"
#include "CoreUObject/Reflection.h"

struct FKVModCopy
{
	FGuid Id;       // the copy's identity
	int32 Kind = 0; // mod design index 0..11

	friend bool operator==(const FKVModCopy& A, const FKVModCopy& B) = default;
};

DECLARE_STRUCT(FKVModCopy)
