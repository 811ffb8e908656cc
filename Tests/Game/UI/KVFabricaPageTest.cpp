// The FABRICA page on the real engine: the time format, the order rows fixed at build time, the recipe list, the
// laboratory clock and its put-back, and the order buttons bound to their own order.

#include "Core/Guid.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/UI/KVEquipoText.h"
#include "Korvanthel/UI/KVUI.h"
#include "Game/Support/KVMenuTestSupport.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

using namespace KVMenuTest;

namespace
{
using namespace KVUI;

TEST(KVUIFormatHMS, RoundsUpAndNeverOverflows)
{
	const struct
	{
		double Seconds;
		const char* Expected;
	} Cases[] = {
		{0.0, "00:00:00"},
		{-5.0, "00:00:00"},
		{std::numeric_limits<double>::quiet_NaN(), "00:00:00"},
		{0.4, "00:00:01"},
		{59.01, "00:01:00"},
		{90.2, "00:01:31"},
		{3600.0, "01:00:00"},
		{3600.0 * 123 + 1, "123:00:01"},
		{1e300, "277777777777:46:40"},
		{std::numeric_limits<double>::infinity(), "277777777777:46:40"},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Seconds);
		EXPECT_EQ(FormatHMS(Case.Seconds).ToUtf8(), Case.Expected);
	}
}

class FKVFabricaPageTest : public FKVMenuTest
{
protected:
	void SetUp() override
	{
		StartGame();
		ASSERT_NE(Controller(), nullptr);
	}

	UKVProfile& Profile() { return *Instance()->Profile; }

	FKVOrder& AddOrder(int32 Design, double SecondsLeft, bool bKit = false)
	{
		FKVOrder Order;
		Order.Id = FGuid::NewGuid();
		Order.Design = Design;
		Order.StartUtc = Instance()->GetProfileClock() - 10.0;
		Order.EndUtc = Instance()->GetProfileClock() + SecondsLeft;
		Order.Cost = MakeCost(1, 0, 0, 0, 0, 0);
		if (bKit)
		{
			Order.UpgradePiece = Profile().Pieces[0].Id;
		}
		Profile().Orders.Add(Order);
		return Profile().Orders.Last();
	}

	std::vector<std::string> Texts() const
	{
		std::vector<std::string> All;
		for (const FMenuRow& Row : DumpRows(BodyBox()))
		{
			All.push_back(Row.Text);
		}
		return All;
	}

	static size_t IndexOf(const std::vector<std::string>& Texts, const std::string& Prefix)
	{
		for (size_t Index = 0; Index < Texts.size(); ++Index)
		{
			if (Texts[Index].rfind(Prefix, 0) == 0)
			{
				return Index;
			}
		}
		return Texts.size();
	}
};

