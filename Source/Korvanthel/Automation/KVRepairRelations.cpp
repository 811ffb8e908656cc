// The relations group of the repair check: the validator accepts a real expedition extended by a friendly shot
// with a hit record and a pending upgrade, rejects 28 broken identities and references in copies of it, and
// accepts five legitimate histories (ten legacy mod slots, a borrowed preview part, delivered and cancelled
// orders of a recycled piece, a hostile shot outliving its owner). Only the validator judges; nothing is saved
// per case.

#include "Core/Guid.h"

#include "Korvanthel/Automation/KVMutationCase.h"
#include "Korvanthel/Automation/KVRepairCheck.h"
#include "Korvanthel/Automation/KVStoreCheckSupport.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
constexpr int32 RightSlot = 19;
constexpr int32 LeftSlot = 20;
constexpr int32 SharedModKind = 5;
constexpr int32 CargoPropKind = 4;
constexpr int32 ModsPastTheLimit = 6;
constexpr int32 LegacyModSlots = 10;
constexpr int32 LegacyBalanceRevision = 2;
constexpr int32 UpgradeDesign = 34;
constexpr int32 OtherUpgradeDesign = 35;
constexpr int32 BorrowedDesign = 25;
// Added to NextId to name an entity that does not exist: with NextId 41 it gives 51, an id the
// run's counter has not reached.
constexpr int32 MissingIdOffset = 10;
constexpr int32 ResourceCount = 6;
constexpr float TemplateShotDamage = 10.0f;
constexpr float TemplateShotRangeH = 10.0f;
constexpr float TemplateHitAmount = 4.0f;
constexpr float HitAboveDamage = 11.0f;
constexpr double UpgradeStartUtc = 100.0;
constexpr double UpgradeEndUtc = 1300.0;

// The records a mutation works on; a case whose record is missing fails with its name.
enum ENeed : uint32
{
	NeedSlot0 = 1u << 0,
	NeedSlot19 = 1u << 1,
	NeedSlot20 = 1u << 2,
	NeedRunSlot0 = 1u << 3,
	NeedSharedMod = 1u << 4,
	NeedFirstEnemy = 1u << 5,
	NeedSecondEnemy = 1u << 6,
	NeedFirstProp = 1u << 7,
	NeedFirstShot = 1u << 8,
	NeedFirstHit = 1u << 9,
	NeedLastOrder = 1u << 10,
};

struct FNeedName
{
	uint32 Need;
	const TCHAR* Record;
};
// A new ENeed bit needs an entry here as well as a case in Has: MissingOf walks only this array,
// so a bit without an entry is never checked and the mutation would run unguarded. The order also
// decides which record is named when several are missing.
constexpr FNeedName NeedNames[] = {{NeedSlot0, TEXT("slot 0")}, {NeedSlot19, TEXT("slot 19")},
	{NeedSlot20, TEXT("slot 20")}, {NeedRunSlot0, TEXT("run loadout slot 0")},
	{NeedSharedMod, TEXT("owned mod copy of kind 5")}, {NeedFirstEnemy, TEXT("first enemy")},
	{NeedSecondEnemy, TEXT("second enemy")}, {NeedFirstProp, TEXT("first prop")}, {NeedFirstShot, TEXT("first shot")},
	{NeedFirstHit, TEXT("first hit record")}, {NeedLastOrder, TEXT("order")}};

// Need must be a single bit, because the switch compares whole values; a combined mask such as
// NeedSlot19 | NeedSlot20 falls to the default and counts as missing. MissingOf splits masks
// before it calls this.
bool Has(const UKVProfile& P, uint32 Need)
{
	switch (Need)
	{
		case NeedSlot0:
			return P.Loadout.Slots.IsValidIndex(0);
		case NeedSlot19:
			return P.Loadout.Slots.IsValidIndex(RightSlot);
		case NeedSlot20:
			return P.Loadout.Slots.IsValidIndex(LeftSlot);
		case NeedRunSlot0:
			return P.Run.Loadout.Slots.IsValidIndex(0);
		case NeedSharedMod:
			return P.Mods.ContainsByPredicate([](const FKVModCopy& Copy) { return Copy.Kind == SharedModKind; });
		case NeedFirstEnemy:
			return P.Run.Enemies.Num() >= 1;
		case NeedSecondEnemy:
			return P.Run.Enemies.Num() >= 2;
		case NeedFirstProp:
			return P.Run.Props.Num() >= 1;
		case NeedFirstShot:
			return P.Run.Shots.Num() >= 1;
		case NeedFirstHit:
			return P.Run.Shots.Num() >= 1 && P.Run.Shots[0].Hits.Num() >= 1;
		case NeedLastOrder:
			return P.Orders.Num() >= 1;
		default:
			return false;
	}
}

