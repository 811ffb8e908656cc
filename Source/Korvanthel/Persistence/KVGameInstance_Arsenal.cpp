/*
 * Moves owned pieces and mod copies in and out of the loadout, and turns spare ones back into
 * resources. The loadout holds only ids, while ownership lives in Profile's Pieces and Mods, so a
 * copy counts as free when no slot lists its id. Most edits pass CanModifyProfile, then look for a
 * suitable piece or copy, change the profile and end in SaveProfile. CyclePiece and AddModCopies
 * only work out a target and hand it to EquipPiece and SetModCopies, which do the real checking.
 */
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVMechStats.h"
#include "Korvanthel/Persistence/KVArsenal.h"
#include "Korvanthel/Persistence/KVEventLog.h"
#include "Korvanthel/Persistence/KVInitialInventory.h"

#include <algorithm>
#include <limits>

// The arsenal operations: equipping pieces, mounting, mirroring, clearing and sacrificing mod copies, recycling
// spare pieces and the starting inventory. Each one checks its whole request before it touches the profile (the
// mod operations work on a copy of the loadout and adopt it only at the end), so a rejection changes nothing.

namespace
{
// The result points into Profile.Pieces, so it must not be kept across an add or removal there;
// null means the id is not owned.
const FKVPiece* FindPiece(const UKVProfile& Profile, const FGuid& Id)
{
	return Profile.Pieces.FindByPredicate([&Id](const FKVPiece& Piece) { return Piece.Id == Id; });
}

// The body slot a piece design fits; INDEX_NONE for an index outside the catalogue.
int32 SlotOfDesign(int32 Design)
{
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	return Designs.IsValidIndex(Design) ? Designs[Design].Slot : INDEX_NONE;
}

// Every mod id mounted on any slot of Loadout.
TSet<FGuid> CollectMountedMods(const FKVLoadout& Loadout)
{
	TSet<FGuid> Mounted;
	for (const FKVSlot& Slot : Loadout.Slots)
	{
		for (const FGuid& Id : Slot.Mods)
		{
			Mounted.Add(Id);
		}
	}
	return Mounted;
}

// A kind outside the catalogue is allowed nowhere, so the mirror can pass a looked-up kind without
// checking it first.
bool IsModAllowedOnSlot(int32 Kind, int32 Slot)
{
	const TArray<FKVModDesign>& Designs = GetModDesigns();
	return Designs.IsValidIndex(Kind) && Designs[Kind].AllowedSlots.Contains(Slot);
}
} // namespace

// A true result also proves that Profile is not null, which is why callers dereference it straight
// after this check.
bool UKVGameInstance::CanModifyProfile() const
{
	return Profile != nullptr && !Profile->Run.Active && !bSaveBlocked;
}

// The clock never falls behind the latest time recorded in the profile. With a recorded 1200, no
// offset and a system time of 1000 it returns 1200, and it moves again only once the system passes
// 1200. Factory orders depend on this when the system clock is set back.
double UKVGameInstance::GetProfileClock() const
{
	const double Now = ClockUtcSeconds();
	if (Profile == nullptr)
	{
		return Now;
	}
	return std::max(Now + Profile->QaClockOffset, Profile->MaxObservedUtc);
}

int32 UKVGameInstance::CountFreeModCopies(int32 Kind, bool bSkipMounted) const
{
	if (Profile == nullptr)
	{
		return 0;
	}
	// Without bSkipMounted the set stays empty, so the loop counts every owned copy of the kind,
	// mounted or not.
	const TSet<FGuid> Mounted = bSkipMounted ? CollectMountedMods(Profile->Loadout) : TSet<FGuid>();
	int32 Count = 0;
	for (const FKVModCopy& Copy : Profile->Mods)
	{
		if (Copy.Kind == Kind && !Mounted.Contains(Copy.Id))
		{
			++Count;
		}
	}
	return Count;
}

