// The endurance check's reopen steps: a second process opens the 2048 store the build left with an active
// mission, compares it with the receipt, proves that the mission's equipment, crafting and mods stay locked,
// settles the extraction once and reads the run report. Nothing here deletes a file.

#include "Korvanthel/Automation/KVEnduranceCheck.h"

#include "Core/Array.h"
#include "Core/JsonValue.h"

#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVStoreCheckSupport.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"
#include "Korvanthel/Persistence/KVRunReport.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
// The design the craft case tries to start during the mission; the case passes when the store
// refuses it.
constexpr int32 LockedCraftDesign = 0;
constexpr int32 ExpectedFormat = 1; // no migration may change the schema

// Counts the mods in the profile's own loadout, not in the run's frozen copy. A missing profile or
// slot gives -1, which can never equal ModCopies (3), so callers fail without a separate check.
int32 SlotModCount(const UKVProfile* Profile)
{
	return Profile != nullptr && Profile->Loadout.Slots.IsValidIndex(KVEndurance::Slot)
		? Profile->Loadout.Slots[KVEndurance::Slot].Mods.Num()
		: -1;
}

// Exact equality of doubles is sound here: the values are int32 counts and a 32-bit checksum, and
// a double holds every integer up to 2^53 without rounding. A missing receipt or member counts as
// a mismatch.
bool ReceiptEquals(const TSharedPtr<FJsonObject>& Receipt, const TCHAR* Member, double Value)
{
	double Expected = 0.0;
	return Receipt.IsValid() && Receipt->TryGetNumberField(Member, Expected) && Expected == Value;
}

// One comparison of the reopened profile with the receipt.
struct FReopenCount
{
	const TCHAR* Name;
	const TCHAR* Member;
	// Returns a double so that the checksum and the counts compare directly with a JSON number.
	// The reference means the caller must have ruled out a null profile.
	double (*Measure)(UKVProfile& Profile);
	const TCHAR* Detail;
};

// The Member strings must match the names MakeReceipt writes; a renamed member turns its case into
// a failure, because an absent field never compares equal.
const FReopenCount ReopenCounts[] = {
	{TEXT("long_reopen_exact_payload"), TEXT("payloadCRC"),
		[](UKVProfile& Profile) { return static_cast<double>(ObjectCrc(&Profile)); },
		TEXT("All tagged fields round-trip, not only inventory counts")},
	{TEXT("long_reopen_piece_count"), TEXT("pieces"),
		[](UKVProfile& Profile) { return static_cast<double>(Profile.Pieces.Num()); },
		TEXT("Large inventory retains every copy")},
	{TEXT("long_reopen_mod_count"), TEXT("mods"),
		[](UKVProfile& Profile) { return static_cast<double>(Profile.Mods.Num()); },
		TEXT("Large physical mod inventory intact")},
	{TEXT("long_reopen_order_count"), TEXT("orders"),
		[](UKVProfile& Profile) { return static_cast<double>(Profile.Orders.Num()); },
		TEXT("Thousands of completed/cancelled orders retained")},
	{TEXT("long_reopen_resolved_count"), TEXT("resolved"),
		[](UKVProfile& Profile) { return static_cast<double>(Profile.ResolvedRuns.Num()); },
		TEXT("Resolved history is preserved across process exit")},
};
} // namespace

// The receipt stays in the Receipt member for RecordReopenCounts, so this step comes first. The
// load is tried even when the receipt could not be read, and the case passes only when both are
// there.
bool FKVEnduranceCheck::RecordReopenValid(const FString& ReceiptPath)
{
	Receipt = ReadJsonFile(ReceiptPath);
	const bool bLoaded = Store.LoadProfile();
	const bool bPass = bLoaded && Profile() != nullptr && Receipt.IsValid();
	Mode.RecordCase(KVEndurance::ReopenValidCase, bPass, KVEndurance::ReopenValidDetail);
	return bPass;
}

// Must run while the mission is still untouched: RecordEquipmentLocked compares with this loadout
// and RecordReportOriginAndOrders finds the report by this id. Without a profile both become
// defaults, and those two cases then fail.
void FKVEnduranceCheck::RememberRun()
{
	RememberedLoadout = Profile() != nullptr ? Profile()->Run.Loadout : FKVLoadout();
	RememberedRunId = Profile() != nullptr ? Profile()->Run.Id : FGuid();
}

