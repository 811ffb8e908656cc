#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Persistence/KVArsenal.h"
#include "Korvanthel/Persistence/KVEventLog.h"

// The factory: new pieces and T1 upgrade kits built on the profile clock, so orders progress while the game is
// closed. An order is open while neither delivered nor cancelled and finished once its EndUtc is at most the
// profile clock; delivered and cancelled orders stay in Orders as history and are never removed.

namespace
{
bool IsOpen(const FKVOrder& Order)
{
	return !Order.Delivered && !Order.Cancelled;
}

// Every resource covers its entry of Cost (a cost of fewer than six entries is short, so it never covers).
bool CanAfford(const TArray<int32>& Resources, const TArray<int32>& Cost)
{
	if (Resources.Num() != EKVResource::Num || Cost.Num() != EKVResource::Num)
	{
		return false;
	}
	for (int32 Resource = 0; Resource < EKVResource::Num; ++Resource)
	{
		if (Resources[Resource] < Cost[Resource])
		{
			return false;
		}
	}
	return true;
}

// Only called after CanAfford, so no amount goes below zero.
void Pay(TArray<int32>& Resources, const TArray<int32>& Cost)
{
	for (int32 Resource = 0; Resource < EKVResource::Num; ++Resource)
	{
		Resources[Resource] -= Cost[Resource];
	}
}

FKVOrder MakeOrder(const FGuid& UpgradePiece, int32 Design, double StartUtc, double BuildSeconds,
	const TArray<int32>& Cost)
{
	FKVOrder Order;
	Order.UpgradePiece = UpgradePiece;
	Order.Id = FGuid::NewGuid();
	Order.Design = Design;
	Order.StartUtc = StartUtc;
	Order.EndUtc = StartUtc + BuildSeconds;
	Order.Cost = Cost;
	return Order;
}
} // namespace

bool UKVGameInstance::StartCraft(int32 Design)
{
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	if (!CanModifyProfile() || !Designs.IsValidIndex(Design))
	{
		return false;
	}
	if (!Profile->Recipes.Contains(Design))
	{
		Notice = FKVArsenal::RecipeLockedText;
		return false;
	}
	if (Profile->Orders.ContainsByPredicate(
			[Design](const FKVOrder& Order) { return IsOpen(Order) && Order.Design == Design; }))
	{
		Notice = FKVArsenal::CraftPendingText;
		return false;
	}
	const FKVPieceDesign& Piece = Designs[Design];
	if (!CanAfford(Profile->Resources, Piece.Cost))
	{
		Notice = FKVArsenal::CraftResourcesText;
		return false;
	}
	Pay(Profile->Resources, Piece.Cost);
	Profile->Orders.Add(MakeOrder(FGuid(), Design, GetProfileClock(), Piece.BuildSeconds, Piece.Cost));
	Notice = FKVArsenal::CraftStartedNotice;
	return SaveCriticalThenLog(KVEventKind::CraftStart, Piece.Id);
}

bool UKVGameInstance::StartUpgrade(const FGuid& PieceId)
{
	if (!CanModifyProfile() || !PieceId.IsValid())
	{
		return false;
	}
	const FKVPiece* const Piece =
		Profile->Pieces.FindByPredicate([&PieceId](const FKVPiece& Candidate) { return Candidate.Id == PieceId; });
	if (Piece == nullptr)
	{
		return false;
	}
	const int32 Target = FindUpgradeOf(Piece->Design);
	if (Target == INDEX_NONE)
	{
		Notice = FKVArsenal::NoUpgradeText;
		return false;
	}
	if (!Profile->Recipes.Contains(Target))
	{
		Notice = FKVArsenal::UpgradeRecipeLockedText;
		return false;
	}
	if (Profile->Orders.ContainsByPredicate([&PieceId, Target](const FKVOrder& Order)
			{ return IsOpen(Order) && (Order.UpgradePiece == PieceId || Order.Design == Target); }))
	{
		Notice = FKVArsenal::UpgradePendingText;
		return false;
	}
	const TArray<int32> Kit = GetUpgradeCost(Target);
	if (!CanAfford(Profile->Resources, Kit))
	{
		Notice = FKVArsenal::UpgradeResourcesText;
		return false;
	}
	Pay(Profile->Resources, Kit);
	Profile->Orders.Add(MakeOrder(PieceId, Target, GetProfileClock(), FKVArsenal::UpgradeBuildSeconds, Kit));
	Notice = FKVArsenal::UpgradeStartedNotice;
	return SaveCriticalThenLog(KVEventKind::UpgradeStart, GetPieceDesigns()[Target].Id);
}

bool UKVGameInstance::CancelOrder(int32 OrderIndex)
{
	if (!CanModifyProfile() || !Profile->Orders.IsValidIndex(OrderIndex)
		|| Profile->Resources.Num() != EKVResource::Num)
	{
		return false;
	}
	FKVOrder& Order = Profile->Orders[OrderIndex];
	if (!IsOpen(Order) || Order.EndUtc <= GetProfileClock())
	{
		return false;
	}
	Order.Cancelled = true;
	// The whole charge comes back; the time already spent is lost.
	for (int32 Resource = 0; Resource < EKVResource::Num && Resource < Order.Cost.Num(); ++Resource)
	{
		Profile->Resources[Resource] = FKVArsenal::AddResource(Profile->Resources[Resource], Order.Cost[Resource]);
	}
	Notice = FKVArsenal::CancelledNotice;
	return SaveProfile(true);
}

bool UKVGameInstance::CollectOrder(int32 OrderIndex)
{
	if (!CanModifyProfile() || !Profile->Orders.IsValidIndex(OrderIndex))
	{
		return false;
	}
	FKVOrder& Order = Profile->Orders[OrderIndex];
	if (!IsOpen(Order) || Order.EndUtc > GetProfileClock())
	{
		return false;
	}
	if (!Order.UpgradePiece.IsValid())
	{
		Profile->Pieces.Add(FKVPiece{FGuid::NewGuid(), Order.Design});
	}
	else
	{
		// The kit is installed on the very copy it was made for: its id, its slots and its mods stay.
		const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
		const FGuid& Source = Order.UpgradePiece;
		FKVPiece* const Piece =
			Profile->Pieces.FindByPredicate([&Source](const FKVPiece& Candidate) { return Candidate.Id == Source; });
		if (Piece == nullptr || !Designs.IsValidIndex(Order.Design)
			|| Piece->Design != Designs[Order.Design].BaseDesign)
		{
			Notice = FKVArsenal::UpgradeSourceMismatchText;
			return false;
		}
		Piece->Design = Order.Design;
		for (FKVSlot& Slot : Profile->Loadout.Slots)
		{
			if (Slot.PieceId == Source)
			{
				Slot.Part = Order.Design;
			}
		}
	}
	Order.Delivered = true;
	Notice = FKVArsenal::CollectedNotice;
	return SaveProfile(true);
}
