// The arsenal group of the repair check: the direct piece choice of a slot keeps its mods and crafts, consumes
// and recycles nothing; refusals (an unowned piece, a piece of another slot, any change during an expedition)
// save nothing; the stat texts carry their units; the downed hint names the action's current key. The key is
// changed only in the working preferences and put back afterwards.

#include "Core/Guid.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Automation/KVCheckFixture.h"
#include "Korvanthel/Automation/KVRepairCheck.h"
#include "Korvanthel/Data/KVMechStats.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVKeyBindings.h"
#include "Korvanthel/Persistence/KVPreferences.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
constexpr int32 RightSlot = 19;
constexpr int32 LeftSlot = 20;
constexpr int32 RightWeaponDesign = 25;
constexpr float LethalDamage = 10000.0f;
constexpr const TCHAR* ReviveAction = TEXT("Revive");
constexpr const TCHAR* ReviveKey = TEXT("F8");

// One stat text expectation: Stat formatted from Value (in H when bInH) contains, or when bExact equals, Text.
struct FUnitRow
{
	int32 Stat;
	float Value;
	bool bInH;
	const TCHAR* Text;
	bool bExact;
};

// Each value is formatted and compared with its text. A row with bInH is scaled first: for H =
// 100, a value of 1.0 goes in as 100 and must come out containing "1.00 H/s". Count has to match
// the length of the array behind First.
bool UnitRowsHold(const FUnitRow* First, int32 Count, float H)
{
	bool bAll = true;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const FUnitRow& Row = First[Index];
		const FString Shown = FormatStat(Row.Stat, Row.bInH ? Row.Value * H : Row.Value, H);
		bAll = bAll && (Row.bExact ? Shown.Equals(Row.Text, ESearchCase::IgnoreCase) : Shown.Contains(Row.Text));
	}
	return bAll;
}

// EquipPiece refused: false and the profile's Sequence unchanged (nothing saved).
bool RefusesWithoutSaving(UKVGameInstance& Running, int32 Slot, const FGuid& PieceId)
{
	const int64 Sequence = Running.Profile->Sequence;
	return !Running.EquipPiece(Slot, PieceId) && Running.Profile->Sequence == Sequence;
}
} // namespace

