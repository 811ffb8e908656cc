#pragma once

// One factory order: fabrication of a new piece or upgrade of an owned one. Saved under the registered name
// "KVOrder"; times are profile-clock Unix seconds.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Guid.h"
#include "CoreUObject/Reflection.h"

struct FKVOrder
{
	FGuid UpgradePiece;     // the owned piece being upgraded; none for a new piece
	FGuid Id;               // the order's id; valid and unique within the profile's Orders
	int32 Design = 0;       // the design produced (for an upgrade, the design the piece becomes)
	double StartUtc = 0.0;  // when the order started
	double EndUtc = 0.0;    // when it is ready; not before StartUtc
	TArray<int32> Cost;     // the six resource amounts paid
	bool Delivered = false; // the result was collected
	bool Cancelled = false; // the order was cancelled; never together with Delivered

	friend bool operator==(const FKVOrder& A, const FKVOrder& B) = default;

	// Appends deep copies of Source[First .. First + Count) to OutTarget. False, and OutTarget untouched, when
	// the range does not lie inside Source.
	[[nodiscard]] static bool CopyConstructRange(const TArray<FKVOrder>& Source, int32 First, int32 Count,
		TArray<FKVOrder>& OutTarget);
};

DECLARE_STRUCT(FKVOrder)
