// The endurance check's build steps: per history the validation, the exact save and reload, the history that
// must not deposit again and the duplicate-id rejection; then on the 2048 profile the transaction chain, a craft,
// a kit, a cancellation, the fallback from a corrupted current.kvs, two rejections and the active mission.
// ObjectCrc zeroes nothing, so nothing touches the profile between a save and the CRC taken of it. Our store
// stages, commits, then rotates; a completed save leaves the same generations as the other order, so the
// fallback case still loads previous.kvs at the same epoch.

#include "Korvanthel/Automation/KVEnduranceCheck.h"

#include "Core/Array.h"
#include "Core/Logging.h"
#include "Core/MathUtility.h"

#include "Korvanthel/Automation/KVStoreCheckSupport.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"
#include "Korvanthel/Persistence/KVProfileStore.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
constexpr int32 FirstCraftDesign = 0;
constexpr int32 CancelledCraftDesign = 1;

// Gives null for an index outside the loadout, so callers test one pointer instead of the range.
// The result points into the profile's own array and must not be kept across store calls that may
// change the loadout.
const FKVSlot* FindSlot(const FKVLoadout& Loadout, int32 Slot)
{
	return Loadout.Slots.IsValidIndex(Slot) ? &Loadout.Slots[Slot] : nullptr;
}

// The exact count matters: the steps that follow index Resources by EKVResource::Alloy, which is
// in bounds only when the array holds one entry per resource.
bool HasResources(const UKVProfile* Profile)
{
	return Profile != nullptr && Profile->Resources.Num() == EKVResource::Num;
}
} // namespace

// Judges the profile in memory as SeedCount left it, before this count's first save, so a failure
// here points at the generated history and not at the disk path.
void FKVEnduranceCheck::RecordValidHistory()
{
	Mode.RecordCase(Prefix() + TEXT("valid_history"), KVStoreChecks::IsStructurallySound(Profile()),
		TEXT("Synthetic multi-year ledger, references at the tail, no OS clock change"));
}

void FKVEnduranceCheck::RecordSaveExactReload()
{
	bool bPass = Profile() != nullptr && Store.SaveProfile(true);
	// Taken after the save, because saving itself changes the profile: the transaction chain below
	// counts on Sequence moving with each critical save. A CRC from before the save would not
	// match the reloaded data.
	const uint32 Saved = ObjectCrc(Profile());
	// Reload comes first in the expression so that it runs even when the save failed. It also
	// swaps in the profile read from disk, which the later steps then work on.
	bPass = Reload() && ObjectCrc(Profile()) == Saved && bPass;
	Mode.RecordCase(Prefix() + TEXT("save_exact_reload"), bPass,
		TEXT("Complete payload survives CRC-protected disk commit and reload"));
}

void FKVEnduranceCheck::RecordHistoryNotDepositedAgain()
{
	bool bPass = Profile() != nullptr;
	const TArray<int32> Resources = bPass ? Profile()->Resources : TArray<int32>();
	// The -1 can equal no real piece count, so a missing profile is never mistaken for an
	// unchanged one.
	const int32 Pieces = bPass ? Profile()->Pieces.Num() : -1;
	for (int32 Order = 0; Order < KVEndurance::HistoryCollectOrders; ++Order)
	{
		// The collect call stands before bPass so that one wrongly accepted order does not stop
		// the remaining indices from being tried. Every one of these calls has to be refused.
		bPass = !Store.CollectOrder(Order) && bPass;
	}
	bPass = bPass && Profile() != nullptr && Profile()->Resources == Resources && Profile()->Pieces.Num() == Pieces;
	Mode.RecordCase(Prefix() + TEXT("history_not_deposited_again"), bPass,
		TEXT("Delivered/cancelled history cannot grant or refund again"));
}

void FKVEnduranceCheck::RecordDuplicateIdsRejected()
{
	UKVProfile* const Duplicate = DuplicateForRejection();
	// Two pieces are the minimum: with a single one, Last() and Pieces[0] are the same element,
	// and copying the id would create no duplicate to reject.
	bool bPass = Duplicate != nullptr && Duplicate->Pieces.Num() >= 2;
	if (bPass)
	{
		Duplicate->Pieces.Last().Id = Duplicate->Pieces[0].Id;
	}
	bPass = bPass && !KVStoreChecks::IsStructurallySound(Duplicate);
	Mode.RecordCase(Prefix() + TEXT("duplicate_ids_rejected"), bPass,
		TEXT("Indexing retains duplicate-ID rejection for large arrays"));
}