namespace KVRepairTest
{
// The order of the cases matters: the piece choices need the base, the freeze case then starts an
// expedition, and the downed hint comes last because it needs a mech to knock down.
void RunArsenalGroup(AKVGameMode& Mode, float HeightUnit)
{
	UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	if (Running == nullptr || Running->Profile.Get() == nullptr || Mode.Robot == nullptr)
	{
		Mode.RecordCase(TEXT("arsenal_direct_piece_choice"), false, TEXT("No running profile or mech"));
		return;
	}
	UKVProfile& Profile = *Running->Profile;
	// The dispatcher has already deployed an expedition fixture. Going back to the base is needed
	// because a piece change is refused while an expedition runs.
	KVCheckFixture::SettleAndBuildBase(Mode);
	// Index 20 being valid implies that 19 is valid too, so one test covers both slots.
	const bool bHasSlots = Profile.Loadout.Slots.IsValidIndex(LeftSlot);
	// Piece, mods, piece count and resources are copied before the first EquipPiece, as the later
	// cases compare against them.
	const FGuid BeforePiece = bHasSlots ? Profile.Loadout.Slots[RightSlot].PieceId : FGuid();
	const TArray<FGuid> BeforeMods = bHasSlots ? Profile.Loadout.Slots[RightSlot].Mods : TArray<FGuid>();
	const int32 PieceCount = Profile.Pieces.Num();
	const TArray<int32> Resources = Profile.Resources;
	// The first owned piece of the design will do. Only its id is kept, so nothing below relies on
	// a pointer into the Pieces array.
	const FKVPiece* const Found =
		Profile.Pieces.FindByPredicate([](const FKVPiece& Piece) { return Piece.Design == RightWeaponDesign; });
	const FGuid Choice = Found != nullptr ? Found->Id : FGuid();

	// bEquipped can be true only when the slots exist, which also guards the indexing of RightSlot
	// in the case below.
	const bool bEquipped = Choice.IsValid() && bHasSlots && Running->EquipPiece(RightSlot, Choice);
	Mode.RecordCase(TEXT("arsenal_direct_piece_choice"),
		bEquipped && Profile.Loadout.Slots[RightSlot].PieceId == Choice
			&& Profile.Loadout.Slots[RightSlot].Mods == BeforeMods,
		Choice.IsValid() ? TEXT("Direct physical choice does not require cycling or reset assignments")
						 : TEXT("Missing record: no owned piece of design 25"));
	// A freshly generated id belongs to no owned piece, so ownership is the reason for the
	// refusal.
	Mode.RecordCase(TEXT("arsenal_reject_missing_piece"), RefusesWithoutSaving(*Running, RightSlot, FGuid::NewGuid()),
		TEXT("Unowned piece cannot modify or save the loadout"));
	// The piece just accepted for slot 19 is offered to slot 20, so only the slot differs. The
	// validity test keeps a missing piece, whose empty id would be refused as well, from passing
	// as a slot refusal.
	Mode.RecordCase(TEXT("arsenal_reject_wrong_slot"),
		Choice.IsValid() && RefusesWithoutSaving(*Running, LeftSlot, Choice),
		Choice.IsValid() ? TEXT("Left weapon cannot be assigned to the right behavior slot")
						 : TEXT("Missing record: no owned piece of design 25"));
	// Checked after the accepted choice and both refusals, so it covers all three.
	Mode.RecordCase(TEXT("arsenal_choice_preserves_inventory"),
		Profile.Pieces.Num() == PieceCount && Profile.Resources == Resources,
		TEXT("Selection does not craft, consume or recycle"));

	const FUnitRow Movement[] = {{1, 1.0f, true, TEXT("1.00 H/s"), false}, {2, 1.0f, true, TEXT("H/s2"), false}};
	const FUnitRow Cooling[] = {{10, 20.0f, false, TEXT("UC/s"), false}, {11, 100.0f, false, TEXT("UC"), false}};
	// These two stats are rates shown as durations, the reciprocal of the value: 0.5 per second
	// reads 2.000 s and 4 per second reads 0.250 s.
	const FUnitRow Time[] = {{6, 0.5f, false, TEXT("2.000 s"), true}, {13, 4.0f, false, TEXT("0.250 s"), true}};
	Mode.RecordCase(TEXT("arsenal_units_movement"), UnitRowsHold(Movement, 2, HeightUnit),
		TEXT("World centimeters presented as robot-height units"));
	Mode.RecordCase(TEXT("arsenal_units_cooling"), UnitRowsHold(Cooling, 2, HeightUnit),
		TEXT("Heat and cooling use consistent explicit units"));
	Mode.RecordCase(TEXT("arsenal_units_time"), UnitRowsHold(Time, 2, HeightUnit),
		TEXT("Rate stats expose the actual duration the player experiences"));

	// The seed has to be set before StartExpedition so that the run is built from it.
	Mode.ContractSeed = FixtureSeed;
	const bool bStarted = Mode.StartExpedition(false, -1);
	// BeforePiece sat in this very slot at the start, so neither ownership nor a wrong slot
	// explains the refusal; the running expedition does. If the slots were missing its id is
	// invalid and the case fails.
	Mode.RecordCase(TEXT("arsenal_frozen_during_run"),
		bStarted && BeforePiece.IsValid() && RefusesWithoutSaving(*Running, RightSlot, BeforePiece),
		bStarted ? TEXT("Read-only expedition cannot change its preconfigured arsenal")
				 : TEXT("The expedition of seed 73129 did not start"));

	// A full copy, assigned back at the end of the group so that the test key does not outlive it.
	const FKVPreferences Saved = Running->Preferences;
	// Keys is indexed in the order of the bindable actions. An unknown action gives -1, which
	// fails the index test and leaves the bindings as they are.
	const int32 ReviveIndex = GetBindableActions().Find(FName(ReviveAction));
	if (Running->Preferences.Keys.IsValidIndex(ReviveIndex))
	{
		Running->Preferences.Keys[ReviveIndex] = FKey(ReviveKey);
	}
	// The key is changed before this hit, because the status text read below has to name the new
	// key. The damage is a hundred times the 100 health the fixture gives the mech.
	Mode.Robot->ReceiveDamage(LethalDamage, 0, FVector(0.0));
	const FString Label = Running->GetKeyLabel(FName(ReviveAction));
	// Looking for the literal key as well as the label shows that the text follows the changed
	// binding; the label alone would also match an unchanged one.
	Mode.RecordCase(TEXT("arsenal_downed_hint_uses_binding"),
		Mode.Robot->State.Downed && Mode.StatusText.Contains(Label) && Mode.StatusText.Contains(ReviveKey),
		TEXT("Downed notification uses current binding, not hard-coded R"));
	Running->Preferences = Saved;
}
} // namespace KVRepairTest
