/*
 * Builds the equipment page of the menu and handles the clicks made on it. BuildEquipo reads the
 * profile, the stats already computed in the page context and the selection held by the game
 * instance, then adds rows to the context's body: the summary, the slot groups, and two columns
 * with the slot list and the chosen slot's details. Buttons carry plain values, such as a slot
 * number or a copy's id, to the controller handlers at the end. A handler changes the game
 * instance or the profile, re-applies the build to the pawn where the change calls for it, and
 * ends with RebuildMenu. Selection and expansion state stay in the game instance, so the next
 * build of the page finds them there.
 */
#include "Korvanthel/UI/KVMenuPages.h"

#include "Core/Name.h"
#include "CoreUObject/WeakObjectPtr.h"
#include "Engine/World.h"
#include "Slate/Button.h"
#include "Slate/HorizontalBox.h"
#include "Slate/VerticalBox.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVMechStats.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/UI/KVMenuHandlers.h"
#include "Korvanthel/UI/KVEquipoText.h"
#include "Korvanthel/UI/KVUI.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
using namespace KVUI;

constexpr FLinearColor RowSelected(0.18f, 0.36f, 0.37f, 1.0f);
constexpr FLinearColor RowIdle(0.05f, 0.11f, 0.14f, 1.0f);
constexpr int32 OldModLimit = 10; // MaxModsPerPiece below revision 3
// Spacing of the keys in ExpandedDesigns. Keys of different slots stay distinct only while design
// indexes are below this value.
constexpr int32 ExpansionKeyPerSlot = 100;
constexpr float GroupGap = 6.0f;
constexpr float SlotRowGap = 2.0f;
constexpr float EquipRowGap = 2.0f;
constexpr float CompareGap = 2.0f;
constexpr float KitGap = 4.0f;
constexpr float ModRowGap = 6.0f;
constexpr float ModRemoveGap = 6.0f;
constexpr float UseRowGap = 4.0f;
constexpr float UseButtonGap = 5.0f;
constexpr float ElementGap = 6.0f;
constexpr float LeftColumnShare = 0.47f;
constexpr float RightColumnShare = 0.53f;
constexpr float RightColumnMargin = 18.0f;
constexpr float MetresPerCm = 0.01f;
// Each entry becomes one "Usar" button per mod kind and is passed on as the wanted total, so 0
// asks for an empty set of that kind.
constexpr int32 UseCounts[] = {0, 1, 3};

// A button of the group bar and the body slots it lists. First and Last are both inclusive: 8 to
// 10 gives three rows.
struct FSlotGroup
{
	const TCHAR* Label;
	int32 First;
	int32 Last;
};
// GameInstance.SlotGroup is an index into this table, so its order matters to the stored
// selection. The ranges follow on without gaps from 0 to 24; a new body slot must be added to one
// of them or it gets no row.
const FSlotGroup SlotGroups[] = {
	{TEXT("LOCOMOCION"), 0, 7},
	{TEXT("NUCLEO"), 8, 10},
	{TEXT("ARTICULACIONES"), 11, 18},
	{TEXT("MANOS"), 19, 20},
	{TEXT("CABEZA / DORSAL"), 21, 24},
};
constexpr int32 SlotGroupCount = static_cast<int32>(sizeof(SlotGroups) / sizeof(SlotGroups[0]));

// Slots of a left and a right side: the mirror button's slots.
bool HasOppositeSide(int32 Slot)
{
	// Both tests are inclusive ranges, so they depend on the order of EKVBodySlot: a slot inserted
	// between these names would gain a mirror button as well.
	return (Slot >= EKVBodySlot::SoleLeft && Slot <= EKVBodySlot::ThighRight)
		|| (Slot >= EKVBodySlot::ShoulderLeft && Slot <= EKVBodySlot::HandRight);
}

// Gives the divisor that turns lengths and speeds into mech heights. A height of zero or less
// becomes 1, which shows the raw value instead of dividing by zero.
float SafeHeight(const FKVMechStats& Stats)
{
	return Stats.HeightUnit > 0.0f ? Stats.HeightUnit : 1.0f;
}

// Turns a rate per second into a duration: 0.5 gives 2 s. A rate of exactly zero gives 0 rather
// than infinity, so the text stays printable.
double Inverse(float Rate)
{
	return Rate != 0.0f ? 1.0 / static_cast<double>(Rate) : 0.0;
}

void AddRowTo(const TSharedRef<SVerticalBox>& Box, const TSharedRef<SWidget>& Widget, const FMargin& Padding)
{
	Box->AddSlot().AutoHeight().Padding(Padding)[Widget];
}

// What the right column of one rebuild reads.
struct FEquipoView
{
	// The first three members are references, so a view must not outlive the BuildEquipo call that
	// made it. Button callbacks therefore capture copied values, not the view.
	const FKVMenuPageContext& Context;
	UKVProfile& Profile;
	const FKVLoadout& Loadout;
	bool bReadOnly = false;
	int32 MaxMods = 0;
	bool bTechnical = false;
	int32 Slot = 0;
	// Piece id stored in the slot's record. AddEquipRow compares ids and not designs, so one copy
	// is marked as equipped while its duplicates are not.
	FGuid EquippedId;
	TSharedRef<SVerticalBox> Column;
};