// Gives the zero id when no copy of kind 5 is owned, which is why the rows that mount the result
// also list NeedSharedMod.
FGuid FirstSharedMod(const UKVProfile& P)
{
	const FKVModCopy* const Copy =
		P.Mods.FindByPredicate([](const FKVModCopy& Candidate) { return Candidate.Kind == SharedModKind; });
	return Copy != nullptr ? Copy->Id : FGuid();
}

// Count new copies of the shared kind, owned and all mounted on slot 19 (whose mods are dropped first).
void MountNewCopiesOnRightSlot(UKVProfile& P, int32 Count)
{
	// Slot 19 must exist, so callers list NeedSlot19. The new copies are owned and have ids of
	// their own, which leaves their number as the thing the validator has to judge.
	FKVSlot& Slot = P.Loadout.Slots[RightSlot];
	Slot.Mods.Empty();
	for (int32 Index = 0; Index < Count; ++Index)
	{
		FKVModCopy& Copy = P.Mods.AddDefaulted_GetRef();
		Copy.Id = FGuid::NewGuid();
		Copy.Kind = SharedModKind;
		Slot.Mods.Add(Copy.Id);
	}
}

struct FRelationRow
{
	const TCHAR* Name;
	uint32 Needs;
	void (*Mutate)(UKVProfile&);
};