bool UKVGameInstance::ValidateLoadoutForDeploy(FString& OutMessage) const
{
	if (bSaveBlocked)
	{
		OutMessage = SaveError;
		return false;
	}
	if (Profile == nullptr)
	{
		return false;
	}
	if (Profile->Run.Active)
	{
		OutMessage = FKVArsenal::DeployRunPendingText;
		return false;
	}
	const FKVMechStats Stats = ComputeMechStats(Profile->Loadout, Profile->Mods);
	if (!Stats.Valid)
	{
		OutMessage = Stats.Message;
		return false;
	}
	// Each slot needs its own owned piece: a repeated id would let one piece fill two slots. Part
	// must also equal the piece's design, because the two are stored separately and could
	// disagree.
	TSet<FGuid> Used;
	for (const FKVSlot& Slot : Profile->Loadout.Slots)
	{
		const FKVPiece* const Piece = FindPiece(*Profile, Slot.PieceId);
		bool bAlreadyUsed = false;
		Used.Add(Slot.PieceId, &bAlreadyUsed);
		if (bAlreadyUsed || Piece == nullptr || Piece->Design != Slot.Part)
		{
			OutMessage = FKVArsenal::DeployPieceNotOwnedText;
			return false;
		}
	}
	return true;
}

bool UKVGameInstance::EquipPiece(int32 Slot, const FGuid& PieceId)
{
	if (!CanModifyProfile() || !Profile->Loadout.Slots.IsValidIndex(Slot))
	{
		return false;
	}
	const FKVPiece* const Piece = FindPiece(*Profile, PieceId);
	if (Piece == nullptr || SlotOfDesign(Piece->Design) != Slot)
	{
		Notice = FKVArsenal::PieceNotOwnedText;
		return false;
	}
	FKVSlot& Target = Profile->Loadout.Slots[Slot];
	// Choosing the piece already worn counts as success but skips the save and leaves Notice
	// alone.
	if (Target.PieceId == PieceId)
	{
		return true;
	}
	// Part and PieceId change together, since the deploy check refuses a slot where they differ.
	// The slot's mods stay mounted.
	Target.Part = Piece->Design;
	Target.PieceId = PieceId;
	Notice = FKVArsenal::EquippedNotice;
	return SaveProfile(true);
}

bool UKVGameInstance::CyclePiece(int32 Slot)
{
	if (!CanModifyProfile() || !Profile->Loadout.Slots.IsValidIndex(Slot))
	{
		return false;
	}
	TArray<FGuid> Candidates;
	for (const FKVPiece& Piece : Profile->Pieces)
	{
		if (SlotOfDesign(Piece.Design) == Slot)
		{
			Candidates.Add(Piece.Id);
		}
	}
	if (Candidates.Num() < 2)
	{
		Notice = FKVArsenal::NoOtherCandidateText;
		return false;
	}
	const int32 Position = Candidates.Find(Profile->Loadout.Slots[Slot].PieceId);
	// Steps through the candidates in owned order and wraps: with three of them, position 2 gives
	// (2 + 1) % 3 = 0. A slot whose piece is not among them starts at the first.
	const int32 Next = Position == INDEX_NONE ? 0 : (Position + 1) % Candidates.Num();
	return EquipPiece(Slot, Candidates[Next]);
}