// One row for an owned copy: a button in a run that can change, a text row when read-only.
void AddEquipRow(const FEquipoView& View, const FKVPiece& Piece)
{
	const bool bEquipped = Piece.Id == View.EquippedId;
	const FString Label = FString(bEquipped ? TEXT("[E] EQUIPADA: ") : TEXT("EQUIPAR: ")) + DesignName(Piece.Design)
		+ TEXT(" / ") + FormatCopyLabel(Piece, View.Profile.Pieces);
	// During a run the row is plain text without a callback, so there is nothing to click that
	// would change the frozen build.
	if (View.bReadOnly)
	{
		AddTextRow(View.Column, Label, 12, bEquipped ? Palette::Heading : Palette::Muted);
		return;
	}
	// Copied into locals so that the callback holds its own slot and id. The view and the piece
	// reference belong to this build of the page and may be gone when the click arrives.
	const int32 Slot = View.Slot;
	const FGuid Copy = Piece.Id;
	AddRowTo(View.Column,
		MakeButton(Label,
			OnController(View.Context.Controller,
				[Slot, Copy](AKVController& Live) { Live.OnEquipPieceClicked(Slot, Copy); }),
			bEquipped ? RowSelected : RowIdle),
		FMargin(0.0f, EquipRowGap, 0.0f, 0.0f));
}

// Adds the rows above the two columns: the notice for the current mode, the main stats, the
// optional technical block and the reason why a build cannot deploy. It shows the stats it is
// given and computes none itself.
void AddStatsSummary(const FKVMenuPageContext& Context, const FKVMechStats& S, bool bReadOnly, int32 MaxMods)
{
	const TSharedRef<SVerticalBox>& Body = Context.Body;
	UKVGameInstance& GameInstance = Context.GameInstance;
	// Speeds and distances below are divided by this to read in mech heights: a speed of 900 with
	// a height of 200 shows as 4.50 H/s.
	const float H = SafeHeight(S);
	if (bReadOnly)
	{
		AddTextRow(Body, TEXT("SOLO CONSULTA: configuracion congelada durante una expedicion."), 14, Palette::Amber);
		// An older run is recognised by its mod limit, not by its revision number. Giving a newer
		// revision a limit of ten would make this notice appear there too.
		if (MaxMods == OldModLimit)
		{
			AddTextRow(Body,
				TEXT("Expedicion anterior: conserva diez espacios y reglas previas hasta terminar; despues libera "
					 "sobrantes sin destruirlos."),
				12, Palette::Amber);
		}
	}
	else
	{
		AddTextRow(Body,
			TEXT(
				"Una configuracion por mecha. 25 piezas, hasta 5 mods por pieza. Duplicados requieren copias fisicas."),
			14, Palette::Heading);
	}
	AddTextRow(Body,
		FString::Printf(TEXT("Salud %.0f | dano por descarga %.1f | carrera %.2f H/s | capacidad termica %.0f"),
			static_cast<double>(S.Stats[EKVMechStat::Health]), static_cast<double>(S.Stats[EKVMechStat::Damage]),
			static_cast<double>(S.Stats[EKVMechStat::Speed] / H),
			static_cast<double>(S.Stats[EKVMechStat::HeatCapacity])),
		13, Palette::Heading);
	AddTextRow(Body, GetWeaponText(S.Geometry, S.Behavior), 13, Palette::Amber);
	// Prints the raw HeightUnit and not H, so a missing height shows as 0.00 m instead of the
	// substitute 1. A height of 180 reads as 1.80 m.
	AddTextRow(Body,
		FString::Printf(TEXT(
							"H = altura del mecha (%.2f m). PV = vida; UC = calor. Un intervalo menor tarda menos. Los "
							"espacios vacios son validos."),
			static_cast<double>(S.HeightUnit * MetresPerCm)),
		12, Palette::Muted);
	AddButtonRow(Body,
		GameInstance.bShowTechnicalDetails ? TEXT("OCULTAR DETALLES TECNICOS") : TEXT("VER DETALLES TECNICOS"),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnTechnicalDetailsClicked(); }), 0.0f);
	if (GameInstance.bShowTechnicalDetails)
	{
		// Dash recovery is stored as a rate but read as a waiting time, hence Inverse: a rate of
		// 0.25 shows as 4.00 s. Dash distance and jump are in heights like the speed.
		AddTextRow(Body,
			FString::Printf(TEXT("Salud %.1f  |  correr %.2f H/s  |  salto %.2f H  |  dash %.2f H / %.2f s  |  "
								 "dano/disparo %.2f  |  enfriamiento %.1f/s  |  calor max %.1f"),
				static_cast<double>(S.Stats[EKVMechStat::Health]), static_cast<double>(S.Stats[EKVMechStat::Speed] / H),
				static_cast<double>(S.Stats[EKVMechStat::Jump] / H),
				static_cast<double>(S.Stats[EKVMechStat::DashDistance] / H),
				Inverse(S.Stats[EKVMechStat::DashRecoveryRate]), static_cast<double>(S.Stats[EKVMechStat::Damage]),
				static_cast<double>(S.Stats[EKVMechStat::Dissipation]),
				static_cast<double>(S.Stats[EKVMechStat::HeatCapacity])),
			13, Palette::Heading);
		// Lock-on time is the inverse of AcquisitionRate, so a higher rate prints fewer seconds.
		// The other four values are divided by the height.
		AddTextRow(Body,
			FString::Printf(
				TEXT("Proyectil %.2f H/s  |  aceleracion %.2f H/s2  |  frenado %.2f H/s2  |  fijacion %.1f H "
					 "en %.3f s"),
				static_cast<double>(S.Stats[EKVMechStat::ProjectileSpeed] / H),
				static_cast<double>(S.Stats[EKVMechStat::Acceleration] / H),
				static_cast<double>(S.Stats[EKVMechStat::Braking] / H),
				static_cast<double>(S.Stats[EKVMechStat::LockRange] / H),
				Inverse(S.Stats[EKVMechStat::AcquisitionRate])),
			12, Palette::Muted);
		AddTextRow(Body, GetWeaponText(S.Geometry, S.Behavior), 13, Palette::Amber);
		AddTextRow(Body,
			FString::Printf(TEXT("DESCARGA COMPLETA: %.1f calor / %.2f s entre disparos / alcance %.1f H. El dano de "
								 "Abanico se reparte, no es por perdigon."),
				static_cast<double>(WeaponHeat(S.Geometry, S.Behavior, S.Revision)),
				static_cast<double>(WeaponInterval(S.Geometry, S.Revision)),
				static_cast<double>(WeaponRange(S.Geometry, S.Revision))),
			12, Palette::Muted);
		// Each tier of either hand counts for five percent: T1 with T0 gives (1 + 0) * 5 = 5, and
		// T1 with T1 gives 10. The key labels are looked up by action name, so they follow the
		// game instance's bindings.
		AddTextRow(Body,
			FString::Printf(TEXT("Manos T%d / T%d: potencia ofensiva de pareja +%.0f%%. Defensa [%s] y utilidad [%s], "
								 "sin energia adicional."),
				S.GeometryTier, S.BehaviorTier, static_cast<double>((S.GeometryTier + S.BehaviorTier) * 5),
				*GameInstance.GetKeyLabel(FName(TEXT("Defense"))), *GameInstance.GetKeyLabel(FName(TEXT("Utility")))),
			12, Palette::Muted);
	}
	if (!bReadOnly)
	{
		AddButtonRow(Body, TEXT("CONFIGURACION SIN MODS / conserva piezas y devuelve todas las copias"),
			OnController(Context.Controller, [](AKVController& Live) { Live.OnClearModsClicked(); }), 0.0f);
	}
	// Stands outside the read-only test, so an invalid build states its reason in both modes.
	if (!S.Valid)
	{
		AddTextRow(Body, FString(TEXT("NO SE PUEDE SALIR: ")) + S.Message, 14, Palette::Amber);
	}
}