// The table in recording order; each function assumes the records of its Needs (checked before it runs).
const FRelationRow RelationRows[] = {
	{TEXT("piece_missing"), NeedSlot0, [](UKVProfile& P) { P.Loadout.Slots[0].PieceId = FGuid::NewGuid(); }},
	{TEXT("piece_design_mismatch"), NeedSlot19,
		[](UKVProfile& P) { P.Loadout.Slots[RightSlot].Part = BorrowedDesign; }},
	{TEXT("run_piece_missing"), NeedRunSlot0, [](UKVProfile& P) { P.Run.Loadout.Slots[0].PieceId = FGuid(); }},
	{TEXT("mod_missing"), NeedSlot19, [](UKVProfile& P) { P.Loadout.Slots[RightSlot].Mods.Add(FGuid::NewGuid()); }},
	{TEXT("mod_duplicate_same_slot"), NeedSlot19 | NeedSharedMod,
		[](UKVProfile& P)
		{
			const FGuid Copy = FirstSharedMod(P);
			P.Loadout.Slots[RightSlot].Mods = {Copy, Copy};
		}},
	{TEXT("mod_duplicate_across_sides"), NeedSlot19 | NeedSlot20 | NeedSharedMod,
		[](UKVProfile& P)
		{
			// Neither slot repeats an id by itself here; the clash shows only when the mods of
			// slots 19 and 20 are compared with each other.
			const FGuid Copy = FirstSharedMod(P);
			P.Loadout.Slots[RightSlot].Mods = {Copy};
			P.Loadout.Slots[LeftSlot].Mods = {Copy};
		}},
	{TEXT("mod_incompatible"), NeedSlot0 | NeedSharedMod,
		[](UKVProfile& P) { P.Loadout.Slots[0].Mods = {FirstSharedMod(P)}; }},
	{TEXT("mod_six_assignments"), NeedSlot19, [](UKVProfile& P) { MountNewCopiesOnRightSlot(P, ModsPastTheLimit); }},
	{TEXT("enemy_zero_id"), NeedFirstEnemy, [](UKVProfile& P) { P.Run.Enemies[0].Id = 0; }},
	{TEXT("enemy_duplicate_id"), NeedSecondEnemy, [](UKVProfile& P) { P.Run.Enemies[1].Id = P.Run.Enemies[0].Id; }},
	{TEXT("cross_entity_duplicate_id"), NeedFirstEnemy | NeedFirstProp,
		[](UKVProfile& P) { P.Run.Props[0].Id = P.Run.Enemies[0].Id; }},
	{TEXT("shot_duplicate_id"), NeedFirstShot,
		[](UKVProfile& P)
		{
			// Copied to a local first: an array must not be given a reference to its own element
			// in an add that may reallocate it. The copy keeps the id, so two shots share it.
			const FKVShotState Copy = P.Run.Shots[0];
			P.Run.Shots.Add(Copy);
		}},
	{TEXT("next_id_reused"), NeedFirstShot, [](UKVProfile& P) { P.Run.NextId = P.Run.Shots[0].Id; }},
	{TEXT("hostile_owner_missing"), NeedFirstShot,
		[](UKVProfile& P)
		{
			FKVShotState& Shot = P.Run.Shots[0];
			Shot.Hostile = true;
			// No enemy carries this id, since ids are taken from NextId as it rises. The hit on
			// the enemy is dropped as well, which leaves the missing owner as the broken
			// reference.
			Shot.OwnerId = P.Run.NextId + MissingIdOffset;
			Shot.Hits.Empty();
		}},
	{TEXT("friendly_owner_set"), NeedFirstShot | NeedFirstEnemy,
		[](UKVProfile& P) { P.Run.Shots[0].OwnerId = P.Run.Enemies[0].Id; }},
	{TEXT("hit_target_missing"), NeedFirstHit,
		[](UKVProfile& P) { P.Run.Shots[0].Hits[0].Id = P.Run.NextId + MissingIdOffset; }},
	{TEXT("hit_target_duplicate"), NeedFirstHit,
		[](UKVProfile& P)
		{
			// The two records together make 8 (4 + 4), still within the shot's 10 damage, so the
			// repeated target is the broken rule.
			const FKVHitRecord Copy = P.Run.Shots[0].Hits[0];
			P.Run.Shots[0].Hits.Add(Copy);
		}},
	{TEXT("hit_exceeds_damage"), NeedFirstHit, [](UKVProfile& P) { P.Run.Shots[0].Hits[0].Amount = HitAboveDamage; }},
	{TEXT("penetration_invalid"), NeedFirstShot, [](UKVProfile& P) { P.Run.Shots[0].Penetrated = 2; }},
	{TEXT("dead_enemy_alive_health"), NeedFirstEnemy, [](UKVProfile& P) { P.Run.Enemies[0].Dead = true; }},
	{TEXT("downed_positive_health"), 0, [](UKVProfile& P) { P.Run.Player.Downed = true; }},
	{TEXT("reviving_while_alive"), 0, [](UKVProfile& P) { P.Run.Player.Reviving = true; }},
	{TEXT("carrying_without_cargo"), 0,
		[](UKVProfile& P)
		{
			// The flag is set and the cargo props are removed in one go, so the case needs no
			// record: it breaks the rule whether or not the expedition had cargo.
			P.Run.Carrying = true;
			P.Run.Props.RemoveAll([](const FKVPropState& Prop) { return Prop.Kind == CargoPropKind; });
		}},
	{TEXT("run_already_resolved"), 0, [](UKVProfile& P) { P.ResolvedRuns.Add(P.Run.Id); }},
	{TEXT("resolved_run_duplicate"), 0,
		[](UKVProfile& P)
		{
			const FGuid Id = FGuid::NewGuid();
			P.ResolvedRuns = {Id, Id};
		}},
	{TEXT("upgrade_missing_piece"), NeedLastOrder,
		[](UKVProfile& P) { P.Orders.Last().UpgradePiece = FGuid::NewGuid(); }},
	{TEXT("upgrade_wrong_design"), NeedLastOrder, [](UKVProfile& P) { P.Orders.Last().Design = OtherUpgradeDesign; }},
	{TEXT("order_delivered_and_cancelled"), NeedLastOrder,
		[](UKVProfile& P)
		{
			// Either flag alone is a legitimate end of an order, as the two recycled-piece cases
			// below show; both at once contradict each other.
			P.Orders.Last().Delivered = true;
			P.Orders.Last().Cancelled = true;
		}},
};

const FRelationRow* FindRow(const FString& Name)
{
	for (const FRelationRow& Row : RelationRows)
	{
		if (Name == Row.Name)
		{
			return &Row;
		}
	}
	return nullptr;
}

// Returns the first missing record in NeedNames order, or empty when nothing is missing. For
// mod_duplicate_across_sides the mask is 2 | 4 | 16 = 22; a profile with both slots but no kind 5
// copy gives "owned mod copy of kind 5".
FString MissingOf(uint32 Needs, const UKVProfile& Profile)
{
	for (const FNeedName& Entry : NeedNames)
	{
		if ((Needs & Entry.Need) != 0 && !Has(Profile, Entry.Need))
		{
			return Entry.Record;
		}
	}
	return FString();
}