TEST_F(FKVFabricaPageTest, OrderRowsAndRecipeListAtBothScales)
{
	AddOrder(25, -1.0);
	AddOrder(26, 90.2);
	AddOrder(27, 30.0, true);
	FKVOrder& Delivered = AddOrder(28, -5.0);
	Delivered.Delivered = true;
	FKVOrder& Cancelled = AddOrder(29, 40.0);
	Cancelled.Cancelled = true;
	for (const float Scale : {1.0f, 1.3f})
	{
		SCOPED_TRACE(Scale);
		Instance()->Preferences.TextScale = Scale;
		Instance()->SelectedSlot = 19;
		Controller()->OpenMenu(TEXT("FABRICA"));
		const std::vector<FMenuRow> Rows = DumpRows(BodyBox());
		ASSERT_GE(Rows.size(), 9u) << DescribeRows(Rows);
		EXPECT_EQ(Rows[1].Text.rfind("ALMACEN: ", 0), 0u);
		EXPECT_EQ(Rows[1].Size, ScaleTextSizeBy(14, Scale));
		EXPECT_EQ(Rows[4].Text, DesignName(25).ToUtf8() + "  |  LISTA PARA ENTREGAR | Recoger / instalar");
		EXPECT_EQ(Rows[4].Padding, FMargin());
		EXPECT_EQ(Rows[5].Text, DesignName(26).ToUtf8() + "  |  00:01:31 | Cancelar / devolver coste");
		EXPECT_EQ(Rows[5].Padding, FMargin(0.0f, 5.0f, 0.0f, 0.0f));
		EXPECT_EQ(Rows[6].Text, "KIT " + DesignName(27).ToUtf8() + "  |  00:00:30 | Cancelar / devolver coste");
		const std::vector<FMenuRow> Ready =
			DumpRows(static_cast<SBoxPanel*>(BodyBox().Get())->GetSlotAt(4)->Widget.ToSharedPtr());
		ASSERT_EQ(Ready.size(), 2u);
		EXPECT_TRUE(Ready[0].bFill) << "the text fills the row";
		EXPECT_FALSE(Ready[1].bFill) << "the button keeps its natural width";
		EXPECT_TRUE(SameColour(Ready[0].Colour, Palette::Heading));
		const std::vector<FMenuRow> Waiting =
			DumpRows(static_cast<SBoxPanel*>(BodyBox().Get())->GetSlotAt(5)->Widget.ToSharedPtr());
		EXPECT_TRUE(SameColour(Waiting[0].Colour, Palette::Amber));
		EXPECT_EQ(Rows[7].Text, "ACTUALIZAR RELOJ Y ORDENES");
		EXPECT_EQ(Rows[8].Text.rfind("RECETAS  |", 0), 0u) << "no laboratory button without the QA profile";
		EXPECT_EQ(Rows[9].Text.rfind(DesignName(19).ToUtf8() + "  [", 0), 0u) << "the selected slot's design first";
		Controller()->CloseMenu();
	}
	Instance()->SelectedSlot = 3;
	Instance()->bQaProfile = true;
	Controller()->OpenMenu(TEXT("FABRICA"));
	const std::vector<std::string> All = Texts();
	const size_t Recipes = IndexOf(All, "RECETAS  |");
	ASSERT_LT(Recipes, All.size());
	EXPECT_EQ(All[Recipes - 1], "SOLO LABORATORIO: adelantar reloj 5 min");
	EXPECT_EQ(All[Recipes + 1].rfind(DesignName(3).ToUtf8() + "  [", 0), 0u);
	const size_t First = IndexOf(All, DesignName(25).ToUtf8() + "  [");
	EXPECT_GT(First, Recipes + 1);
	EXPECT_LT(First, IndexOf(All, DesignName(26).ToUtf8() + "  [")) << "then 25 onwards";
	EXPECT_EQ(IndexOf(All, DesignName(19).ToUtf8() + "  ["), All.size()) << "slot 19's design is not listed";
}

TEST_F(FKVFabricaPageTest, LockedAndKnownRecipesAndMissingMaterials)
{
	// A known base recipe with exact materials but for one resource, where a surplus elsewhere does not help.
	const int32 Design = 19;
	const FKVPieceDesign& Piece = GetPieceDesigns()[Design];
	if (!Profile().Recipes.Contains(Design))
	{
		Profile().Recipes.Add(Design);
	}
	Profile().Resources = Piece.Cost;
	Profile().Resources[0] += 500;
	int32 Short = 1;
	while (Short < 6 && Piece.Cost[Short] == 0)
	{
		++Short;
	}
	ASSERT_LT(Short, 6);
	Profile().Resources[Short] -= 1;
	Instance()->SelectedSlot = Design;
	Controller()->OpenMenu(TEXT("FABRICA"));
	std::vector<std::string> All = Texts();
	size_t At = IndexOf(All, Piece.Name.ToUtf8() + "  [CONOCIDA]  ");
	ASSERT_LT(At, All.size());
	EXPECT_EQ(All[At + 2], "Fabricar | Reciclar pieza no equipada | Probar sin fabricar");
	EXPECT_EQ(All[At + 3], "FALTAN: " + GetResourceNames()[Short].ToUtf8() + " 1");
	Profile().Resources[Short] += 1;
	Controller()->RebuildMenu();
	All = Texts();
	EXPECT_EQ(All[At + 3], "Materiales completos; el tiempo empieza al ordenar.");

	// A locked special design: no trial button and its unlock line.
	int32 Locked = -1;
	for (int32 Each = 25; Each < GetPieceDesigns().Num() && Locked < 0; ++Each)
	{
		if (!Profile().Recipes.Contains(Each))
		{
			Locked = Each;
		}
	}
	ASSERT_GE(Locked, 0);
	const FKVPieceDesign& LockedPiece = GetPieceDesigns()[Locked];
	At = IndexOf(All, LockedPiece.Name.ToUtf8() + "  [BLOQUEADA]  ");
	ASSERT_LT(At, All.size());
	EXPECT_EQ(All[At + 2], "Fabricar | Reciclar pieza no equipada");
	const std::string Unlock = LockedPiece.Tier >= 1
		? std::string("Desbloqueo: primera extraccion y familia T0 conocida.")
		: "Desbloqueo: extraer tras " + GetFamilyNames()[LockedPiece.Family].ToUtf8();
	EXPECT_EQ(All[At + 4], Unlock);
}