// Shows what the mech would become with another copy in this slot. The copy is the selected one if
// it fits the slot, else the representative of the first group with a different design; with
// neither, no comparison rows are added.
void AddComparison(const FEquipoView& View, const TArray<FKVCopyGroup>& Groups, int32 SlotDesign)
{
	const FKVMenuPageContext& Context = View.Context;
	const FKVMechStats& S = Context.Stats;
	const UKVGameInstance& GameInstance = Context.GameInstance;
	// SelectedCopy is kept when the player moves to another slot, so the id may belong to a piece
	// for a different place. Checking the slot as well keeps that piece out of this comparison.
	const FKVPiece* Compared = View.Profile.Pieces.FindByPredicate([&View, &GameInstance](const FKVPiece& Piece)
		{ return IsSelectedCopyForSlot(Piece, View.Slot, GameInstance.SelectedCopy); });
	if (Compared == nullptr)
	{
		// Without a usable selection, a group of the equipped design is skipped, because a
		// duplicate of the same design would be a poor default to compare with.
		const FKVCopyGroup* Other =
			Groups.FindByPredicate([SlotDesign](const FKVCopyGroup& Group) { return Group.Design != SlotDesign; });
		if (Other != nullptr)
		{
			const FGuid Representative = Other->Representative;
			Compared = View.Profile.Pieces.FindByPredicate(
				[&Representative](const FKVPiece& Piece) { return Piece.Id == Representative; });
		}
	}
	if (Compared == nullptr)
	{
		return;
	}
	AddTextRow(View.Column,
		FString(TEXT("COMPARACION SELECCIONADA: ")) + DesignName(Compared->Design) + TEXT(" / ")
			+ FormatCopyLabel(*Compared, View.Profile.Pieces),
		14, Palette::Heading);
	// The swap is made on a local copy of the loadout, so looking at a comparison changes nothing
	// in the profile. The slot's mods are left in place, and the result shows the piece change
	// with the mods still mounted.
	FKVLoadout Candidate = View.Loadout;
	// Part and PieceId are set together, since one names the design and the other the physical
	// copy; changing only one would describe a slot that does not match its piece.
	Candidate.Slots[View.Slot].Part = Compared->Design;
	Candidate.Slots[View.Slot].PieceId = Compared->Id;
	const FKVMechStats T = ComputeMechStats(Candidate, View.Profile.Mods);
	AddTextRow(View.Column, FormatBuildComparison(S, T), 12, Palette::Text);
	AddTextRow(View.Column, GetStatPurposeText(T, View.Slot), 12, Palette::Amber);
	if (View.bTechnical)
	{
		AddTextRow(View.Column, BuildStatChangeSummary(S, T), 12, Palette::Muted);
		AddTextRow(View.Column, FString(TEXT("ID tecnico: ")) + Compared->Id.ToString(), 11, Palette::Muted);
		// The weapon is described by a geometry and a behavior taken from the whole build, so the
		// heat, interval and range rows appear for both hand slots and compare the full pair.
		if (View.Slot == EKVBodySlot::HandLeft || View.Slot == EKVBodySlot::HandRight)
		{
			AddTextRow(View.Column, GetWeaponText(T.Geometry, T.Behavior), 12, Palette::Amber);
			AddTextRow(View.Column,
				FString::Printf(TEXT("Calor %.1f -> %.1f UC | intervalo %.2f -> %.2f s | alcance %.1f -> %.1f H"),
					static_cast<double>(WeaponHeat(S.Geometry, S.Behavior, S.Revision)),
					static_cast<double>(WeaponHeat(T.Geometry, T.Behavior, T.Revision)),
					static_cast<double>(WeaponInterval(S.Geometry, S.Revision)),
					static_cast<double>(WeaponInterval(T.Geometry, T.Revision)),
					static_cast<double>(WeaponRange(S.Geometry, S.Revision)),
					static_cast<double>(WeaponRange(T.Geometry, T.Revision))),
				12, Palette::Muted);
		}
	}
	// T.Valid belongs to the simulated build, not to the present one; the summary at the top
	// reports the present one.
	if (!T.Valid)
	{
		AddTextRow(View.Column, FString(TEXT("Impediria desplegar: ")) + T.Message, 12, Palette::Amber);
	}
}