bool UKVGameInstance::SetModCopies(int32 Slot, int32 Kind, int32 Count)
{
	if (!CanModifyProfile() || !Profile->Loadout.Slots.IsValidIndex(Slot) || !GetModDesigns().IsValidIndex(Kind))
	{
		return false;
	}
	const int32 Limit = MaxModsPerPiece(Profile->Loadout);
	if (Count < 0 || Count > Limit)
	{
		Notice = FString::Printf(FKVArsenal::ModLimitFormat, Limit);
		return false;
	}
	FKVLoadout Changed = Profile->Loadout;
	// Taken before any mod is removed, so that ModImproves can later compare the old loadout with
	// the new one.
	const FKVMechStats Before = ComputeMechStats(Changed, Profile->Mods);
	if (!IsModAllowedOnSlot(Kind, Slot))
	{
		Notice = FKVArsenal::ModIncompatibleText;
		return false;
	}

	TArray<FGuid>& SlotMods = Changed.Slots[Slot].Mods;
	const TArray<FKVModCopy>& Owned = Profile->Mods;
	// Count is a total for the kind, not an addition, so the slot's present copies of it come off
	// first. With a limit of 8 and five mods, two of them this kind, asking for 4 leaves 3 + 4 =
	// 7, which fits.
	const int32 PreviousCount =
		SlotMods.RemoveAll([&Owned, Kind](const FGuid& Id) { return FKVArsenal::FindModKind(Owned, Id) == Kind; });
	if (SlotMods.Num() + Count > Limit)
	{
		Notice = FKVArsenal::ModSpacesText;
		return false;
	}

	// The free copies are taken in owned order, so lowering a count may mount other copies than before.
	TSet<FGuid> Mounted = CollectMountedMods(Changed);
	int32 Added = 0;
	for (const FKVModCopy& Copy : Owned)
	{
		if (Added == Count)
		{
			break;
		}
		if (Copy.Kind == Kind && !Mounted.Contains(Copy.Id))
		{
			SlotMods.Add(Copy.Id);
			Mounted.Add(Copy.Id);
			++Added;
		}
	}
	if (Added < Count)
	{
		Notice = FKVArsenal::NotEnoughFreeCopiesText;
		return false;
	}

	const FKVMechStats After = ComputeMechStats(Changed, Profile->Mods);
	Profile->Loadout = Changed;
	// Keeping or lowering the count never brings the cap warning. The warning does not block the
	// change, which is saved either way.
	const bool bStillImproves = PreviousCount >= Count || ModImproves(Before, After, Kind);
	Notice = bStillImproves ? FKVArsenal::ModCountAppliedNotice : FKVArsenal::ModCapWarningNotice;
	const FString Detail = FString::Printf(FKVArsenal::ModCountDetailFormat, Slot, Kind, Count, After.Valid ? 1 : 0);
	return SaveCriticalThenLog(KVEventKind::ModCount, Detail);
}

// Turns a relative change into the total SetModCopies expects: two mounted and a change of -3 give
// -1, which is rejected there.
bool UKVGameInstance::AddModCopies(int32 Slot, int32 Kind, int32 Change)
{
	if (Profile == nullptr || !Profile->Loadout.Slots.IsValidIndex(Slot))
	{
		return false;
	}
	const int64 Current = FKVArsenal::CountSlotModsOfKind(Profile->Loadout.Slots[Slot], Profile->Mods, Kind);
	// A sum outside int32 is still out of range after clamping, so SetModCopies rejects it with its limit text.
	const int64 Wanted =
		std::clamp<int64>(Current + Change, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max());
	return SetModCopies(Slot, Kind, static_cast<int32>(Wanted));
}

bool UKVGameInstance::MirrorModsToOppositeSide(int32 Slot)
{
	if (!CanModifyProfile() || !Profile->Loadout.Slots.IsValidIndex(Slot))
	{
		return false;
	}
	const int32 Opposite = FKVArsenal::OppositeSlot(Slot);
	if (Opposite == FKVArsenal::NoOppositeSlot)
	{
		Notice = FKVArsenal::NoOppositeSideText;
		return false;
	}
	if (!Profile->Loadout.Slots.IsValidIndex(Opposite))
	{
		return false;
	}

	FKVLoadout Changed = Profile->Loadout;
	// Emptying the opposite slot first frees its copies for reuse. The source slot keeps its own,
	// so each mirrored mod needs a second owned copy.
	Changed.Slots[Opposite].Mods.Empty();
	TSet<FGuid> Mounted = CollectMountedMods(Changed);
	const TArray<FKVModCopy>& Owned = Profile->Mods;
	for (const FGuid& SourceId : Changed.Slots[Slot].Mods)
	{
		const int32 Kind = FKVArsenal::FindModKind(Owned, SourceId);
		if (!IsModAllowedOnSlot(Kind, Opposite))
		{
			Notice = FKVArsenal::MirrorCopyIncompatibleText;
			return false;
		}
		const FKVModCopy* const Free = Owned.FindByPredicate(
			[Kind, &Mounted](const FKVModCopy& Copy) { return Copy.Kind == Kind && !Mounted.Contains(Copy.Id); });
		if (Free == nullptr)
		{
			Notice = FKVArsenal::MirrorCopiesMissingText;
			return false;
		}
		Changed.Slots[Opposite].Mods.Add(Free->Id);
		// Marking the copy as mounted keeps a later mod of the same kind from picking it again.
		Mounted.Add(Free->Id);
	}
	if (Changed.Slots[Opposite].Mods.Num() > MaxModsPerPiece(Changed))
	{
		return false;
	}
	Profile->Loadout = Changed;
	Notice = FKVArsenal::MirroredNotice;
	return SaveProfile(true);
}

