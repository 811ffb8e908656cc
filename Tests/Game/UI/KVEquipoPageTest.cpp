// The EQUIPO page on the real engine: its rows at text scales 1.0 and 1.3, the read-only view of a run, the
// per-slot buttons, the handlers clicked through the tree, the element's put-back and a walk with scripted input.

#include "Core/Guid.h"
#include "Slate/HorizontalBox.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVMechStats.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Persistence/KVKeyBindings.h"
#include "Korvanthel/UI/KVUI.h"
#include "Game/Support/KVMenuTestSupport.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace KVMenuTest;

namespace
{
using namespace KVUI;

// These colours are spelled out here instead of taken from Palette, so a change to the page's row
// colours has to be repeated in these two constants.
constexpr FLinearColor RowSelected(0.18f, 0.36f, 0.37f, 1.0f);
constexpr FLinearColor RowIdle(0.05f, 0.11f, 0.14f, 1.0f);

// Fixture shared by the tests below. GoogleTest builds a new one for each test, so a game is
// started every time and edits to the profile or the menu members of one test do not reach the
// next through this object.
class FKVEquipoPageTest : public FKVMenuTest
{
protected:
	void SetUp() override
	{
		StartGame();
		// A fatal failure in SetUp makes GoogleTest skip the test body, which matters because the
		// bodies dereference Controller() without checking it.
		ASSERT_NE(Controller(), nullptr);
	}

	// Returns the live profile, looked up through Instance() on each call, so it stays right after
	// the table test restarts the game. Edits made through it are what the page shows at the next
	// build, so tests arrange the profile before opening the menu.
	UKVProfile& Profile() { return *Instance()->Profile; }

	// The two columns' boxes of the current tree.
	TSharedPtr<SWidget> Column(int32 Index) const
	{
		// The columns are recognised by shape, not by name: a horizontal box with exactly two
		// slots whose first child is a vertical box. The loop does not stop at a match, so the
		// last matching row wins, and the result stays null when there is none. Index must be 0
		// (slot rows) or 1 (details of the selected slot).
		TSharedPtr<SWidget> Found;
		const SBoxPanel* Body = static_cast<const SBoxPanel*>(BodyBox().Get());
		for (int32 Slot = 0; Slot < Body->NumSlots(); ++Slot)
		{
			const TSharedPtr<SWidget> Row = Body->GetSlotAt(Slot)->Widget.ToSharedPtr();
			const SBoxPanel* Panel =
				Row->GetTypeAsString() == TEXT("SHorizontalBox") ? static_cast<const SBoxPanel*>(Row.Get()) : nullptr;
			// The slot count is tested before slot 0 is read, so an empty row is not indexed. It
			// also rules out the row of five group buttons, which is a horizontal box too.
			if (Panel != nullptr && Panel->NumSlots() == 2
				&& Panel->GetSlotAt(0)->Widget->GetTypeAsString() == TEXT("SVerticalBox"))
			{
				Found = Panel->GetSlotAt(Index)->Widget.ToSharedPtr();
			}
		}
		return Found;
	}

