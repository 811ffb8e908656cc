#pragma once

// Damage one shot already applied to one target. Saved under the registered name "KVHitRecord".

#include "Core/CoreTypes.h"
#include "CoreUObject/Reflection.h"

struct FKVHitRecord
{
	int32 Id = 0;        // run-local id of the target enemy
	float Amount = 0.0f; // damage applied, at least 0 and not above the shot's Damage

	friend bool operator==(const FKVHitRecord& A, const FKVHitRecord& B) = default;
};

DECLARE_STRUCT(FKVHitRecord)