// Has to run before RecordExtraction, which adds the run's mods and one resolved id and so moves
// the profile away from the receipt.
void FKVEnduranceCheck::RecordReopenCounts()
{
	for (const FReopenCount& Row : ReopenCounts)
	{
		// The null test stands first so that Measure is not reached without a profile; each row is
		// still recorded, as failed.
		Mode.RecordCase(Row.Name, Profile() != nullptr && ReceiptEquals(Receipt, Row.Member, Row.Measure(*Profile())),
			Row.Detail);
	}
}

void FKVEnduranceCheck::RecordFrozenMission()
{
	// The run must be active, or the refusals the next steps look for would say nothing about the
	// mission lock.
	const bool bPass = Profile() != nullptr && Profile()->Run.Active && KVStoreChecks::IsStructurallySound(Profile())
		&& SlotModCount(Profile()) == KVEndurance::ModCopies;
	Mode.RecordCase(TEXT("long_reopen_frozen_mission"), bPass,
		TEXT("Generated mission with frozen T1 equipment and physical mods"));
}

void FKVEnduranceCheck::RecordEquipmentLocked()
{
	// Really asks the store to equip the first owned piece. An empty inventory fails the case,
	// since no refusal could be shown.
	const bool bRefused = Profile() != nullptr && !Profile()->Pieces.IsEmpty()
		&& !Store.EquipPiece(KVEndurance::Slot, Profile()->Pieces[0].Id);
	// A run that holds no mission (a default run) has no slots: the comparison then fails, it is not read blindly.
	const bool bRemembered = RememberedLoadout.Slots.IsValidIndex(KVEndurance::Slot);
	// Compares piece ids in the run's loadout, so a call that reported refusal but still swapped
	// the piece is caught. Both slot indexes are checked before they are read.
	const bool bFrozen = bRemembered && Profile() != nullptr
		&& Profile()->Run.Loadout.Slots.IsValidIndex(KVEndurance::Slot)
		&& Profile()->Run.Loadout.Slots[KVEndurance::Slot].PieceId
			== RememberedLoadout.Slots[KVEndurance::Slot].PieceId;
	FString Detail = TEXT("Large inventories cannot bypass fixed mission equipment");
	if (!bRemembered)
	{
		Detail += FString::Printf(TEXT("; the remembered run loadout has no slot %d"), KVEndurance::Slot);
	}
	Mode.RecordCase(TEXT("long_active_equipment_locked"), bRefused && bFrozen, Detail);
}

void FKVEnduranceCheck::RecordCraftLocked()
{
	Mode.RecordCase(TEXT("long_active_craft_locked"), Profile() != nullptr && !Store.StartCraft(LockedCraftDesign),
		TEXT("History size does not bypass active-mission mutation guard"));
}

void FKVEnduranceCheck::RecordModsLocked()
{
	// Zero copies is a real change from the three mounted, so the count afterwards shows whether a
	// refused call still removed some.
	const bool bPass = Profile() != nullptr && !Store.SetModCopies(KVEndurance::Slot, KVEndurance::ModKind, 0)
		&& SlotModCount(Profile()) == KVEndurance::ModCopies;
	Mode.RecordCase(TEXT("long_active_mods_locked"), bPass, TEXT("Mod assignments remain fixed in mission"));
}