// Lists the owned copies for the slot, one block per design. The representative copy has its own
// equip and compare buttons, and the remaining copies appear only when the block is expanded.
void AddCopyGroups(const FEquipoView& View, const TArray<FKVCopyGroup>& Groups)
{
	AKVController& Controller = View.Context.Controller;
	const UKVGameInstance& GameInstance = View.Context.GameInstance;
	for (const FKVCopyGroup& Group : Groups)
	{
		// The result can be dereferenced without a test because GroupCopiesByDesign takes the
		// representative from the group's own copies, and a group is created together with its
		// first copy.
		const FKVPiece* Representative =
			Group.Copies.FindByPredicate([&Group](const FKVPiece& Piece) { return Piece.Id == Group.Representative; });
		AddEquipRow(View, *Representative);
		const FGuid Copy = Representative->Id;
		// Present in read-only mode too, since comparing only stores a selection and leaves the
		// build alone.
		AddRowTo(View.Column,
			MakeButton(FString(TEXT("COMPARAR ")) + DesignName(Group.Design),
				OnController(Controller, [Copy](AKVController& Live) { Live.OnCompareCopyClicked(Copy); }),
				GameInstance.SelectedCopy == Copy ? RowSelected : RowIdle),
			FMargin(0.0f, CompareGap));
		if (Group.Copies.Num() <= 1)
		{
			continue;
		}
		// Packs slot and design into one number: slot 8 with design 12 gives 812.
		// OnToggleCopiesClicked adds or removes this same number, so both ends depend on the
		// formula staying as it is here.
		const int32 Key = View.Slot * ExpansionKeyPerSlot + Group.Design;
		const bool bExpanded = GameInstance.ExpandedDesigns.Contains(Key);
		AddRowTo(View.Column,
			MakeButton(FString::Printf(TEXT("%s %d COPIAS INDIVIDUALES"), bExpanded ? TEXT("OCULTAR") : TEXT("MOSTRAR"),
						   Group.Copies.Num()),
				OnController(Controller, [Key](AKVController& Live) { Live.OnToggleCopiesClicked(Key); }),
				Palette::Button),
			FMargin());
		if (bExpanded)
		{
			for (const FKVPiece& Other : Group.Copies)
			{
				// The representative already has its row at the top of the block, so it is left
				// out here and no copy is listed twice.
				if (Other.Id != Representative->Id)
				{
					AddEquipRow(View, Other);
				}
			}
		}
	}
}