void FKVEnduranceCheck::AddCountMetrics()
{
	// Created at the first count and kept, so every history size adds its own row to one object,
	// keyed by the count as text. In a row, -1 means there was no profile, while 0 means an empty
	// array.
	if (!Metrics.IsValid())
	{
		Metrics = MakeShared<FJsonObject>();
	}
	const UKVProfile* const Loaded = Profile();
	const TSharedPtr<FJsonObject> Row = MakeShared<FJsonObject>();
	Row->SetNumberField(TEXT("pieces"), Loaded != nullptr ? Loaded->Pieces.Num() : -1);
	Row->SetNumberField(TEXT("mods"), Loaded != nullptr ? Loaded->Mods.Num() : -1);
	Row->SetNumberField(TEXT("orders"), Loaded != nullptr ? Loaded->Orders.Num() : -1);
	Row->SetNumberField(TEXT("lastFullSaveMs"), Store.LastSaveMs);
	Metrics->SetObjectField(FString::FromInt(Count), Row);
}

void FKVEnduranceCheck::RecordCriticalTransactionChain()
{
	UKVProfile* const Chained = Profile();
	bool bPass = HasResources(Chained);
	// Both baselines are read before the first save. They are 64-bit so that the expected sums are
	// not formed in 32 bits.
	const int64 Sequence = Chained != nullptr ? Chained->Sequence : 0;
	const int64 Alloy = bPass ? Chained->Resources[EKVResource::Alloy] : 0;
	// Stops at the first failed save. Each pass has to add exactly one to the sequence: from
	// sequence 10, three saves must end at 13, so a skipped or doubled step fails the comparison
	// below.
	for (int32 Save = 0; bPass && Save < KVEndurance::ChainSaves; ++Save)
	{
		++Chained->Resources[EKVResource::Alloy];
		bPass = Store.SaveProfile(true);
	}
	bPass = bPass && Chained->Sequence == Sequence + KVEndurance::ChainSaves
		&& Chained->Resources[EKVResource::Alloy] == Alloy + KVEndurance::ChainSaves;
	Mode.RecordCase(TEXT("long_critical_transaction_chain"), bPass,
		TEXT("Sixteen durable updates on large history, with monotone sequence"));
}

void FKVEnduranceCheck::RecordPendingOrderNotEarly()
{
	// Remembered for RecordOrderDeliveryOnce, which expects exactly one piece more. CraftOrder
	// stays -1 when the craft does not start, and that makes the delivery step fail as well.
	PiecesBeforeCraft = Profile() != nullptr ? Profile()->Pieces.Num() : -1;
	CraftOrder = -1;
	bool bPass = Store.StartCraft(FirstCraftDesign);
	if (bPass)
	{
		// Relies on a new order being appended, so the last index is the one just started.
		// Collecting it at once has to be refused because its build time has not passed.
		CraftOrder = Profile()->Orders.Num() - 1;
		bPass = !Store.CollectOrder(CraftOrder);
	}
	Mode.RecordCase(TEXT("long_pending_order_not_early"), bPass,
		TEXT("Real craft API respects agreed duration even with thousands of orders"));
}

void FKVEnduranceCheck::RecordOrderDeliveryOnce()
{
	bool bPass = Profile() != nullptr && CraftOrder >= 0;
	if (Profile() != nullptr)
	{
		// Moves the profile's QA clock one second past the build time, so the result does not hang
		// on an exact boundary: a 600 second build adds 601. The offset is added to, not replaced,
		// and stays in force for the later steps.
		Profile()->QaClockOffset += GetPieceDesigns()[FirstCraftDesign].BuildSeconds + 1.0;
	}
	bPass = bPass && Store.CollectOrder(CraftOrder);
	// The second collect must be refused, and the piece count must have grown by one in total,
	// which catches both a missing and a double delivery.
	bPass = bPass && !Store.CollectOrder(CraftOrder) && Profile()->Pieces.Num() == PiecesBeforeCraft + 1;
	Mode.RecordCase(TEXT("long_order_delivery_once"), bPass,
		TEXT("Synthetic QA time only; real UTC duration tested separately in full regression"));
}

void FKVEnduranceCheck::RecordUpgradePendingValid()
{
	const FKVSlot* const Slot = Profile() != nullptr ? FindSlot(Profile()->Loadout, KVEndurance::Slot) : nullptr;
	// The id is copied out because the store calls that follow may change the loadout, and
	// RecordUpgradeIdentityPreserved compares against it after delivery.
	UpgradedPiece = Slot != nullptr ? Slot->PieceId : FGuid();
	UpgradeOrder = -1;
	// The mods go in before the upgrade starts, so the pending order covers a piece that already
	// carries them. If setting them fails, the upgrade is never started and UpgradeOrder stays -1.
	bool bPass = Slot != nullptr && Store.SetModCopies(KVEndurance::Slot, KVEndurance::ModKind, KVEndurance::ModCopies)
		&& Store.StartUpgrade(UpgradedPiece);
	if (bPass)
	{
		UpgradeOrder = Profile()->Orders.Num() - 1;
		bPass = !Store.CollectOrder(UpgradeOrder);
	}
	Mode.RecordCase(TEXT("long_upgrade_pending_valid"), bPass,
		TEXT("Pending installation preserves source identity and physical mod assignments"));
}