// A positive case on a fresh duplicate: Needs checked, Change applied, accepted by the validator.
void RecordAccepted(AKVGameMode& Mode, UKVProfile* Copy, const TCHAR* Name, uint32 Needs,
	const TFunction<void(UKVProfile&)>& Change, const TCHAR* Detail)
{
	const FString Missing = Copy != nullptr ? MissingOf(Needs, *Copy) : FString(TEXT("template"));
	if (!Missing.IsEmpty())
	{
		Mode.RecordCase(Name, false, FString::Printf(TEXT("Missing record: the template has no %s"), *Missing));
		return;
	}
	Change(*Copy);
	Mode.RecordCase(Name, KVStoreChecks::IsStructurallySound(Copy), Detail);
}
} // namespace

namespace KVRepairTest
{
TArray<FKVMutationCase> BuildRelationMutationCases()
{
	TArray<FKVMutationCase> Cases;
	Cases.Reserve(static_cast<int32>(sizeof(RelationRows) / sizeof(RelationRows[0])));
	for (const FRelationRow& Row : RelationRows)
	{
		// Needs and the function pointer are captured by value, so a case does not depend on the
		// loop's Row. The wrapper checks the needs again, which keeps the indexing in the rows
		// within bounds for a caller that skips FindMissingRelationRecord.
		const uint32 Needs = Row.Needs;
		void (*const Mutate)(UKVProfile&) = Row.Mutate;
		Cases.Add(FKVMutationCase{FString(Row.Name),
			[Needs, Mutate](UKVProfile& Profile)
			{
				if (MissingOf(Needs, Profile).IsEmpty())
				{
					Mutate(Profile);
				}
			}});
	}
	return Cases;
}

FString FindMissingRelationRecord(const FString& CaseName, const UKVProfile& Template)
{
	// A name outside the table gives empty too, the same answer as nothing missing, so an empty
	// result does not prove that the case exists.
	const FRelationRow* const Row = FindRow(CaseName);
	return Row != nullptr ? MissingOf(Row->Needs, Template) : FString();
}

UKVProfile* MakeRelationsTemplate(AKVGameMode& Mode, const UKVProfile& Profile)
{
	UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	UKVProfile* const Template = DuplicateProfile(&Profile, Running);
	if (Template == nullptr)
	{
		return nullptr;
	}
	FKVRun& Run = Template->Run;
	FKVShotState& Shot = Run.Shots.AddDefaulted_GetRef();
	Shot = FKVShotState();
	// Takes the next id and moves the counter on: with NextId 41 the shot is 41 and NextId becomes
	// 42. next_id_reused undoes this step by setting NextId back to the shot's id.
	Shot.Id = Run.NextId++;
	Shot.Damage = TemplateShotDamage;
	Shot.Remaining = TemplateShotRangeH * Mode.GetHeightUnit();
	Shot.Hits = {FKVHitRecord{Run.Enemies.IsEmpty() ? 0 : Run.Enemies[0].Id, TemplateHitAmount}};

	FKVOrder& Order = Template->Orders.AddDefaulted_GetRef();
	// The order must be the last and still open: the rows reach it through Orders.Last(), and an
	// open order has to name a piece that exists, while a delivered or cancelled one need not.
	Order.UpgradePiece =
		Template->Loadout.Slots.IsValidIndex(RightSlot) ? Template->Loadout.Slots[RightSlot].PieceId : FGuid();
	Order.Id = FGuid::NewGuid();
	Order.Design = UpgradeDesign;
	Order.StartUtc = UpgradeStartUtc;
	Order.EndUtc = UpgradeEndUtc;
	Order.Cost.Init(0, ResourceCount);
	Order.Delivered = false;
	Order.Cancelled = false;
	return Template;
}

void RecordRelationRejection(AKVGameMode& Mode, const UKVProfile& Template, const FKVMutationCase& Case)
{
	const FString Name = FString(TEXT("relations_reject_")) + Case.Name;
	// Checked before duplicating: the mutation would otherwise do nothing, the validator would
	// accept the copy, and the case would fail without saying why.
	const FString Missing = FindMissingRelationRecord(Case.Name, Template);
	if (!Missing.IsEmpty())
	{
		Mode.RecordCase(Name, false,
			FString::Printf(TEXT("Missing record: the template has no %s; mutation not applied"), *Missing));
		return;
	}
	UKVProfile* const Copy = DuplicateProfile(&Template, Mode.GetRunningGameInstance());
	if (Copy == nullptr)
	{
		Mode.RecordCase(Name, false, TEXT("The template could not be duplicated"));
		return;
	}
	Case.Mutate(*Copy);
	Mode.RecordCase(Name, !KVStoreChecks::IsStructurallySound(Copy),
		TEXT("Malformed ID/reference/state rejected without repair or inventory mutation"));
}

void RunRelationsGroup(AKVGameMode& Mode)
{
	UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	if (Running == nullptr || Running->Profile.Get() == nullptr)
	{
		Mode.RecordCase(TEXT("relations_valid_template"), false, TEXT("No running profile"));
		return;
	}
	Mode.BuildExpedition(true);
	(void)Mode.SaveRun(true);
	UKVProfile* const Template = MakeRelationsTemplate(Mode, *Running->Profile);
	if (Template == nullptr)
	{
		Mode.RecordCase(TEXT("relations_valid_template"), false, TEXT("The running profile could not be duplicated"));
		return;
	}
	// This verdict carries the rest: a refusal below points to its mutation only if the unchanged
	// template is accepted. The loop runs either way.
	Mode.RecordCase(TEXT("relations_valid_template"), KVStoreChecks::IsStructurallySound(Template),
		TEXT("Generated active mission with physical references, hit record and pending upgrade"));
	for (const FKVMutationCase& Case : BuildRelationMutationCases())
	{
		RecordRelationRejection(Mode, *Template, Case);
	}

	const auto Fresh = [&Template, Running]() { return DuplicateProfile(Template, Running); };
	RecordAccepted(
		Mode, Fresh(), TEXT("relations_legacy_ten_mod_slots"), NeedSlot19,
		[](UKVProfile& P)
		{
			// The same mount as in mod_six_assignments but with ten copies; the older revision,
			// set in both loadouts, is what makes the higher count acceptable.
			P.Loadout.BalanceRevision = LegacyBalanceRevision;
			P.Run.Loadout.BalanceRevision = LegacyBalanceRevision;
			MountNewCopiesOnRightSlot(P, LegacyModSlots);
		},
		TEXT("Historical revision two retains its ten distinct physical assignments"));
	RecordAccepted(
		Mode, Fresh(), TEXT("relations_legitimate_borrowed_preview"), 0,
		[](UKVProfile& P)
		{
			// A run slot with an empty piece id is refused in run_piece_missing; here the lab flag
			// and a PreviewDesign equal to the slot's part, 25 in both, account for the missing
			// piece.
			P.Run.Lab = true;
			P.Run.PreviewDesign = BorrowedDesign;
			if (P.Run.Loadout.Slots.IsValidIndex(RightSlot))
			{
				P.Run.Loadout.Slots[RightSlot].Part = BorrowedDesign;
				P.Run.Loadout.Slots[RightSlot].PieceId = FGuid();
			}
		},
		TEXT("Recipe preview has one explicitly borrowed part, not a fabricated permanent piece"));
	// The cancelled case goes on with the delivered case's copy.
	UKVProfile* const Recycled = Fresh();
	RecordAccepted(
		Mode, Recycled, TEXT("relations_delivered_order_recycled_piece"), NeedLastOrder,
		[](UKVProfile& P)
		{
			// The piece id is replaced by one that no piece has. The same change is refused in
			// upgrade_missing_piece, where the order is still open.
			P.Orders.Last().Delivered = true;
			P.Orders.Last().UpgradePiece = FGuid::NewGuid();
		},
		TEXT("Delivered historical order may reference a subsequently recycled piece"));
	RecordAccepted(
		Mode, Recycled, TEXT("relations_cancelled_order_recycled_piece"), NeedLastOrder,
		[](UKVProfile& P)
		{
			// The unknown piece id from the delivered case stays. Delivered is cleared here, since
			// both flags together are refused.
			P.Orders.Last().Delivered = false;
			P.Orders.Last().Cancelled = true;
		},
		TEXT("Cancelled historical order no longer reserves its piece"));
	RecordAccepted(
		Mode, Fresh(), TEXT("relations_projectile_outlives_owner"), NeedFirstShot | NeedFirstEnemy,
		[](UKVProfile& P)
		{
			// The owner stays in the enemy list, marked dead, so its id still resolves, unlike in
			// hostile_owner_missing. Health goes to 0 with the flag because a dead enemy with
			// health is refused by itself.
			FKVShotState& Shot = P.Run.Shots[0];
			Shot.Hostile = true;
			Shot.OwnerId = P.Run.Enemies[0].Id;
			Shot.Hits.Empty();
			P.Run.Enemies[0].Dead = true;
			P.Run.Enemies[0].Health = 0.0f;
		},
		TEXT("A launched hostile shot may remain in flight after its owner dies"));
}
} // namespace KVRepairTest