	bool HasButton(const TCHAR* Label) const { return FindButtonByLabel(Root(), Label) != nullptr; }
};

TEST_F(FKVEquipoPageTest, DefaultPageShowsGroupThreeAndSlotNineteen)
{
	for (const float Scale : {1.0f, 1.3f})
	{
		SCOPED_TRACE(Scale);
		Instance()->Preferences.TextScale = Scale;
		Controller()->OpenMenu(TEXT("EQUIPO"));
		// Expected sizes go through the same scaling function at both scales, so the checks name
		// the base point size and hold whatever rounding that function does.
		const auto Size = [Scale](int32 Points) { return ScaleTextSizeBy(Points, Scale); };
		const std::vector<FMenuRow> Body = DumpRows(BodyBox());
		// Fatal, because the checks below index rows up to Body[7] directly.
		ASSERT_GE(Body.size(), 8u) << DescribeRows(Body);
		EXPECT_EQ(Body[1].Text,
			"Una configuracion por mecha. 25 piezas, hasta 5 mods por pieza. Duplicados requieren copias fisicas.");
		EXPECT_EQ(Body[1].Size, Size(14));
		EXPECT_TRUE(SameColour(Body[1].Colour, Palette::Heading));
		// rfind with position 0 can only match at the very start, so comparing its result with 0
		// is a "starts with" test. It is used where the rest of the line depends on computed
		// values.
		EXPECT_EQ(Body[2].Text.rfind("Salud ", 0), 0u);
		EXPECT_EQ(Body[2].Size, Size(13));
		// The weapon line is recomputed from the profile rather than written out, so tuning the
		// numbers of a piece does not break this check; only a page that formats other stats does.
		const FKVMechStats Stats = ComputeMechStats(Profile().Loadout, Profile().Mods);
		EXPECT_EQ(Body[3].Text, GetWeaponText(Stats.Geometry, Stats.Behavior).ToUtf8());
		EXPECT_TRUE(SameColour(Body[3].Colour, Palette::Amber));
		EXPECT_EQ(Body[4].Text.rfind("H = altura del mecha (", 0), 0u);
		EXPECT_EQ(Body[4].Size, Size(12));
		EXPECT_EQ(Body[5].Text, "VER DETALLES TECNICOS");
		EXPECT_EQ(Body[6].Text, "CONFIGURACION SIN MODS / conserva piezas y devuelve todas las copias");
		EXPECT_EQ(Body[7].Text, "LOCOMOCION | NUCLEO | ARTICULACIONES | MANOS | CABEZA / DORSAL");
		// DumpRows on the whole body joins the five group buttons into the single text checked
		// above. Dumping the widget of slot 7 on its own yields one row per button, so colour and
		// padding can be checked for each. This relies on the body having one slot per dumped row
		// up to that point.
		const std::vector<FMenuRow> Groups =
			DumpRows(static_cast<SBoxPanel*>(BodyBox().Get())->GetSlotAt(7)->Widget.ToSharedPtr());
		ASSERT_EQ(Groups.size(), 5u);
		for (size_t Index = 0; Index < Groups.size(); ++Index)
		{
			// Group 3, MANOS, is the one selected at the start, matching slot 19 in the column
			// below. The first button has no left padding; the others have 6.
			EXPECT_TRUE(SameColour(Groups[Index].Colour, Index == 3 ? RowSelected : RowIdle)) << Index;
			EXPECT_EQ(Groups[Index].Padding, FMargin(Index == 0 ? 0.0f : 6.0f, 0.0f, 0.0f, 0.0f));
		}
		const std::vector<FMenuRow> Left = DumpRows(Column(0));
		ASSERT_EQ(Left.size(), 2u);
		// Row labels count from one while slots count from zero: slot 19 is labelled 20 and slot
		// 20 is labelled 21. Searches such as "21  " elsewhere in these tests depend on this
		// offset.
		EXPECT_EQ(Left[0].Text.rfind("20  " + GetSlotNames()[19].ToUtf8() + "  |  ", 0), 0u) << Left[0].Text;
		EXPECT_TRUE(SameColour(Left[0].Colour, RowSelected));
		EXPECT_EQ(Left[1].Text.rfind("21  ", 0), 0u);
		EXPECT_TRUE(SameColour(Left[1].Colour, RowIdle));
		EXPECT_EQ(Left[1].Padding, FMargin(0.0f, 2.0f, 0.0f, 0.0f));
		const std::vector<FMenuRow> Right = DumpRows(Column(1));
		ASSERT_GE(Right.size(), 3u);
		EXPECT_EQ(Right[0].Text, GetSlotNames()[19].ToUtf8());
		EXPECT_EQ(Right[0].Size, Size(18));
		EXPECT_TRUE(SameColour(Right[0].Colour, Palette::Amber));
		EXPECT_EQ(Right[1].Text, GetPieceDesigns()[Profile().Loadout.Slots[19].Part].Name.ToUtf8());
		EXPECT_EQ(Right[1].Size, Size(15));
		EXPECT_EQ(Right.back().Text, "Elemento: " + GetElementNames()[Profile().Loadout.Element].ToUtf8());
		EXPECT_TRUE(HasButton(TEXT("COPIAR MODS AL OTRO LADO")));
		// Closed so that the next scale opens the page from scratch instead of over the one
		// already shown.
		Controller()->CloseMenu();
	}
}

TEST_F(FKVEquipoPageTest, ReadOnlyDuringARunKeepsModAndCompareButtons)
{
	// The run is marked active before the menu opens, because the read-only form is decided while
	// the page is being built.
	Profile().Run.Active = true;
	Profile().Run.Id = FGuid::NewGuid();
	Controller()->OpenMenu(TEXT("EQUIPO"));
	const std::vector<FMenuRow> Body = DumpRows(BodyBox());
	EXPECT_EQ(Body[1].Text, "SOLO CONSULTA: configuracion congelada durante una expedicion.");
	EXPECT_TRUE(SameColour(Body[1].Colour, Palette::Amber));
	EXPECT_FALSE(HasButton(TEXT("CONFIGURACION SIN MODS")));
	EXPECT_FALSE(HasButton(TEXT("EQUIPAR: ")));
	EXPECT_FALSE(HasButton(TEXT("[E] EQUIPADA: ")));
	// The equipped row is still shown during a run, but as plain text: the button search above
	// must miss it while the text search finds it.
	EXPECT_TRUE(FindTextBlockStartingWith(Root(), TEXT("[E] EQUIPADA: ")));
	EXPECT_TRUE(HasButton(TEXT("COMPARAR ")));
	EXPECT_TRUE(HasButton(TEXT("+ Equipar copia")));
	EXPECT_TRUE(HasButton(TEXT("Elemento: ")));
	// The operations refuse; the page only rebuilds.
	const FKVLoadout Before = Profile().Loadout;
	const uint64 Sequence = Profile().Sequence;
	// The button is looked up again for each click, because a click rebuilds the page and a
	// pointer from before would belong to the dropped tree. SimulateClick works on the widget
	// itself, so the button need not be scrolled into view.
	FindButtonByLabel(Root(), TEXT("+ Equipar copia"))->SimulateClick();
	FindButtonByLabel(Root(), TEXT("Elemento: "))->SimulateClick();
	EXPECT_EQ(Profile().Loadout, Before);
	// Sequence goes up by one with each successful save in these tests, so an equal value shows
	// that the refused operations did not write the profile either.
	EXPECT_EQ(Profile().Sequence, Sequence);
	const FGuid Compared = Instance()->SelectedCopy;
	FindButtonByLabel(Root(), TEXT("COMPARAR "))->SimulateClick();
	EXPECT_NE(Instance()->SelectedCopy, Compared) << "COMPARAR still changes the comparison";
}

TEST_F(FKVEquipoPageTest, MirrorButtonOnlyForSidedSlotsAndGuardAndPulseLines)
{
	for (int32 Slot = 0; Slot < 25; ++Slot)
	{
		SCOPED_TRACE(Slot);
		// The slot is set directly, without going through its group button, so all 25 slots are
		// covered by reopening the page.
		Instance()->SelectedSlot = Slot;
		Controller()->OpenMenu(TEXT("EQUIPO"));
		// Slots 0 to 7 and 11 to 20 have a counterpart on the other side, 18 of the 25. Slots 8 to
		// 10 and 21 to 24 have none, so the mirror button must be missing there.
		const bool bSided = (Slot >= 0 && Slot <= 7) || (Slot >= 11 && Slot <= 20);
		EXPECT_EQ(HasButton(TEXT("COPIAR MODS AL OTRO LADO")), bSided);
		// The key names are read from the current bindings, so the test does not depend on which
		// keys are the defaults.
		const std::string Defense = Instance()->GetKeyLabel(FName(TEXT("Defense"))).ToUtf8();
		const std::string Utility = Instance()->GetKeyLabel(FName(TEXT("Utility"))).ToUtf8();
		// Comparing presence with the slot condition checks both directions at once: the line must
		// exist at slot 10 and must be absent at the other 24. The pulse line is checked the same
		// way for slot 22.
		EXPECT_EQ(FindTextBlockStartingWith(Root(), FString::FromUtf8("[" + Defense + "] Guardia frontal")) != nullptr,
			Slot == 10);
		EXPECT_EQ(FindTextBlockStartingWith(Root(), FString::FromUtf8("[" + Utility + "] Pulso")) != nullptr,
			Slot == 22);
	}
}

TEST_F(FKVEquipoPageTest, HandlersThroughTheTree)
{
	Controller()->OpenMenu(TEXT("EQUIPO"));
	ASSERT_TRUE(ClickButton(TEXT("LOCOMOCION")));
	// A group button also selects the first slot of its group: slot 0 here, and slot 19 for MANOS
	// further down.
	EXPECT_EQ(Instance()->SlotGroup, 0);
	EXPECT_EQ(Instance()->SelectedSlot, 0);
	ASSERT_TRUE(ClickButton(TEXT("03  ")));
	EXPECT_EQ(Instance()->SelectedSlot, 2);
	EXPECT_EQ(Instance()->SlotGroup, 0) << "a slot row leaves the group";
	ASSERT_TRUE(ClickButton(TEXT("MANOS")));
	EXPECT_EQ(Instance()->SelectedSlot, 19);
	ASSERT_TRUE(ClickButton(TEXT("VER DETALLES TECNICOS")));
	EXPECT_TRUE(Instance()->bShowTechnicalDetails);
	EXPECT_TRUE(FindTextBlockStartingWith(Root(), TEXT("DESCARGA COMPLETA: ")));
	ASSERT_TRUE(ClickButton(TEXT("OCULTAR DETALLES TECNICOS")));
	EXPECT_FALSE(Instance()->bShowTechnicalDetails);

	// The element cycles with a critical save.
	const int32 Element = Profile().Loadout.Element;
	const uint64 Sequence = Profile().Sequence;
	// Far down the page, outside the scroll view: clicked through the tree.
	ASSERT_TRUE(HasButton(TEXT("Elemento: ")));
	FindButtonByLabel(Root(), TEXT("Elemento: "))->SimulateClick();
	// The element wraps around after six values: 0 becomes 1, and 5 becomes 0.
	EXPECT_EQ(Profile().Loadout.Element, (Element + 1) % 6);
	EXPECT_EQ(Profile().Sequence, Sequence + 1);
	EXPECT_TRUE(HasButton(*(FString(TEXT("Elemento: ")) + GetElementNames()[(Element + 1) % 6])));

	// A failed save puts the old element back and leaves saving blocked.
	std::error_code Error;
	// A directory now occupies the name current.kvs.writing in the save folder, which makes the
	// next save fail without touching the game's own code. The error_code overload reports a
	// problem through Error instead of throwing, hence the assertion after it.
	std::filesystem::create_directories(std::filesystem::path(Instance()->SaveDir.ToUtf8()) / "current.kvs.writing",
		Error);
	ASSERT_FALSE(Error);
	// Far down the page, outside the scroll view: clicked through the tree.
	ASSERT_TRUE(HasButton(TEXT("Elemento: ")));
	FindButtonByLabel(Root(), TEXT("Elemento: "))->SimulateClick();
	// The expected value is that of the first click, not one further. Starting from element 0, the
	// first click saves 1, the second tries 2, its save fails and 1 is put back. The button label
	// checked below must agree with the restored value.
	EXPECT_EQ(Profile().Loadout.Element, (Element + 1) % 6);
	EXPECT_TRUE(Instance()->bSaveBlocked);
	EXPECT_TRUE(HasButton(*(FString(TEXT("Elemento: ")) + GetElementNames()[(Element + 1) % 6])));
}

TEST_F(FKVEquipoPageTest, ScrollWalkKeepsTheSlotsOffset)
{
	Controller()->OpenMenu(TEXT("MISION"));
	// One frame gives the widgets their geometry, which the on-screen clicks below need to find
	// their target.
	RunFrames(1);
	// Each click (scrolled to first when the button sits below the fold) drops the tree it sits in.
	const auto Click = [this](const TCHAR* Label)
	{
		// A weak pointer, so the test does not keep the old tree alive itself. If Pin() still
		// succeeds after the click, the page was not rebuilt or something still holds the old one.
		const TWeakPtr<SWidget> Tree = Controller()->MenuWidget;
		EXPECT_TRUE(ClickButton(Label)) << FString(Label).ToUtf8();
		EXPECT_FALSE(Tree.Pin()) << FString(Label).ToUtf8();
	};
	Click(TEXT("EQUIPO"));
	Click(TEXT("MANOS"));
	Click(TEXT("21  "));
	EXPECT_EQ(Instance()->SelectedSlot, 20);
	ASSERT_TRUE(HasButton(TEXT("COMPARAR "))) << "the starting arsenal holds another hand design";
	Click(TEXT("COMPARAR "));
	EXPECT_NE(Instance()->SelectedCopy, FGuid());
	// Adding a copy may be applied or refused here, so the test only requires a notice and a count
	// that has not dropped.
	const int32 Mounted = Profile().Loadout.Slots[20].Mods.Num();
	Click(TEXT("+ Equipar copia"));
	EXPECT_FALSE(Instance()->Notice.IsEmpty()) << "the operation's notice (applied or refused)";
	EXPECT_GE(Profile().Loadout.Slots[20].Mods.Num(), Mounted);

	// Back to the top of the body, then seven notches down.
	const TSharedPtr<SScrollBox> Scroll = Controller()->MenuScrollBox;
	// Far more notches than the page is long, so the offset is clamped at the top and the next
	// step starts from a known 0. Scroll holds on to this particular box; after the rebuild below,
	// offsets are read through Controller()->MenuScrollBox, which is the new one.
	WheelAt(CentreOf(*Scroll), -100);
	RunFrames(1);
	ASSERT_NEAR(Scroll->GetScrollOffset(), 0.0f, OffsetTolerance);
	WheelAt(CentreOf(*Scroll), 7);
	RunFrames(1);
	// Seven notches of 48 units each give 336.
	ASSERT_NEAR(Controller()->MenuScrollBox->GetScrollOffset(), 336.0f, OffsetTolerance) << "48 per notch";
	const TWeakPtr<SWidget> Tree = Controller()->MenuWidget;
	// The handler is called directly because ClickButton would first scroll the row into view and
	// so change the offset being measured.
	Controller()->OnSlotRowClicked(19);
	EXPECT_FALSE(Tree.Pin());
	EXPECT_NEAR(Controller()->MenuScrollBox->GetScrollOffset(), 0.0f, OffsetTolerance) << "slot 19 starts at the top";
	Controller()->OnSlotRowClicked(20);
	// Checked before a frame runs and again after one: the offset kept for slot 20 must be there
	// right after the rebuild, and the first layout must not clamp it or reset it.
	EXPECT_NEAR(Controller()->MenuScrollBox->GetScrollOffset(), 336.0f, OffsetTolerance);
	RunFrames(1);
	EXPECT_NEAR(Controller()->MenuScrollBox->GetScrollOffset(), 336.0f, OffsetTolerance) << "after a layout";
}

// What the handler table compares before and after a click.
struct FArsenal
{
	FKVLoadout Loadout;
	TArray<FKVPiece> Pieces;
	TArray<FKVModCopy> Mods;
	TArray<int32> Resources;
	TArray<FKVOrder> Orders;
};

FArsenal ArsenalOf(const UKVProfile& Profile)
{
	// The values are given in declaration order, so reordering the fields of FArsenal means
	// reordering this list as well.
	return FArsenal{Profile.Loadout, Profile.Pieces, Profile.Mods, Profile.Resources, Profile.Orders};
}

constexpr int32 HandCycle = 5; // "Ciclo contenido", the only mod kind of both hands

// Mounted ids of Slot whose copies are of Kind.
int32 CountMounted(const UKVProfile& Profile, int32 Slot, int32 Kind)
{
	int32 Count = 0;
	for (const FGuid& Id : Profile.Loadout.Slots[Slot].Mods)
	{
		// The predicate search yields a bool, which adds 0 or 1. An id that matches no owned copy,
		// or a copy of another kind, therefore adds nothing.
		Count += Profile.Mods.ContainsByPredicate(
			[&Id, Kind](const FKVModCopy& Copy) { return Copy.Id == Id && Copy.Kind == Kind; });
	}
	return Count;
}

// One row of the handler table: what to prepare, which button to click and what must hold
// afterwards. It is filled by position, so a new field has to be added to every row in the same
// place.
struct FHandlerCase
{
	const char* Name;
	// Changes the starting arsenal (and menu members) before the page is built.
	std::function<void(UKVGameInstance&)> Arrange;
	const TCHAR* Button; // clicked on screen (scrolled into view first)
	// The profile after the click, given the arsenal before it; nullptr: the arsenal is unchanged.
	std::function<void(const FArsenal& Before, const UKVProfile& After)> ExpectProfile;
	// A null notice means the marker text set before the click must still be there, which is
	// different from expecting an empty notice.
	const char* Notice; // the exact notice after the click; nullptr: unchanged
	int32 SequenceDelta;
	// True when the click must apply the build to the pawn again, which the test detects through
	// its health.
	bool bReapplied;
	int32 SlotGroup; // menu members after the click
	int32 SelectedSlot;
};

// The names are more than labels: the test compares them to pick extra checks for
// TechnicalDetails, Compare, EquipAnotherDesign and ToggleCopies, so renaming one of those rows
// changes what is verified. The closing pair 3, 19 is the starting group and slot, that is, no
// change of selection.
const FHandlerCase HandlerCases[] = {
	{"TechnicalDetails", nullptr, TEXT("VER DETALLES TECNICOS"), nullptr, nullptr, 0, false, 3, 19},
	{"ClearMods",
		[](UKVGameInstance& GI)
		{
			// Copies are mounted by writing their ids straight into the slots. Two different ids
			// are used, one for each hand, since each stands for one physical copy.
			GI.Profile->Loadout.Slots[19].Mods.Add(GI.Profile->Mods[1].Id);
			GI.Profile->Loadout.Slots[20].Mods.Add(GI.Profile->Mods[3].Id);
		},
		TEXT("CONFIGURACION SIN MODS"),
		[](const FArsenal& Before, const UKVProfile& After)
		{
			for (const FKVSlot& Slot : After.Loadout.Slots)
			{
				EXPECT_TRUE(Slot.Mods.IsEmpty());
			}
			EXPECT_EQ(After.Mods, Before.Mods) << "the copies stay owned";
			EXPECT_EQ(After.Pieces, Before.Pieces);
		},
		"Configuracion sin mods: piezas e inventario conservados.", 1, true, 3, 19},
	{"SlotGroup", nullptr, TEXT("LOCOMOCION"), nullptr, nullptr, 0, false, 0, 0},
	{"SlotRow", nullptr, TEXT("21  "), nullptr, nullptr, 0, false, 3, 20},
	{"EquipAnotherDesign", nullptr, TEXT("EQUIPAR: "),
		[](const FArsenal& Before, const UKVProfile& After)
		{
			EXPECT_EQ(After.Loadout.Slots[19].Part, EKVPieceDesign::HandLeftFan);
			EXPECT_NE(After.Loadout.Slots[19].PieceId, Before.Loadout.Slots[19].PieceId);
			// The mods belong to the slot, not to the piece, so swapping the piece must leave the
			// list as it was.
			EXPECT_EQ(After.Loadout.Slots[19].Mods, Before.Loadout.Slots[19].Mods);
			EXPECT_EQ(After.Pieces, Before.Pieces);
		},
		"Pieza seleccionada. Mods e inventario conservados.", 1, true, 3, 19},
	{"Compare", nullptr, TEXT("COMPARAR "), nullptr, nullptr, 0, false, 3, 19},
	{"ToggleCopies",
		[](UKVGameInstance& GI) {
			// The base design of a body slot has the same index as the slot, which is why a slot
			// constant serves as the design here. With the equipped piece this makes two copies,
			// the number in the button's label.
			GI.Profile->Pieces.Add(FKVPiece{FGuid::NewGuid(), EKVBodySlot::HandLeft});
		},
		TEXT("MOSTRAR 2 COPIAS INDIVIDUALES"), nullptr, nullptr, 0, false, 3, 19},
	{"UpgradeKitLocked",
		[](UKVGameInstance& GI) {
			// The same stock as in the next row, where the kit is accepted. The only difference is
			// the recipe, so the refusal here cannot be caused by a lack of resources.
			GI.Profile->Resources = {500, 500, 500, 500, 50, 500};
		},
		TEXT("FABRICAR KIT T1 PARA ESTA ARMA"), nullptr,
		"Extrae una expedicion para habilitar T1 de tus familias conocidas.", 0, false, 3, 19},
	{"UpgradeKit",
		[](UKVGameInstance& GI)
		{
			GI.Profile->Resources = {500, 500, 500, 500, 50, 500};
			GI.Profile->Recipes.Add(EKVPieceDesign::HandLeftLineUpgrade);
		},
		TEXT("FABRICAR KIT T1 PARA ESTA ARMA"),
		[](const FArsenal& Before, const UKVProfile& After)
		{
			// Also guards the calls to Last() below against an empty list. A fatal check inside a
			// lambda leaves only the lambda, so the common checks of the row still run.
			ASSERT_EQ(After.Orders.Num(), Before.Orders.Num() + 1);
			EXPECT_EQ(After.Orders.Last().UpgradePiece, Before.Loadout.Slots[19].PieceId);
			EXPECT_EQ(After.Orders.Last().Design, EKVPieceDesign::HandLeftLineUpgrade);
			EXPECT_EQ(After.Loadout, Before.Loadout) << "the piece stays equipped";
			const TArray<int32> Cost = GetUpgradeCost(EKVPieceDesign::HandLeftLineUpgrade);
			for (int32 Resource = 0; Resource < EKVResource::Num; ++Resource)
			{
				EXPECT_EQ(After.Resources[Resource], Before.Resources[Resource] - Cost[Resource]);
			}
		},
		"Kit T1 en fabricacion (20 min). Puedes usar tu arma; se instala al recoger en base sin perder sus mods.", 1,
		false, 3, 19},
	{"AddModCopy", nullptr, TEXT("+ Equipar copia"),
		[](const FArsenal&, const UKVProfile& After) { EXPECT_EQ(CountMounted(After, 19, HandCycle), 1); },
		"Cantidad aplicada. Consulta el cambio global, no solo el porcentaje local.", 1, true, 3, 19},
	{"RemoveModCopy", [](UKVGameInstance& GI) { GI.Profile->Loadout.Slots[19].Mods.Add(GI.Profile->Mods[1].Id); },
		TEXT("- Quitar"),
		[](const FArsenal&, const UKVProfile& After) { EXPECT_TRUE(After.Loadout.Slots[19].Mods.IsEmpty()); },
		"Cantidad aplicada. Consulta el cambio global, no solo el porcentaje local.", 1, true, 3, 19},
	{"RecycleFreeCopy", nullptr, TEXT("Reciclar libre"),
		[](const FArsenal& Before, const UKVProfile& After)
		{
			// The first free copy of the kind goes; Electronicos + 1.
			EXPECT_EQ(After.Mods.Num(), Before.Mods.Num() - 1);
			// Mods[1] is the first copy of this kind, and none is mounted in this row, so it is
			// the one that must go.
			EXPECT_FALSE(After.Mods.ContainsByPredicate(
				[&Before](const FKVModCopy& Copy) { return Copy.Id == Before.Mods[1].Id; }));
			EXPECT_EQ(After.Resources[1], Before.Resources[1] + 1);
			EXPECT_EQ(After.Resources[0], Before.Resources[0]);
		},
		nullptr, 1, false, 3, 19},
	{"UseThreeCopies", nullptr, TEXT("Usar 3"),
		[](const FArsenal&, const UKVProfile& After) { EXPECT_EQ(CountMounted(After, 19, HandCycle), 3); },
		"Cantidad aplicada. Consulta el cambio global, no solo el porcentaje local.", 1, true, 3, 19},
	{"MirrorToTheRightHand",
		[](UKVGameInstance& GI) { GI.Profile->Loadout.Slots[19].Mods.Add(GI.Profile->Mods[1].Id); },
		TEXT("COPIAR MODS AL OTRO LADO"),
		[](const FArsenal& Before, const UKVProfile& After)
		{
			// Must pass before element 0 is read.
			ASSERT_EQ(After.Loadout.Slots[20].Mods.Num(), 1);
			EXPECT_NE(After.Loadout.Slots[20].Mods[0], After.Loadout.Slots[19].Mods[0]) << "a distinct copy";
			EXPECT_EQ(CountMounted(After, 20, HandCycle), 1);
			EXPECT_EQ(After.Loadout.Slots[19].Mods, Before.Loadout.Slots[19].Mods);
		},
		"Mods copiados al lado contrario con copias distintas; las piezas no cambian.", 1, true, 3, 19},
	{"Element", nullptr, TEXT("Elemento: "),
		[](const FArsenal& Before, const UKVProfile& After)
		{ EXPECT_EQ(After.Loadout.Element, (Before.Loadout.Element + 1) % EKVElement::Num); },
		nullptr, 1, false, 3, 19},
};

TEST_F(FKVEquipoPageTest, EachHandlerClickedOnScreenChangesWhatItsRowSays)
{
	for (const FHandlerCase& Case : HandlerCases)
	{
		SCOPED_TRACE(Case.Name);
		// A fresh profile for each row: the earlier rows' saves are gone.
		StopGame();
		std::error_code Error;
		for (const auto& Entry : std::filesystem::directory_iterator(Folder.NativePath()))
		{
			std::filesystem::remove_all(Entry.path(), Error);
		}
		// The game is stopped before its folder is emptied and started only afterwards, so it
		// finds no save and begins with the starting arsenal.
		StartGame();
		UKVGameInstance& GI = *Instance();
		// Four free copies of the hands' mod kind: the starting one and three more.
		for (int32 Extra = 0; Extra < 3; ++Extra)
		{
			Profile().Mods.Add(FKVModCopy{FGuid::NewGuid(), HandCycle});
		}
		// The rows refer to Mods[1] and Mods[3] by index. If the starting arsenal changes its
		// order, this stops the test here rather than in a puzzling check later.
		ASSERT_EQ(Profile().Mods[1].Kind, HandCycle);
		ASSERT_EQ(Profile().Mods[3].Kind, HandCycle);
		if (Case.Arrange)
		{
			Case.Arrange(GI);
		}
		Controller()->OpenMenu(TEXT("EQUIPO"));
		RunFrames(1);
		// A health no build gives: a re-apply writes the build's health over it.
		AKVPawn* Mech = GameMode()->Robot;
		ASSERT_NE(Mech, nullptr);
		Mech->State.Health = -1.0f;
		// A marker that no handler writes, so a row without a notice can be told from one that
		// sets or clears it.
		GI.Notice = TEXT("antes");
		// Taken after Arrange and after the page is open, so the comparison covers the click alone
		// and not the preparation.
		const FArsenal Before = ArsenalOf(Profile());
		const int64 Sequence = Profile().Sequence;
		const bool bDetails = GI.bShowTechnicalDetails;
		const FGuid Selected = GI.SelectedCopy;
		const TSet<int32> Expanded = GI.ExpandedDesigns;
		const TWeakPtr<SWidget> Tree = Controller()->MenuWidget;
		// Holding the button does not keep its parents alive, since Slate widgets refer to their
		// parent weakly, so the check that the old tree is gone still works.
		const TSharedPtr<SButton> Target = FindButtonByLabel(Root(), Case.Button);
		ASSERT_TRUE(Target) << "no button " << FString(Case.Button).ToUtf8();
		const std::string TargetText = GatherText(Target).ToUtf8();

		ASSERT_TRUE(ClickButton(Case.Button));

		EXPECT_FALSE(Tree.Pin()) << "the click rebuilt the page";
		EXPECT_TRUE(Controller()->bMenuOpen);
		if (Case.ExpectProfile)
		{
			Case.ExpectProfile(Before, Profile());
		}
		else
		{
			const FArsenal After = ArsenalOf(Profile());
			EXPECT_EQ(After.Loadout, Before.Loadout);
			EXPECT_EQ(After.Pieces, Before.Pieces);
			EXPECT_EQ(After.Mods, Before.Mods);
			EXPECT_EQ(After.Resources, Before.Resources);
			EXPECT_EQ(After.Orders, Before.Orders);
		}
		EXPECT_EQ(GI.Notice.ToUtf8(), Case.Notice != nullptr ? Case.Notice : "antes");
		EXPECT_EQ(Profile().Sequence - Sequence, Case.SequenceDelta);
		// Without a re-apply the health stays at -1; with one it becomes the build's positive
		// value. Comparing with the flag tests both cases in one line.
		EXPECT_EQ(Mech->State.Health > 0.0f, Case.bReapplied) << "health " << Mech->State.Health;
		EXPECT_EQ(GI.SlotGroup, Case.SlotGroup);
		EXPECT_EQ(GI.SelectedSlot, Case.SelectedSlot);
		const std::string Name = Case.Name;
		EXPECT_EQ(GI.bShowTechnicalDetails, Name == "TechnicalDetails" ? !bDetails : bDetails);
		if (Name == "Compare" || Name == "EquipAnotherDesign")
		{
			// The copy of the row clicked: the fan hand, the only other design the left hand owns.
			const FKVPiece* Fan = Profile().Pieces.FindByPredicate(
				[](const FKVPiece& Piece) { return Piece.Design == EKVPieceDesign::HandLeftFan; });
			ASSERT_NE(Fan, nullptr);
			EXPECT_EQ(GI.SelectedCopy, Fan->Id);
		}
		else
		{
			EXPECT_EQ(GI.SelectedCopy, Selected);
		}
		if (Name == "ToggleCopies")
		{
			// The key combines slot and design as slot times 100 plus design, so for slot 19 it is
			// 1900 plus the design. The same design opened under another slot gets another key.
			EXPECT_TRUE(GI.ExpandedDesigns.Contains(19 * 100 + EKVBodySlot::HandLeft));
			EXPECT_EQ(GI.ExpandedDesigns.Num(), Expanded.Num() + 1);
		}
		else
		{
			EXPECT_EQ(GI.ExpandedDesigns.Num(), Expanded.Num());
		}
	}
}

TEST_F(FKVEquipoPageTest, AnExpandedGroupListsEveryCopyWithItsOwnLabel)
{
	// Three copies of the base left hand (the equipped one first) and the fan hand.
	Profile().Pieces.Add(FKVPiece{FGuid::NewGuid(), EKVBodySlot::HandLeft});
	Profile().Pieces.Add(FKVPiece{FGuid::NewGuid(), EKVBodySlot::HandLeft});
	const std::string Base = GetPieceDesigns()[EKVBodySlot::HandLeft].Name.ToUtf8();
	const std::string Fan = GetPieceDesigns()[EKVPieceDesign::HandLeftFan].Name.ToUtf8();
	for (const float Scale : {1.0f, 1.3f})
	{
		SCOPED_TRACE(Scale);
		Instance()->Preferences.TextScale = Scale;
		Instance()->ExpandedDesigns.Empty();
		Controller()->OpenMenu(TEXT("EQUIPO"));
		RunFrames(1);
		// Reads the right column anew on each call, because every click replaces it, and keeps
		// only the buttons, so text lines do not affect the comparison.
		const auto Labels = [this]()
		{
			std::vector<std::string> Rows;
			for (const FMenuRow& Row : DumpRows(Column(1)))
			{
				if (Row.Type == "SButton")
				{
					Rows.push_back(Row.Text);
				}
			}
			return Rows;
		};
		const std::vector<std::string> Folded = Labels();
		ASSERT_TRUE(ClickButton(TEXT("MOSTRAR 3 COPIAS INDIVIDUALES")));
		EXPECT_TRUE(Instance()->ExpandedDesigns.Contains(19 * 100 + EKVBodySlot::HandLeft));
		const std::vector<std::string> Open = Labels();
		// The base group: equipped row, compare, toggle, then the other copies in order; then the fan group.
		const std::vector<std::string> Expected = {
			"[E] EQUIPADA: " + Base + " / Copia 1 de 3",
			"COMPARAR " + Base,
			"OCULTAR 3 COPIAS INDIVIDUALES",
			"EQUIPAR: " + Base + " / Copia 2 de 3",
			"EQUIPAR: " + Base + " / Copia 3 de 3",
			"EQUIPAR: " + Fan + " / Copia 1 de 1",
			"COMPARAR " + Fan,
		};
		// Keeps the iterator range below from running past the end.
		ASSERT_GE(Open.size(), Expected.size());
		EXPECT_EQ(std::vector<std::string>(Open.begin(), Open.begin() + Expected.size()), Expected);
		// Folded, the two groups take five buttons: equipped, compare and toggle for the base,
		// equip and compare for the fan. Opening adds copies 2 and 3, which makes seven; this
		// count also covers the buttons after those compared one by one.
		EXPECT_EQ(Open.size(), Folded.size() + 2) << "two more rows, nothing else changed";
		// The key is per slot: the right hand lists its own groups folded.
		Controller()->OnSlotRowClicked(20);
		// The short label would also match the button that hides the technical details, so this
		// check relies on those being off in this test.
		EXPECT_FALSE(FindButtonByLabel(Root(), TEXT("OCULTAR ")));
		Controller()->OnSlotRowClicked(19);
		ASSERT_TRUE(ClickButton(TEXT("OCULTAR 3 COPIAS INDIVIDUALES")));
		EXPECT_EQ(Labels(), Folded);
		Controller()->CloseMenu();
	}
}

TEST_F(FKVEquipoPageTest, GuardAndPulseLinesShowTheKeysBoundNow)
{
	// Action 13 is the guard and 14 the pulse, as the expected lines below show: G must appear for
	// slot 10 and H for slot 22.
	ASSERT_TRUE(Instance()->RebindAction(13, EKeys::G));
	ASSERT_TRUE(Instance()->RebindAction(14, EKeys::H));
	const struct
	{
		int32 Slot;
		const char* Line;
	} Cases[] = {
		{10, "[G] Guardia frontal: -40% a impactos directos frontales, 3 s / recarga 20 s. No cura ni bloquea zonas."},
		{22,
			"[H] Pulso: amenazas activas a 5 H, incluso tras cobertura, 4 s / recarga 20 s. No revela senales de "
			"objetivo."},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Slot);
		Instance()->SelectedSlot = Case.Slot;
		Controller()->OpenMenu(TEXT("EQUIPO"));
		// The first four characters, such as "[G] ", are enough to find the line. The full text is
		// compared afterwards, so a wording change is reported as a difference instead of a
		// missing line.
		const TSharedPtr<STextBlock> Line =
			FindTextBlockStartingWith(Root(), FString::FromUtf8(std::string(Case.Line).substr(0, 4)));
		ASSERT_TRUE(Line);
		EXPECT_EQ(Line->GetText().ToString().ToUtf8(), Case.Line);
		// A plain 12, without scaling, because this test leaves the text scale at its default.
		EXPECT_EQ(Line->GetFont().Size, 12);
		EXPECT_TRUE(SameColour(Line->GetColorAndOpacity(), Palette::Heading));
		Controller()->CloseMenu();
	}
	// The technical hands line names them too.
	Instance()->SelectedSlot = 19;
	Instance()->bShowTechnicalDetails = true;
	Controller()->OpenMenu(TEXT("EQUIPO"));
	const TSharedPtr<STextBlock> Hands = FindTextBlockStartingWith(Root(), TEXT("Manos T"));
	ASSERT_TRUE(Hands);
	EXPECT_TRUE(Hands->GetText().ToString().EndsWith(TEXT("Defensa [G] y utilidad [H], sin energia adicional."),
		ESearchCase::CaseSensitive))
		<< Hands->GetText().ToString().ToUtf8();
}