// Takes copies and counts before settling, because ResolveRun changes the profile they are
// compared with. The -1 defaults and empty arrays make the cases fail when there is no profile.
void FKVEnduranceCheck::RecordExtraction()
{
	const UKVProfile* const Before = Profile();
	const TArray<int32> ResourcesBefore = Before != nullptr ? Before->Resources : TArray<int32>();
	const int32 ModsBefore = Before != nullptr ? Before->Mods.Num() : -1;
	const int32 ResolvedBefore = Before != nullptr ? Before->ResolvedRuns.Num() : -1;
	const TArray<int32> Loot = Before != nullptr ? Before->Run.Loot : TArray<int32>();
	const int32 RunMods = Before != nullptr ? Before->Run.Mods.Num() : -1;

	// The resources are copied between the two settlements: a second call that returned false but
	// still deposited would show up as a difference from ResourcesAfter.
	const bool bSettled = Store.ResolveRun(true, KVEndurance::ExtractedResolution);
	const TArray<int32> ResourcesAfter = Profile() != nullptr ? Profile()->Resources : TArray<int32>();
	const bool bSecondRefused = !Store.ResolveRun(true, KVEndurance::ExtractedResolution);
	const UKVProfile* const After = Profile();
	Mode.RecordCase(TEXT("long_extract_once"),
		bSettled && bSecondRefused && After != nullptr && After->Resources == ResourcesAfter,
		TEXT("Extraction cannot deposit twice with a long resolved ledger"));

	// The loot may have more entries than there are resources, but both stocks must have exactly
	// EKVResource::Num. A wrong size leaves bExact false, so the loop never indexes a short array.
	bool bExact = Loot.Num() >= EKVResource::Num && ResourcesBefore.Num() == EKVResource::Num
		&& ResourcesAfter.Num() == EKVResource::Num;
	for (int32 Resource = 0; bExact && Resource < EKVResource::Num; ++Resource)
	{
		// Widened to 64 bits so the expected sum cannot wrap: 2,000,000,000 plus 1,000,000,000 is
		// past the int32 limit of 2,147,483,647.
		bExact = static_cast<int64>(ResourcesAfter[Resource])
			== static_cast<int64>(ResourcesBefore[Resource]) + static_cast<int64>(Loot[Resource]);
	}
	Mode.RecordCase(TEXT("long_extract_exact_resources"), bExact, TEXT("Only this mission loot is deposited"));

	// Read after both settlements, so a second set of mods or a second resolved id would break the
	// sums. The run's id must also be the one that was added to the ledger.
	const bool bOneSet = After != nullptr && After->Mods.Num() == ModsBefore + RunMods
		&& After->ResolvedRuns.Num() == ResolvedBefore + 1 && After->Run.Id.IsValid()
		&& After->ResolvedRuns.Contains(After->Run.Id);
	Mode.RecordCase(TEXT("long_extract_exact_mods"), bOneSet, TEXT("One set of mod rewards and one resolution ID"));
}

void FKVEnduranceCheck::RecordExtractReopenDurable()
{
	const bool bHadProfile = Profile() != nullptr;
	// The fingerprint is taken before Reload, which drops the profile in memory. The last
	// settlement attempt runs only on a reloaded profile that matches it, so the refusal comes
	// from what was saved.
	const uint32 Settled = ObjectCrc(Profile());
	const bool bPass = bHadProfile && Reload() && ObjectCrc(Profile()) == Settled
		&& !Store.ResolveRun(true, KVEndurance::ExtractedResolution);
	Mode.RecordCase(TEXT("long_extract_reopen_durable"), bPass,
		TEXT("Post-extraction process-equivalent reload preserves no-duplicate outcome"));
}

void FKVEnduranceCheck::RecordReportOriginAndOrders()
{
	// The id is the one kept by RememberRun. An invalid id or a store without a folder leaves
	// Report null, and the case fails without a file being looked up.
	const bool bNamed = RememberedRunId.IsValid() && Store.HasProfileFolder();
	const TSharedPtr<FJsonObject> Report =
		bNamed ? ReadJsonFile(KVRunReportPath(Store.SaveDir, RememberedRunId)) : nullptr;
	FString Origin;
	const FJsonValueArray* Snapshot = nullptr;
	// The snapshot must hold as many entries as the profile has orders; only the number is
	// compared, not their content.
	const bool bPass = Report.IsValid() && Profile() != nullptr && Report->TryGetStringField(TEXT("origin"), Origin)
		&& Origin.Equals(KVEndurance::AutomatedOrigin, ESearchCase::IgnoreCase)
		&& Report->TryGetArrayField(TEXT("profileOrdersAtSnapshot"), Snapshot) && Snapshot != nullptr
		&& Snapshot->Num() == Profile()->Orders.Num();
	Mode.RecordCase(TEXT("long_report_origin_and_orders"), bPass,
		TEXT("Large order snapshots stay automatic, not human acceptance"));
}

void FKVEnduranceCheck::RecordFinalSchemaAndAssignments()
{
	// Comes after the extraction, so it shows that settling the run left the three mods mounted in
	// the profile's own loadout.
	const bool bPass = Profile() != nullptr && Profile()->Format == ExpectedFormat
		&& SlotModCount(Profile()) == KVEndurance::ModCopies;
	Mode.RecordCase(TEXT("long_final_schema_and_assignments"), bPass,
		TEXT("No schema/catalog migration or loss of assigned copies"));
}