// Adds one block for each mod kind that the slot accepts: counts, a simulation of one more copy,
// and the buttons. The mirror button and the note for slots without mods follow after the loop.
void AddModRows(const FEquipoView& View)
{
	const FKVMenuPageContext& Context = View.Context;
	AKVController& Controller = Context.Controller;
	const UKVGameInstance& GameInstance = Context.GameInstance;
	const FKVMechStats& S = Context.Stats;
	const FKVSlot& SlotRecord = View.Loadout.Slots[View.Slot];
	const TArray<FKVModDesign>& Mods = GetModDesigns();
	const int32 Slot = View.Slot;
	bool bAnyAllowed = false;
	// Kind is the position in the design table and is also the number stored in FKVModCopy::Kind,
	// so reordering the table would change the meaning of owned copies.
	for (int32 Kind = 0; Kind < Mods.Num(); ++Kind)
	{
		if (!Mods[Kind].AllowedSlots.Contains(Slot))
		{
			continue;
		}
		bAnyAllowed = true;
		int32 Mounted = 0;
		for (const FGuid& ModId : SlotRecord.Mods)
		{
			// The slot stores only ids, so the kind has to be looked up among the owned copies. An
			// id that no owned copy has adds nothing to the count.
			Mounted += View.Profile.Mods.ContainsByPredicate(
						   [&ModId, Kind](const FKVModCopy& Copy) { return Copy.Id == ModId && Copy.Kind == Kind; })
				? 1
				: 0;
		}
		const int32 Free = GameInstance.CountFreeModCopies(Kind, true);
		AddTextRow(View.Column,
			FString::Printf(TEXT("%s  |  %d equipado(s), %d libre(s)"), *Mods[Kind].Name, Mounted, Free), 14,
			Palette::Heading);
		if (View.bTechnical)
		{
			AddTextRow(View.Column, ModContributionText(Kind, View.Loadout.BalanceRevision), 12, Palette::Muted);
		}
		if (View.Loadout.BalanceRevision < 2)
		{
			AddTextRow(View.Column,
				TEXT("Expedicion antigua: conserva sus coeficientes y tope local 30% hasta resolverla."), 12,
				Palette::Amber);
		}
		// A full piece gets no simulation: with a limit of 5 and 5 mods of whatever kind mounted,
		// the preview rows are left out but the buttons remain.
		if (SlotRecord.Mods.Num() < View.MaxMods)
		{
			// One more copy on a copy of the build: nothing here reaches the profile.
			FKVLoadout Simulated = View.Loadout;
			TArray<FKVModCopy> SimulatedMods = View.Profile.Mods;
			FKVModCopy Extra;
			// The loadout refers to a mod by id and the kind is kept in the copy, so the invented
			// copy must enter both lists under the same id. A fresh id keeps it from being taken
			// for an owned copy.
			Extra.Id = FGuid::NewGuid();
			Extra.Kind = Kind;
			SimulatedMods.Add(Extra);
			Simulated.Slots[Slot].Mods.Add(Extra.Id);
			const FKVMechStats U = ComputeMechStats(Simulated, SimulatedMods);
			AddTextRow(View.Column, TEXT("SIGUIENTE COPIA: resultado global simulado, no equipa"), 12,
				Palette::Heading);
			AddTextRow(View.Column, FormatBuildComparison(S, U), 12, Palette::Text);
			if (View.bTechnical)
			{
				AddTextRow(View.Column, BuildStatChangeSummary(S, U), 12, Palette::Muted);
			}
			if (!ModImproves(S, U, Kind))
			{
				AddTextRow(View.Column,
					TEXT("TOPE: otra copia no mejora nada; aun puede aumentar el sacrificio. No necesitas llenar los "
						 "espacios."),
					12, Palette::Amber);
			}
			// An invalid result is only announced here; the buttons below are added either way.
			if (!U.Valid)
			{
				AddTextRow(View.Column, FString(TEXT("Esta copia impediria desplegar: ")) + U.Message, 12,
					Palette::Amber);
			}
		}
		const TSharedRef<SHorizontalBox> Buttons = SNew(SHorizontalBox);
		Buttons->AddSlot().AutoWidth()[MakeButton(FString(TEXT("+ Equipar copia")),
			OnController(Controller, [Slot, Kind](AKVController& Live) { Live.OnAddModCopyClicked(Slot, Kind); }),
			Palette::Button)];
		Buttons->AddSlot().AutoWidth().Padding(ModRemoveGap, 0.0f)[MakeButton(FString(TEXT("- Quitar")),
			OnController(Controller, [Slot, Kind](AKVController& Live) { Live.OnRemoveModCopyClicked(Slot, Kind); }),
			Palette::Button)];
		// Recycling is about the kind alone, so no slot is passed, unlike the two buttons before
		// it.
		Buttons->AddSlot().AutoWidth()[MakeButton(FString(TEXT("Reciclar libre")),
			OnController(Controller, [Kind](AKVController& Live) { Live.OnRecycleModClicked(Kind); }),
			Palette::Button)];
		AddRowTo(View.Column, Buttons, FMargin(0.0f, ModRowGap));
		const TSharedRef<SHorizontalBox> Uses = SNew(SHorizontalBox);
		int32 UseIndex = 0;
		for (const int32 Count : UseCounts)
		{
			Uses->AddSlot().AutoWidth().Padding(
				GapBeforeHorizontal(UseIndex++, UseButtonGap))[MakeButton(FString::Printf(TEXT("Usar %d"), Count),
				OnController(Controller,
					[Slot, Kind, Count](AKVController& Live) { Live.OnUseModCopiesClicked(Slot, Kind, Count); }),
				Palette::Button)];
		}
		AddRowTo(View.Column, Uses, FMargin(0.0f, UseRowGap));
	}
	// Depends on the slot alone, so the button appears even when no mod is mounted.
	if (HasOppositeSide(Slot))
	{
		AddRowTo(View.Column,
			MakeButton(FString(TEXT("COPIAR MODS AL OTRO LADO / requiere copias libres")),
				OnController(Controller, [Slot](AKVController& Live) { Live.OnMirrorModsClicked(Slot); }),
				Palette::Button),
			FMargin());
	}
	if (!bAnyAllowed)
	{
		AddTextRow(View.Column,
			TEXT("Sin mods iniciales para esta posicion. Se conserva la ranura; no fingimos contenido que aun no "
				 "existe."),
			13, Palette::Muted);
	}
}