TEST_F(FKVEquipoPageTest, AnOlderRunShowsTenSpacesAndItsOldRules)
{
	// A run deployed under balance revision 1: ten spaces a piece and the old coefficients.
	Profile().Loadout.BalanceRevision = 1;
	Profile().Run.Active = true;
	Profile().Run.Id = FGuid::NewGuid();
	Instance()->bShowTechnicalDetails = true;
	for (const float Scale : {1.0f, 1.3f})
	{
		SCOPED_TRACE(Scale);
		Instance()->Preferences.TextScale = Scale;
		const auto Size = [Scale](int32 Points) { return ScaleTextSizeBy(Points, Scale); };
		Controller()->OpenMenu(TEXT("EQUIPO"));
		const std::vector<FMenuRow> Body = DumpRows(BodyBox());
		ASSERT_GE(Body.size(), 4u);
		EXPECT_EQ(Body[1].Text, "SOLO CONSULTA: configuracion congelada durante una expedicion.");
		EXPECT_EQ(Body[2].Text,
			"Expedicion anterior: conserva diez espacios y reglas previas hasta terminar; despues libera sobrantes "
			"sin destruirlos.");
		EXPECT_EQ(Body[2].Size, Size(12));
		EXPECT_TRUE(SameColour(Body[2].Colour, Palette::Amber));
		// The notice about the earlier expedition takes row 2, so the summary moves down one row
		// compared with the default page.
		EXPECT_EQ(Body[3].Text.rfind("Salud ", 0), 0u) << "the summary follows";

		const std::vector<FMenuRow> Left = DumpRows(Column(0));
		ASSERT_EQ(Left.size(), 2u);
		// The last six characters hold the used and available spaces: nothing mounted, ten in
		// total.
		EXPECT_EQ(Left[0].Text.substr(Left[0].Text.size() - 6), "[0/10]") << Left[0].Text;

		const std::vector<FMenuRow> Right = DumpRows(Column(1));
		// Returns the first row that starts with the prefix, or null. The pointer refers into
		// Right, so it is valid only within this pass of the loop.
		const auto Find = [&Right](const std::string& Prefix) -> const FMenuRow*
		{
			for (const FMenuRow& Row : Right)
			{
				if (Row.Text.rfind(Prefix, 0) == 0)
				{
					return &Row;
				}
			}
			return nullptr;
		};
		const std::string ModName = GetModDesigns()[HandCycle].Name.ToUtf8();
		const FMenuRow* Header = Find(ModName + "  |  ");
		ASSERT_NE(Header, nullptr) << DescribeRows(Right);
		// Only the starting copy of this kind is owned here; the three extra ones of the handler
		// table are not added in this test.
		EXPECT_EQ(Header->Text, ModName + "  |  0 equipado(s), 1 libre(s)");
		// Kind 5 at revision 1: the old benefit 5 % on both and the old cost 5 %.
		const FMenuRow* Contribution = Find("APORTE LOCAL: ");
		ASSERT_NE(Contribution, nullptr);
		EXPECT_EQ(Contribution->Text,
			"APORTE LOCAL: " + GetStatName(EKVMechStat::ProjectileSpeed).ToUtf8() + " +5%, "
				+ GetStatName(EKVMechStat::Dissipation).ToUtf8() + " +5%, " + GetStatName(EKVMechStat::Damage).ToUtf8()
				+ " -5%");
		const FMenuRow* Old = Find("Expedicion antigua: ");
		ASSERT_NE(Old, nullptr);
		EXPECT_EQ(Old->Text, "Expedicion antigua: conserva sus coeficientes y tope local 30% hasta resolverla.");
		EXPECT_TRUE(SameColour(Old->Colour, Palette::Amber));
		EXPECT_EQ(Old->Size, Size(12));
		const FMenuRow* Rules = Find("Reglas antiguas: ");
		ASSERT_NE(Rules, nullptr);
		EXPECT_EQ(Rules->Text,
			"Reglas antiguas: +30% local y global; situacionales 50%.\nLos sacrificios siguen sumando.");
		// The current caps line must not appear next to the old rules, which state their own
		// limit.
		EXPECT_EQ(Find("Topes: "), nullptr);
		EXPECT_NE(Find("SIGUIENTE COPIA: "), nullptr) << "room left under ten";
		Controller()->CloseMenu();
	}
}
} // namespace
