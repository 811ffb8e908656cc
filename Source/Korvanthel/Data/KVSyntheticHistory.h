#pragma once

// The synthetic long history the persistence checks give a profile: new piece and mod copies ahead of the owned
// ones and a replaced order history of closed orders, one a day, ending a day before now. Times are wall-clock
// UTC Unix seconds. Nothing here saves; ids are new random GUIDs.

#include "Core/Array.h"
#include "Core/CoreTypes.h"

#include "Korvanthel/Data/KVOrder.h"

class UKVProfile;

// Which synthetic orders name a piece being upgraded (always a new random GUID, no piece of the profile).
enum class EKVSyntheticUpgrades : uint8
{
	None,           // every order is a fabrication (UpgradePiece all zero)
	EveryThirdOrder // orders 0, 3, 6, ... carry an UpgradePiece
};

namespace KVSyntheticHistory
{
// Largest history a caller may ask for; 2 x Count mod copies must still fit an int32 and memory.
constexpr int32 MaxCount = 65536;

// Synthetic order Index of a history of Count orders: new random Id, Design Index mod the piece designs,
// StartUtc = NowUtcSeconds - (Count - Index) days - 1800 s, EndUtc = StartUtc + the design's build seconds,
// Cost the design's, cancelled when Index mod 4 is 0 and delivered otherwise.
FKVOrder MakeOrder(int32 Index, int32 Count, double NowUtcSeconds, EKVSyntheticUpgrades Upgrades);

// Gives Profile Count synthetic pieces (designs i mod 44) and 2 x Count mod copies (kinds i mod 12) ahead of the
// owned ones, and replaces its Orders by the Count orders of MakeOrder, oldest first. Count is clamped to
// 0..MaxCount; 0 only empties Orders.
void AddToProfile(UKVProfile& Profile, int32 Count, double NowUtcSeconds, EKVSyntheticUpgrades Upgrades);
} // namespace KVSyntheticHistory