// Only the mounting is undone; the copies stay in Profile->Mods and become free.
bool UKVGameInstance::ClearAllMods()
{
	if (!CanModifyProfile())
	{
		return false;
	}
	for (FKVSlot& Slot : Profile->Loadout.Slots)
	{
		Slot.Mods.Empty();
	}
	Notice = FKVArsenal::ClearedNotice;
	return SaveProfile(true);
}

bool UKVGameInstance::SacrificeMod(int32 Kind)
{
	if (!CanModifyProfile() || !Profile->Resources.IsValidIndex(EKVResource::Electronics))
	{
		return false;
	}
	const TSet<FGuid> Mounted = CollectMountedMods(Profile->Loadout);
	const int32 Index = Profile->Mods.IndexOfByPredicate(
		[Kind, &Mounted](const FKVModCopy& Copy) { return Copy.Kind == Kind && !Mounted.Contains(Copy.Id); });
	if (Index == INDEX_NONE)
	{
		Notice = FKVArsenal::NoFreeCopyText;
		return false;
	}
	Profile->Mods.RemoveAt(Index);
	int32& Electronics = Profile->Resources[EKVResource::Electronics];
	Electronics = FKVArsenal::AddResource(Electronics, 1);
	return SaveProfile(true);
}

bool UKVGameInstance::RecyclePiece(int32 Design)
{
	// The design is checked first: every later step reads its catalogue entry.
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	if (!Designs.IsValidIndex(Design) || !CanModifyProfile() || Profile->Resources.Num() != EKVResource::Num)
	{
		return false;
	}
	// Worn pieces are kept, and so is the source of an open upgrade order, because CollectOrder
	// looks that piece up by id and refuses delivery without it.
	TSet<FGuid> Protected;
	for (const FKVSlot& Slot : Profile->Loadout.Slots)
	{
		Protected.Add(Slot.PieceId);
	}
	for (const FKVOrder& Order : Profile->Orders)
	{
		if (!Order.Delivered && !Order.Cancelled && Order.UpgradePiece.IsValid())
		{
			Protected.Add(Order.UpgradePiece);
		}
	}
	const int32 Index = Profile->Pieces.IndexOfByPredicate([Design, &Protected](const FKVPiece& Piece)
		{ return Piece.Design == Design && !Protected.Contains(Piece.Id); });
	if (Index == INDEX_NONE)
	{
		Notice = FKVArsenal::PieceProtectedText;
		return false;
	}
	const int32 BodySlot = Designs[Design].Slot;
	int32 SameSlotPieces = 0;
	for (const FKVPiece& Piece : Profile->Pieces)
	{
		SameSlotPieces += SlotOfDesign(Piece.Design) == BodySlot ? 1 : 0;
	}
	// The count includes protected pieces, so recycling always leaves at least one piece for the
	// body slot.
	if (SameSlotPieces < 2)
	{
		return false;
	}

	Profile->Pieces.RemoveAt(Index);
	// A quarter of the build materials comes back; cores and marks do not.
	constexpr int32 RefundDivisor = 4;
	const TArray<int32>& Cost = Designs[Design].Cost;
	for (const int32 Resource :
		{EKVResource::Alloy, EKVResource::Electronics, EKVResource::Actuators, EKVResource::Composite})
	{
		int32& Amount = Profile->Resources[Resource];
		// Integer division rounds each refund down: a cost of 10 returns 2, and a cost of 3
		// returns nothing.
		Amount = FKVArsenal::AddResource(Amount, Cost[Resource] / RefundDivisor);
	}
	return SaveProfile(true);
}

void UKVGameInstance::GrantInitialInventory()
{
	if (Profile != nullptr)
	{
		FKVInitialInventory::Grant(*Profile, bQaProfile);
	}
}

bool UKVGameInstance::SaveCriticalThenLog(const FString& Kind, const FString& Detail)
{
	// The line is written only for a change that reached the disk; nothing else writes to the log in between, so
	// the lines keep the order of the operations.
	if (!SaveProfile(true))
	{
		return false;
	}
	// The log result is ignored, so the return value speaks only for the save.
	LogEvent(Kind, Detail);
	return true;
}