void FKVEnduranceCheck::RecordUpgradeIdentityPreserved()
{
	if (Profile() != nullptr)
	{
		Profile()->QaClockOffset += KVEndurance::UpgradeWaitSeconds;
	}
	bool bPass = Profile() != nullptr && UpgradeOrder >= 0 && Store.CollectOrder(UpgradeOrder);
	// The slot is looked up again after the delivery. It must show the same piece id with the new
	// design and the full number of mods, which tells an upgrade in place from a replacement
	// piece.
	const FKVSlot* const Slot = bPass ? FindSlot(Profile()->Loadout, KVEndurance::Slot) : nullptr;
	bPass = Slot != nullptr && Slot->PieceId == UpgradedPiece && Slot->Part == KVEndurance::UpgradedDesign
		&& Slot->Mods.Num() == KVEndurance::ModCopies;
	Mode.RecordCase(TEXT("long_upgrade_identity_preserved"), bPass,
		TEXT("One kit upgrades exact equipped copy, retaining mods"));
}

void FKVEnduranceCheck::RecordUpgradeNoRepeat()
{
	// The index test is needed because a refusal of -1 would otherwise pass this case without any
	// upgrade having taken place.
	Mode.RecordCase(TEXT("long_upgrade_no_repeat"), UpgradeOrder >= 0 && !Store.CollectOrder(UpgradeOrder),
		TEXT("Historical installation cannot be replayed"));
}

void FKVEnduranceCheck::RecordCancelRefundOnce()
{
	bool bPass = HasResources(Profile()) && Store.StartCraft(CancelledCraftDesign);
	const int32 Order = bPass ? Profile()->Orders.Num() - 1 : -1;
	// Read after StartCraft, so the cost is already paid. With 500 alloy and a cost of 120 this
	// holds 380, and the cancellation may not leave less than that.
	const TArray<int32> BeforeCancel = bPass ? Profile()->Resources : TArray<int32>();
	bPass = bPass && Store.CancelOrder(Order);
	const TArray<int32> AfterCancel = bPass ? Profile()->Resources : TArray<int32>();
	// A second cancellation has to be refused and leave every resource as the first left it.
	// AfterCancel is empty if the first one failed, and the short circuit then keeps it from being
	// indexed.
	bPass = bPass && !Store.CancelOrder(Order) && Profile()->Resources == AfterCancel
		&& AfterCancel[EKVResource::Alloy] >= BeforeCancel[EKVResource::Alloy];
	Mode.RecordCase(TEXT("long_cancel_refund_once"), bPass, TEXT("Cancelled order refunds once and stays in history"));
}

void FKVEnduranceCheck::RecordCorruptCurrentFallsBack()
{
	bool bPass = Profile() != nullptr && Store.SaveProfile(false);
	// Taken between the two saves, so it describes the generation that the second save rotates to
	// previous.kvs. Both saves are noncritical to keep the epoch unchanged; a fallback across a
	// critical epoch would be refused.
	const uint32 Previous = ObjectCrc(Profile());
	bPass = Store.SaveProfile(false) && bPass;
	const FString Current = KVStoreChecks::StorePath(Store, FKVProfileStore::CurrentFile);
	TArray<uint8> Bytes;
	bPass = KVStoreChecks::ReadBytes(Current, Bytes) && !Bytes.IsEmpty() && bPass;
	if (!Bytes.IsEmpty())
	{
		// Changes only the last byte and keeps the file's length, so the damage has to be noticed
		// from the content and not from the size.
		Bytes[Bytes.Num() - 1] ^= KVEndurance::CorruptionMask;
		bPass = KVStoreChecks::WriteBytes(Current, Bytes) && bPass;
	}
	if (Mode.StoreCheckHook)
	{
		Mode.StoreCheckHook(FString(TEXT("long_corrupt_current_falls_back:before_load")), Store);
	}
	// The store must not be blocked, since RecordActiveSnapshotValid still has to save. From here
	// on the live profile is the recovered, earlier generation.
	bPass = Reload() && !Store.bSaveBlocked && ObjectCrc(Profile()) == Previous && bPass;
	Mode.RecordCase(TEXT("long_corrupt_current_falls_back"), bPass,
		TEXT("Corrupt noncritical generation recovers complete previous large payload, no new profile"));
}

