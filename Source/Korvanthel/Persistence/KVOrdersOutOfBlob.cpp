#include "Korvanthel/Persistence/KVOrdersOutOfBlob.h"

#include "Korvanthel/Data/KVProfile.h"

#include <utility>

FKVOrdersOutOfBlob::FKVOrdersOutOfBlob(UKVProfile& InProfile)
	: Profile(InProfile)
	, Orders(std::move(InProfile.Orders))
	, bNameWireWasActive(InProfile.bNameWireActive)
{
	// A moved-from array is empty by contract; the blob must not carry a single order.
	Profile.Orders.Reset();
	Profile.bNameWireActive = true;
}

FKVOrdersOutOfBlob::~FKVOrdersOutOfBlob()
{
	Profile.bNameWireActive = bNameWireWasActive;
	Profile.Orders = std::move(Orders);
}