// Fills the right column from top to bottom: the slot and its design, the comparison, the copies,
// notes on the design, the upgrade kit, the slot's ability, the mods and the element. Slots is
// indexed directly, so the caller must have checked the slot first.
void AddRightColumn(const FEquipoView& View)
{
	const FKVMenuPageContext& Context = View.Context;
	AKVController& Controller = Context.Controller;
	const UKVGameInstance& GameInstance = Context.GameInstance;
	const int32 Slot = View.Slot;
	const FKVSlot& SlotRecord = View.Loadout.Slots[Slot];
	const int32 SlotDesign = SlotRecord.Part;
	AddTextRow(View.Column, CatalogueName(GetSlotNames(), Slot), 18, Palette::Amber);
	AddTextRow(View.Column, DesignName(SlotDesign), 15, Palette::Text);
	AddTextRow(View.Column,
		TEXT("La comparacion muestra el cambio real del mecha. Los detalles locales estan en la vista tecnica."), 12,
		Palette::Muted);
	// Built once and given to both calls below, so the default comparison and the list agree on
	// each design's representative.
	const TArray<FKVCopyGroup> Groups =
		GroupCopiesByDesign(View.Profile.Pieces, Slot, SlotRecord.PieceId, GameInstance.SelectedCopy);
	AddComparison(View, Groups, SlotDesign);
	AddCopyGroups(View, Groups);

	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	// A slot whose design is not in the table counts as variant 0, which has no note.
	const int32 Variant = Designs.IsValidIndex(SlotDesign) ? Designs[SlotDesign].Variant : 0;
	if (Variant == 1)
	{
		AddTextRow(View.Column,
			TEXT("AGIL: con ambos pies, dash +20% / salto -20%. Un solo lado aporta su parte, sin bono de set."), 12,
			Palette::Amber);
	}
	else if (Variant == 2)
	{
		AddTextRow(View.Column,
			TEXT("SALTO: con ambos pies, salto +40% / dash -10%. No requiere cambiar los dos lados juntos."), 12,
			Palette::Amber);
	}
	// The design is checked before FindUpgradeOf is called, and -1 stands for no upgrade. The
	// second index test then hides the cost and the kit button.
	const int32 Upgrade = Designs.IsValidIndex(SlotDesign) ? FindUpgradeOf(SlotDesign) : -1;
	if (Designs.IsValidIndex(Upgrade))
	{
		AddTextRow(View.Column, TEXT("FABRICACION / kit de 20 min; conserva esta copia y sus mods."), 12,
			Palette::Heading);
		AddTextRow(View.Column, FormatMaterialList(GetUpgradeCost(Upgrade)), 12, Palette::Muted);
		AddRowTo(View.Column,
			MakeButton(FString(TEXT("FABRICAR KIT T1 PARA ESTA ARMA")),
				OnController(Controller, [Slot](AKVController& Live) { Live.OnUpgradeKitClicked(Slot); }),
				Palette::Button),
			FMargin(0.0f, KitGap, 0.0f, 0.0f));
	}
	if (Slot == EKVBodySlot::Torso)
	{
		AddTextRow(View.Column,
			FString(TEXT("[")) + GameInstance.GetKeyLabel(FName(TEXT("Defense")))
				+ TEXT("] Guardia frontal: -40% a impactos directos frontales, 3 s / recarga 20 s. No cura ni bloquea "
					   "zonas."),
			12, Palette::Heading);
	}
	else if (Slot == EKVBodySlot::Head)
	{
		AddTextRow(View.Column,
			FString(TEXT("[")) + GameInstance.GetKeyLabel(FName(TEXT("Utility")))
				+ TEXT("] Pulso: amenazas activas a 5 H, incluso tras cobertura, 4 s / recarga 20 s. No revela senales "
					   "de objetivo."),
			12, Palette::Heading);
	}
	AddModRows(View);
	if (View.bTechnical)
	{
		// Greater than 1 is the same boundary as the "below 2" test in AddModRows, so the caps
		// named here and the notice there change at the same revision.
		AddTextRow(View.Column,
			View.Loadout.BalanceRevision > 1
				? FString(TEXT("Topes: +60% local / +30% global; situacionales 50% compartido.\nLos sacrificios no se "
							   "recortan. No necesitas llenar los espacios."))
				: FString(
					TEXT("Reglas antiguas: +30% local y global; situacionales 50%.\nLos sacrificios siguen sumando.")),
			12, Palette::Muted);
	}
	AddTextRow(View.Column, TEXT("Agua elemental no equivale a proteccion contra frio ambiental."), 12, Palette::Muted);
	AddRowTo(View.Column,
		MakeButton(FString(TEXT("Elemento: ")) + CatalogueName(GetElementNames(), View.Loadout.Element),
			OnController(Controller, [](AKVController& Live) { Live.OnElementClicked(); }), Palette::Button),
		FMargin(0.0f, ElementGap, 0.0f, 0.0f));
}
} // namespace