void FKVEnduranceCheck::RecordInvalidOrderRejected()
{
	UKVProfile* const Duplicate = DuplicateForRejection();
	bool bPass = Duplicate != nullptr && !Duplicate->Orders.IsEmpty();
	if (bPass)
	{
		// An order may end in one way only, so both flags together are a contradiction. They are
		// set on a duplicate, leaving the live profile fit for the final save.
		Duplicate->Orders[0].Delivered = true;
		Duplicate->Orders[0].Cancelled = true;
	}
	bPass = bPass && !KVStoreChecks::IsStructurallySound(Duplicate);
	Mode.RecordCase(TEXT("long_invalid_order_rejected"), bPass,
		TEXT("Contradictory historical delivery/cancellation still rejected"));
}

void FKVEnduranceCheck::RecordMissingModRejected()
{
	UKVProfile* const Duplicate = DuplicateForRejection();
	FKVSlot* const Slot = Duplicate != nullptr && Duplicate->Loadout.Slots.IsValidIndex(KVEndurance::Slot)
		? &Duplicate->Loadout.Slots[KVEndurance::Slot]
		: nullptr;
	bool bPass = Slot != nullptr && !Slot->Mods.IsEmpty();
	if (bPass)
	{
		// A new id matches no entry in the profile's Mods. The slot must hold a mod to begin with,
		// which the upgrade steps above provide.
		Slot->Mods[0] = FGuid::NewGuid();
	}
	bPass = bPass && !KVStoreChecks::IsStructurallySound(Duplicate);
	Mode.RecordCase(TEXT("long_missing_mod_rejected"), bPass,
		TEXT("Large lookup does not accept a missing physical mod"));
}

void FKVEnduranceCheck::RecordActiveSnapshotValid()
{
	UKVProfile* const Active = Profile();
	bActiveSaved = false;
	if (Active != nullptr)
	{
		Active->Run = Mission;
		Active->Run.Id = FGuid::NewGuid();
		// The run takes this profile's own loadout, whose equipped piece was upgraded above,
		// instead of the one captured with the mission.
		Active->Run.Loadout = Active->Loadout;
		Active->Run.Loot = {1, 2, 3, 4, 5, 6};
		Active->Run.Mods = {0, 5, 8};
		// The last save of the build. RecordSaveCostPartition reads the store's timings of it, and
		// MakeReceipt describes the profile it wrote, so no save or profile change may come
		// between them.
		bActiveSaved = Store.SaveProfile(true);
	}
	// G is an active generated mission; without one (the expedition never started) there is nothing to prove.
	Mode.RecordCase(TEXT("long_active_snapshot_valid"),
		Mission.Active && bActiveSaved && KVStoreChecks::IsStructurallySound(Active),
		TEXT("Long profile includes generated active mission, keeping format one"));
}

void FKVEnduranceCheck::RecordSaveCostPartition()
{
	const double Stages[] = {Store.LastValidationMs, Store.LastSerializationMs, Store.LastPublicationMs,
		Store.LastReportMs};
	bool bPass = bActiveSaved;
	double Sum = 0.0;
	for (const double StageMs : Stages)
	{
		// A negative stage fails by itself, because the sum could hide it: 5, -2, 1 and 1 still
		// add up to a total of 5.
		bPass = StageMs >= 0.0 && bPass;
		Sum += StageMs;
	}
	bPass = bPass && FMath::Abs(Sum - Store.LastSaveMs) < KVEndurance::PartitionToleranceMs;
	UE_LOG(LogTemp, Display,
		TEXT("Endurance: active 2048 save %.3f ms = validation %.3f + serialization %.3f + publication %.3f + report "
			 "%.3f"),
		Store.LastSaveMs, Stages[0], Stages[1], Stages[2], Stages[3]);
	Mode.RecordCase(TEXT("long_save_cost_partition"), bPass,
		TEXT("Native stage clocks partition successful full save, including report, without reordering "
			 "transactions"));
}

TSharedPtr<FJsonObject> FKVEnduranceCheck::MakeReceipt() const
{
	UKVProfile* const Final = Profile();
	if (Final == nullptr)
	{
		return nullptr;
	}
	const TSharedPtr<FJsonObject> Made = MakeShared<FJsonObject>();
	// Taken after the final save, so it matches what is on disk for the reopening process. A
	// 32-bit CRC is held exactly by a double, so storing it as a number loses nothing.
	Made->SetNumberField(TEXT("payloadCRC"), ObjectCrc(Final));
	Made->SetNumberField(TEXT("pieces"), Final->Pieces.Num());
	Made->SetNumberField(TEXT("mods"), Final->Mods.Num());
	Made->SetNumberField(TEXT("orders"), Final->Orders.Num());
	Made->SetNumberField(TEXT("resolved"), Final->ResolvedRuns.Num());
	return Made;
}
