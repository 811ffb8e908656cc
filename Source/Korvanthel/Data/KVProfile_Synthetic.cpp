/*
 * Fills a profile with generated pieces, mods and closed orders to make it large. Existing pieces
 * and mods are kept behind the generated ones, while the existing order history is replaced.
 */
#include "Korvanthel/Data/KVSyntheticHistory.h"

#include "Core/Guid.h"
#include "Core/MathUtility.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVUtcClock.h"

#include <utility>

namespace
{
constexpr double SecondsPerDay = 86400.0;
constexpr double StartBeforeDaySeconds = 1800.0; // each order starts half an hour before its whole-day mark
constexpr int32 CancelledEveryOrders = 4;
constexpr int32 UpgradeEveryOrders = 3;
} // namespace

namespace KVSyntheticHistory
{
FKVOrder MakeOrder(int32 Index, int32 Count, double NowUtcSeconds, EKVSyntheticUpgrades Upgrades)
{
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	FKVOrder Order;
	if (Upgrades == EKVSyntheticUpgrades::EveryThirdOrder && Index % UpgradeEveryOrders == 0)
	{
		Order.UpgradePiece = FGuid::NewGuid();
	}
	Order.Id = FGuid::NewGuid();
	Order.Design = Index % Designs.Num();
	const FKVPieceDesign& Design = Designs[Order.Design];
	// Spaces the orders one day apart, oldest first: with Count 3, index 0 starts three days and
	// half an hour before now, index 2 one day and half an hour.
	Order.StartUtc = NowUtcSeconds - static_cast<double>(Count - Index) * SecondsPerDay - StartBeforeDaySeconds;
	Order.EndUtc = Order.StartUtc + Design.BuildSeconds;
	Order.Cost = Design.Cost;
	// Indices 0, 4, 8 and so on are cancelled and the rest delivered. No order stays open, so a
	// random UpgradePiece needs no owned source.
	Order.Cancelled = Index % CancelledEveryOrders == 0;
	Order.Delivered = !Order.Cancelled;
	return Order;
}

void AddToProfile(UKVProfile& Profile, int32 Count, double NowUtcSeconds, EKVSyntheticUpgrades Upgrades)
{
	const int32 Clamped = FMath::Clamp(Count, 0, MaxCount);
	const int32 PieceDesignCount = GetPieceDesigns().Num();
	const int32 ModKindCount = GetModDesigns().Num();

	// The owned records are moved out so that the generated ones can go first; they return
	// unchanged, so ids used by the loadout still resolve.
	TArray<FKVPiece> OwnedPieces = std::move(Profile.Pieces);
	TArray<FKVModCopy> OwnedMods = std::move(Profile.Mods);
	Profile.Orders.Empty();

	Profile.Pieces.Reserve(Clamped + OwnedPieces.Num());
	for (int32 Index = 0; Index < Clamped; ++Index)
	{
		Profile.Pieces.Add(FKVPiece{FGuid::NewGuid(), Index % PieceDesignCount});
	}
	Profile.Pieces.Append(OwnedPieces);

	Profile.Mods.Reserve(2 * Clamped + OwnedMods.Num());
	// Two mods per piece: a Count of 5 yields 5 pieces, 10 mods and 5 orders.
	for (int32 Index = 0; Index < 2 * Clamped; ++Index)
	{
		Profile.Mods.Add(FKVModCopy{FGuid::NewGuid(), Index % ModKindCount});
	}
	Profile.Mods.Append(OwnedMods);

	Profile.Orders.Reserve(Clamped);
	for (int32 Index = 0; Index < Clamped; ++Index)
	{
		Profile.Orders.Add(MakeOrder(Index, Clamped, NowUtcSeconds, Upgrades));
	}
}
} // namespace KVSyntheticHistory

void UKVProfile::AddSyntheticLargeState(int32 Count)
{
	KVSyntheticHistory::AddToProfile(*this, Count, NowUtcSeconds(), EKVSyntheticUpgrades::None);
}