// Entry point of the page. It adds the summary, the group bar and both columns to the context's
// body, and stops early when the profile or the slot table cannot support the next part.
void KVMenuPages::BuildEquipo(const FKVMenuPageContext& Context)
{
	if (Context.Profile == nullptr)
	{
		return;
	}
	UKVProfile& Profile = *Context.Profile;
	UKVGameInstance& GameInstance = Context.GameInstance;
	AKVController& Controller = Context.Controller;
	const FKVLoadout& Loadout = Profile.Loadout;
	const bool bReadOnly = Context.bRunActive;
	// Taken from the loadout instead of a constant, because a run begun under older rules keeps
	// its own limit. The summary, the slot labels and the simulation all use this one value.
	const int32 MaxMods = MaxModsPerPiece(Loadout);
	AddStatsSummary(Context, Context.Stats, bReadOnly, MaxMods);

	const TSharedRef<SHorizontalBox> Groups = SNew(SHorizontalBox);
	for (int32 Group = 0; Group < SlotGroupCount; ++Group)
	{
		Groups->AddSlot().AutoWidth().Padding(
			GapBeforeHorizontal(Group, GroupGap))[MakeButton(FString(SlotGroups[Group].Label),
			OnController(Controller, [Group](AKVController& Live) { Live.OnSlotGroupClicked(Group); }),
			Group == GameInstance.SlotGroup ? RowSelected : RowIdle)];
	}
	AddRowTo(Context.Body, Groups, FMargin(0.0f, TextRowPaddingY));

	const TSharedRef<SVerticalBox> Left = SNew(SVerticalBox);
	const TSharedRef<SVerticalBox> Right = SNew(SVerticalBox);
	const TSharedRef<SHorizontalBox> Columns = SNew(SHorizontalBox);
	Columns->AddSlot().FillWidth(LeftColumnShare)[Left];
	Columns->AddSlot().FillWidth(RightColumnShare).Padding(RightColumnMargin, 0.0f)[Right];
	// Left and Right are shared references, so rows added to them further down still show up
	// although the columns are already attached to the body.
	AddRowTo(Context.Body, Columns, FMargin());

	// A stored group outside the table leaves the left column empty rather than reading past its
	// end.
	if (GameInstance.SlotGroup >= 0 && GameInstance.SlotGroup < SlotGroupCount)
	{
		const FSlotGroup& Group = SlotGroups[GameInstance.SlotGroup];
		for (int32 Slot = Group.First; Slot <= Group.Last; ++Slot)
		{
			// A loadout with fewer slots than the table expects still gets all its rows; a missing
			// record shows the fallback name and zero mods.
			const FKVSlot* Record = Loadout.Slots.IsValidIndex(Slot) ? &Loadout.Slots[Slot] : nullptr;
			// Slots count from zero but are shown from one: slot 8 starts with "09", and two mods
			// under a limit of five end the label with [2/5].
			const FString Label = FString::Printf(TEXT("%02d  %s  |  %s  [%d/%d]"), Slot + 1,
				*CatalogueName(GetSlotNames(), Slot), *DesignName(Record != nullptr ? Record->Part : -1),
				Record != nullptr ? Record->Mods.Num() : 0, MaxMods);
			AddRowTo(Left,
				MakeButton(Label,
					OnController(Controller, [Slot](AKVController& Live) { Live.OnSlotRowClicked(Slot); }),
					Slot == GameInstance.SelectedSlot ? RowSelected : RowIdle),
				GapBeforeVertical(Slot - Group.First, SlotRowGap));
		}
	}

	const int32 Slot = GameInstance.SelectedSlot;
	// The right column and the simulations need the complete slot table, so a wrong count ends the
	// page here, after the summary and the slot list.
	if (!Loadout.Slots.IsValidIndex(Slot) || Loadout.Slots.Num() != EKVBodySlot::Num)
	{
		return;
	}
	const FEquipoView View{Context, Profile, Loadout, bReadOnly, MaxMods, GameInstance.bShowTechnicalDetails, Slot,
		Loadout.Slots[Slot].PieceId, Right};
	AddRightColumn(View);
}

// The handlers ------------------------------------------------------------------------------------------------------

namespace
{
// Cast yields null for a missing instance and for one of another class, which is why the handlers
// test the result before using it.
UKVGameInstance* FindInstance(const AKVController& Controller)
{
	return Cast<UKVGameInstance>(Controller.GetGameInstance());
}
} // namespace

// Brings the pawn in line with the profile after a change. It works only in the base; elsewhere,
// or without a game mode, profile or matching pawn, it does nothing.
void AKVController::ReapplyBuildInBase()
{
	const UWorld* World = GetWorld();
	// GetAuthGameMode returns null on a network client, so the function ends there without
	// touching the pawn.
	AKVGameMode* GameMode = World != nullptr ? Cast<AKVGameMode>(World->GetAuthGameMode()) : nullptr;
	const UKVGameInstance* GameInstance = FindInstance(*this);
	if (GameMode == nullptr || !GameMode->bInBase || GameInstance == nullptr || GameInstance->Profile == nullptr)
	{
		return;
	}
	if (AKVPawn* Mech = Cast<AKVPawn>(GetPawn()))
	{
		Mech->ApplyBuild(GameInstance->Profile->Loadout, GameInstance->Profile->Mods);
	}
}

void AKVController::OnTechnicalDetailsClicked()
{
	if (UKVGameInstance* GameInstance = FindInstance(*this))
	{
		GameInstance->bShowTechnicalDetails = !GameInstance->bShowTechnicalDetails;
	}
	RebuildMenu();
}

// The pawn is updated only if ClearAllMods reports success, while the menu is rebuilt in either
// case.
void AKVController::OnClearModsClicked()
{
	UKVGameInstance* GameInstance = FindInstance(*this);
	if (GameInstance != nullptr && GameInstance->ClearAllMods())
	{
		ReapplyBuildInBase();
	}
	RebuildMenu();
}

// Also moves the selection to the group's first slot, so the right column matches the new list:
// group 2 selects slot 11. An index outside the table leaves both values as they were.
void AKVController::OnSlotGroupClicked(int32 Group)
{
	UKVGameInstance* GameInstance = FindInstance(*this);
	if (GameInstance != nullptr && Group >= 0 && Group < SlotGroupCount)
	{
		GameInstance->SlotGroup = Group;
		GameInstance->SelectedSlot = SlotGroups[Group].First;
	}
	RebuildMenu();
}

