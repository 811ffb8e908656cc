// The EQUIPO page on the real engine: its rows at text scales 1.0 and 1.3, the read-only view of a run, the
// per-slot buttons, the handlers clicked through the tree, the element's put-back and a walk with scripted input.

#include "Core/Guid.h"
#include "Slate/HorizontalBox.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVMechStats.h"
#include "Korvanthel/UI/KVUI.h"
#include "Game/Support/KVMenuTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace KVMenuTest;

namespace
{
using namespace KVUI;

constexpr FLinearColor RowSelected(0.18f, 0.36f, 0.37f, 1.0f);
constexpr FLinearColor RowIdle(0.05f, 0.11f, 0.14f, 1.0f);

class FKVEquipoPageTest : public FKVMenuTest
{
protected:
	void SetUp() override
	{
		StartGame();
		ASSERT_NE(Controller(), nullptr);
	}

	UKVProfile& Profile() { return *Instance()->Profile; }

	// The two columns' boxes of the current tree.
	TSharedPtr<SWidget> Column(int32 Index) const
	{
		TSharedPtr<SWidget> Found;
		const SBoxPanel* Body = static_cast<const SBoxPanel*>(BodyBox().Get());
		for (int32 Slot = 0; Slot < Body->NumSlots(); ++Slot)
		{
			const TSharedPtr<SWidget> Row = Body->GetSlotAt(Slot)->Widget.ToSharedPtr();
			const SBoxPanel* Panel =
				Row->GetTypeAsString() == TEXT("SHorizontalBox") ? static_cast<const SBoxPanel*>(Row.Get()) : nullptr;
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
		const auto Size = [Scale](int32 Points) { return ScaleTextSizeBy(Points, Scale); };
		const std::vector<FMenuRow> Body = DumpRows(BodyBox());
		ASSERT_GE(Body.size(), 8u) << DescribeRows(Body);
		EXPECT_EQ(Body[1].Text,
			"Una configuracion por mecha. 25 piezas, hasta 5 mods por pieza. Duplicados requieren copias fisicas.");
		EXPECT_EQ(Body[1].Size, Size(14));
		EXPECT_TRUE(SameColour(Body[1].Colour, Palette::Heading));
		EXPECT_EQ(Body[2].Text.rfind("Salud ", 0), 0u);
		EXPECT_EQ(Body[2].Size, Size(13));
		const FKVMechStats Stats = ComputeMechStats(Profile().Loadout, Profile().Mods);
		EXPECT_EQ(Body[3].Text, GetWeaponText(Stats.Geometry, Stats.Behavior).ToUtf8());
		EXPECT_TRUE(SameColour(Body[3].Colour, Palette::Amber));
		EXPECT_EQ(Body[4].Text.rfind("H = altura del mecha (", 0), 0u);
		EXPECT_EQ(Body[4].Size, Size(12));
		EXPECT_EQ(Body[5].Text, "VER DETALLES TECNICOS");
		EXPECT_EQ(Body[6].Text, "CONFIGURACION SIN MODS / conserva piezas y devuelve todas las copias");
		EXPECT_EQ(Body[7].Text, "LOCOMOCION | NUCLEO | ARTICULACIONES | MANOS | CABEZA / DORSAL");
		const std::vector<FMenuRow> Groups =
			DumpRows(static_cast<SBoxPanel*>(BodyBox().Get())->GetSlotAt(7)->Widget.ToSharedPtr());
		ASSERT_EQ(Groups.size(), 5u);
		for (size_t Index = 0; Index < Groups.size(); ++Index)
		{
			EXPECT_TRUE(SameColour(Groups[Index].Colour, Index == 3 ? RowSelected : RowIdle)) << Index;
			EXPECT_EQ(Groups[Index].Padding, FMargin(Index == 0 ? 0.0f : 6.0f, 0.0f, 0.0f, 0.0f));
		}
		const std::vector<FMenuRow> Left = DumpRows(Column(0));
		ASSERT_EQ(Left.size(), 2u);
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
		Controller()->CloseMenu();
	}
}

TEST_F(FKVEquipoPageTest, ReadOnlyDuringARunKeepsModAndCompareButtons)
{
	Profile().Run.Active = true;
	Profile().Run.Id = FGuid::NewGuid();
	Controller()->OpenMenu(TEXT("EQUIPO"));
	const std::vector<FMenuRow> Body = DumpRows(BodyBox());
	EXPECT_EQ(Body[1].Text, "SOLO CONSULTA: configuracion congelada durante una expedicion.");
	EXPECT_TRUE(SameColour(Body[1].Colour, Palette::Amber));
	EXPECT_FALSE(HasButton(TEXT("CONFIGURACION SIN MODS")));
	EXPECT_FALSE(HasButton(TEXT("EQUIPAR: ")));
	EXPECT_FALSE(HasButton(TEXT("[E] EQUIPADA: ")));
	EXPECT_TRUE(FindTextBlockStartingWith(Root(), TEXT("[E] EQUIPADA: ")));
	EXPECT_TRUE(HasButton(TEXT("COMPARAR ")));
	EXPECT_TRUE(HasButton(TEXT("+ Equipar copia")));
	EXPECT_TRUE(HasButton(TEXT("Elemento: ")));
	// The operations refuse; the page only rebuilds.
	const FKVLoadout Before = Profile().Loadout;
	const uint64 Sequence = Profile().Sequence;
	FindButtonByLabel(Root(), TEXT("+ Equipar copia"))->SimulateClick();
	FindButtonByLabel(Root(), TEXT("Elemento: "))->SimulateClick();
	EXPECT_EQ(Profile().Loadout, Before);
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
		Instance()->SelectedSlot = Slot;
		Controller()->OpenMenu(TEXT("EQUIPO"));
		const bool bSided = (Slot >= 0 && Slot <= 7) || (Slot >= 11 && Slot <= 20);
		EXPECT_EQ(HasButton(TEXT("COPIAR MODS AL OTRO LADO")), bSided);
		const std::string Defense = Instance()->GetKeyLabel(FName(TEXT("Defense"))).ToUtf8();
		const std::string Utility = Instance()->GetKeyLabel(FName(TEXT("Utility"))).ToUtf8();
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
	EXPECT_EQ(Profile().Loadout.Element, (Element + 1) % 6);
	EXPECT_EQ(Profile().Sequence, Sequence + 1);
	EXPECT_TRUE(HasButton(*(FString(TEXT("Elemento: ")) + GetElementNames()[(Element + 1) % 6])));

	// A failed save puts the old element back and leaves saving blocked.
	std::error_code Error;
	std::filesystem::create_directories(std::filesystem::path(Instance()->SaveDir.ToUtf8()) / "current.kvs.writing",
		Error);
	ASSERT_FALSE(Error);
	// Far down the page, outside the scroll view: clicked through the tree.
	ASSERT_TRUE(HasButton(TEXT("Elemento: ")));
	FindButtonByLabel(Root(), TEXT("Elemento: "))->SimulateClick();
	EXPECT_EQ(Profile().Loadout.Element, (Element + 1) % 6);
	EXPECT_TRUE(Instance()->bSaveBlocked);
	EXPECT_TRUE(HasButton(*(FString(TEXT("Elemento: ")) + GetElementNames()[(Element + 1) % 6])));
}

TEST_F(FKVEquipoPageTest, ScrollWalkKeepsTheSlotsOffset)
{
	Controller()->OpenMenu(TEXT("MISION"));
	RunFrames(1);
	// Each click (scrolled to first when the button sits below the fold) drops the tree it sits in.
	const auto Click = [this](const TCHAR* Label)
	{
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
	const int32 Mounted = Profile().Loadout.Slots[20].Mods.Num();
	Click(TEXT("+ Equipar copia"));
	EXPECT_FALSE(Instance()->Notice.IsEmpty()) << "the operation's notice (applied or refused)";
	EXPECT_GE(Profile().Loadout.Slots[20].Mods.Num(), Mounted);

	// Back to the top of the body, then seven notches down.
	const TSharedPtr<SScrollBox> Scroll = Controller()->MenuScrollBox;
	WheelAt(CentreOf(*Scroll), -100);
	RunFrames(1);
	ASSERT_NEAR(Scroll->GetScrollOffset(), 0.0f, OffsetTolerance);
	WheelAt(CentreOf(*Scroll), 7);
	RunFrames(1);
	ASSERT_NEAR(Controller()->MenuScrollBox->GetScrollOffset(), 336.0f, OffsetTolerance) << "48 per notch";
	const TWeakPtr<SWidget> Tree = Controller()->MenuWidget;
	Controller()->OnSlotRowClicked(19);
	EXPECT_FALSE(Tree.Pin());
	EXPECT_NEAR(Controller()->MenuScrollBox->GetScrollOffset(), 0.0f, OffsetTolerance) << "slot 19 starts at the top";
	Controller()->OnSlotRowClicked(20);
	EXPECT_NEAR(Controller()->MenuScrollBox->GetScrollOffset(), 336.0f, OffsetTolerance);
	RunFrames(1);
	EXPECT_NEAR(Controller()->MenuScrollBox->GetScrollOffset(), 336.0f, OffsetTolerance) << "after a layout";
}
} // namespace
