#pragma once

// FKVOrdersOutOfBlob: the profile as the snapshot's save-game blob sees it. For the life of the value the
// profile's Orders are moved out (the snapshot carries them as compact records beside the blob) and its name
// wire is on (names written as their text through the cached proxy); the destructor moves the orders back and
// restores the flag on every path out of the serialisation, early returns and exceptions included.

#include "Core/Array.h"

#include "Korvanthel/Data/KVOrder.h"

class UKVProfile;

class FKVOrdersOutOfBlob
{
public:
	explicit FKVOrdersOutOfBlob(UKVProfile& InProfile);
	~FKVOrdersOutOfBlob();
	FKVOrdersOutOfBlob(const FKVOrdersOutOfBlob&) = delete;
	FKVOrdersOutOfBlob& operator=(const FKVOrdersOutOfBlob&) = delete;

	// The orders taken out of the profile, in their order.
	const TArray<FKVOrder>& GetOrders() const { return Orders; }

private:
	UKVProfile& Profile;
	TArray<FKVOrder> Orders;
	bool bNameWireWasActive = false;
};