// The slot is stored as it comes, because BuildEquipo checks the index before it builds the right
// column.
void AKVController::OnSlotRowClicked(int32 Slot)
{
	if (UKVGameInstance* GameInstance = FindInstance(*this))
	{
		GameInstance->SelectedSlot = Slot;
	}
	RebuildMenu();
}

// The copy becomes the selected one before the attempt to equip it, so it stays the copy under
// comparison even when EquipPiece refuses.
void AKVController::OnEquipPieceClicked(int32 Slot, const FGuid& Copy)
{
	UKVGameInstance* GameInstance = FindInstance(*this);
	if (GameInstance != nullptr)
	{
		GameInstance->SelectedCopy = Copy;
		if (GameInstance->EquipPiece(Slot, Copy))
		{
			ReapplyBuildInBase();
		}
	}
	RebuildMenu();
}

void AKVController::OnCompareCopyClicked(const FGuid& Copy)
{
	if (UKVGameInstance* GameInstance = FindInstance(*this))
	{
		GameInstance->SelectedCopy = Copy;
	}
	RebuildMenu();
}

// The key comes ready-made from AddCopyGroups. Its presence in ExpandedDesigns means that the
// block is open, so a click adds or removes it.
void AKVController::OnToggleCopiesClicked(int32 Key)
{
	if (UKVGameInstance* GameInstance = FindInstance(*this))
	{
		if (GameInstance->ExpandedDesigns.Contains(Key))
		{
			GameInstance->ExpandedDesigns.Remove(Key);
		}
		else
		{
			GameInstance->ExpandedDesigns.Add(Key);
		}
	}
	RebuildMenu();
}

// The piece id is read from the loadout at the time of the click, so the kit applies to whatever
// the slot holds then. The index is checked because it comes from an earlier build of the page.
void AKVController::OnUpgradeKitClicked(int32 Slot)
{
	UKVGameInstance* GameInstance = FindInstance(*this);
	if (GameInstance != nullptr && GameInstance->Profile != nullptr
		&& GameInstance->Profile->Loadout.Slots.IsValidIndex(Slot))
	{
		(void)GameInstance->StartUpgrade(GameInstance->Profile->Loadout.Slots[Slot].PieceId);
	}
	RebuildMenu();
}

// The result of AddModCopies is dropped, and the pawn is refreshed whenever the profile may be
// changed. If no copy was added, the unchanged build is applied again.
void AKVController::OnAddModCopyClicked(int32 Slot, int32 Kind)
{
	UKVGameInstance* GameInstance = FindInstance(*this);
	if (GameInstance != nullptr)
	{
		(void)GameInstance->AddModCopies(Slot, Kind, 1);
		if (GameInstance->CanModifyProfile())
		{
			ReapplyBuildInBase();
		}
	}
	RebuildMenu();
}

// Uses the same call as adding, with -1 as the change in the number of copies.
void AKVController::OnRemoveModCopyClicked(int32 Slot, int32 Kind)
{
	UKVGameInstance* GameInstance = FindInstance(*this);
	if (GameInstance != nullptr)
	{
		(void)GameInstance->AddModCopies(Slot, Kind, -1);
		if (GameInstance->CanModifyProfile())
		{
			ReapplyBuildInBase();
		}
	}
	RebuildMenu();
}

void AKVController::OnRecycleModClicked(int32 Kind)
{
	if (UKVGameInstance* GameInstance = FindInstance(*this))
	{
		(void)GameInstance->SacrificeMod(Kind);
	}
	RebuildMenu();
}

// Count is the total wanted in the slot and not a difference: "Usar 3" passes 3 whatever is
// mounted now.
void AKVController::OnUseModCopiesClicked(int32 Slot, int32 Kind, int32 Count)
{
	UKVGameInstance* GameInstance = FindInstance(*this);
	if (GameInstance != nullptr)
	{
		(void)GameInstance->SetModCopies(Slot, Kind, Count);
		if (GameInstance->CanModifyProfile())
		{
			ReapplyBuildInBase();
		}
	}
	RebuildMenu();
}

// Slot is the side to copy from; the opposite side is worked out by MirrorModsToOppositeSide.
void AKVController::OnMirrorModsClicked(int32 Slot)
{
	UKVGameInstance* GameInstance = FindInstance(*this);
	if (GameInstance != nullptr && GameInstance->MirrorModsToOppositeSide(Slot))
	{
		ReapplyBuildInBase();
	}
	RebuildMenu();
}

void AKVController::OnElementClicked()
{
	UKVGameInstance* GameInstance = FindInstance(*this);
	if (GameInstance != nullptr && GameInstance->CanModifyProfile())
	{
		FKVLoadout& Loadout = GameInstance->Profile->Loadout;
		// Kept for the rollback below, since the new element must be written to the profile before
		// SaveProfile runs.
		const int32 Previous = Loadout.Element;
		Loadout.Element = NextInCycle(Previous, EKVElement::Num);
		// A failed critical save blocks saving; the page must not show an element the disk does not hold.
		if (!GameInstance->SaveProfile(true))
		{
			Loadout.Element = Previous;
		}
	}
	RebuildMenu();
}