TEST_F(FKVFabricaPageTest, LaboratoryClockMovesOrdersAndComesBackWhenTheSaveFails)
{
	Instance()->bQaProfile = true;
	AddOrder(26, 1000.0);
	Controller()->OpenMenu(TEXT("FABRICA"));
	const double Offset = Profile().QaClockOffset;
	const uint64 Sequence = Profile().Sequence;
	FindButtonByLabel(Root(), TEXT("SOLO LABORATORIO"))->SimulateClick();
	EXPECT_DOUBLE_EQ(Profile().QaClockOffset, Offset + 300.0);
	EXPECT_EQ(Profile().Sequence, Sequence + 1);
	EXPECT_EQ(Texts()[4], DesignName(26).ToUtf8() + "  |  00:11:40 | Cancelar / devolver coste");

	std::error_code Error;
	std::filesystem::create_directories(std::filesystem::path(Instance()->SaveDir.ToUtf8()) / "current.kvs.writing",
		Error);
	ASSERT_FALSE(Error);
	const double MaxObserved = Profile().MaxObservedUtc;
	FindButtonByLabel(Root(), TEXT("SOLO LABORATORIO"))->SimulateClick();
	EXPECT_TRUE(Instance()->bSaveBlocked);
	EXPECT_DOUBLE_EQ(Profile().QaClockOffset, Offset + 300.0) << "the offset comes back";
	EXPECT_DOUBLE_EQ(Profile().MaxObservedUtc, MaxObserved);
	EXPECT_EQ(Texts()[5], DesignName(26).ToUtf8() + "  |  00:11:40 | Cancelar / devolver coste");
}

TEST_F(FKVFabricaPageTest, OrderButtonsActOnTheirOwnOrder)
{
	const FGuid Mine = AddOrder(26, 1000.0).Id;
	Controller()->OpenMenu(TEXT("FABRICA"));
	const TSharedPtr<SButton> Cancel = FindButtonByLabel(Root(), TEXT("Cancelar / devolver coste"));
	ASSERT_TRUE(Cancel);
	// Another order inserted ahead after the page was built.
	FKVOrder Ahead;
	Ahead.Id = FGuid::NewGuid();
	Ahead.Design = 27;
	Ahead.StartUtc = Instance()->GetProfileClock();
	Ahead.EndUtc = Ahead.StartUtc + 500.0;
	Ahead.Cost = MakeCost(0, 0, 0, 0, 0, 0);
	Profile().Orders.Insert(Ahead, 0);
	Cancel->SimulateClick();
	EXPECT_FALSE(Profile().Orders[0].Cancelled) << "the inserted order is untouched";
	const FKVOrder* Own = Profile().Orders.FindByPredicate([&Mine](const FKVOrder& Order) { return Order.Id == Mine; });
	ASSERT_NE(Own, nullptr);
	EXPECT_TRUE(Own->Cancelled);

	// A ready order keeps its button until a rebuild; refreshing only rebuilds.
	const int32 Rebuilds = Controller()->GetRebuildCount();
	FindButtonByLabel(Root(), TEXT("ACTUALIZAR RELOJ Y ORDENES"))->SimulateClick();
	EXPECT_EQ(Controller()->GetRebuildCount(), Rebuilds + 1);
}
} // namespace
