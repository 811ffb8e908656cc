// The FABRICA page on the real engine: the time format, the order rows fixed at build time, the recipe list, the
// laboratory clock and its put-back, and the order buttons bound to their own order.

#include "Core/Guid.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/UI/KVEquipoText.h"
#include "Korvanthel/UI/KVUI.h"
#include "Game/Support/KVMenuTestSupport.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
		// Fractions round up, so 90.2 counts as 91 seconds, or 00:01:31. Negative values and NaN
		// give zero. Hours neither wrap at 24 nor stop at two digits. Huge values and infinity
		// stop at 1e15 seconds, which is 277777777777 hours, 46 minutes and 40 seconds.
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
		// A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
		// controller without checking it again.
		ASSERT_NE(Controller(), nullptr);
	}

	UKVProfile& Profile() { return *Instance()->Profile; }

	// Puts an order straight into the profile without the page and without spending materials. A
	// negative SecondsLeft makes it ready at once. The returned reference points into the array,
	// so use it before the next order is added, which may move the elements.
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
			// An order that names a piece to upgrade is listed as a kit; this needs at least one
			// owned piece in the profile.
			Order.UpgradePiece = Profile().Pieces[0].Id;
		}
		Profile().Orders.Add(Order);
		return Profile().Orders.Last();
	}

	// Keeps the rows in page order, so an index found here can be used to reach the rows around
	// it.
	std::vector<std::string> Texts() const
	{
		std::vector<std::string> All;
		for (const FMenuRow& Row : DumpRows(BodyBox()))
		{
			All.push_back(Row.Text);
		}
		return All;
	}

	// Finds the first row that starts with Prefix. The size of the list means not found, so
	// callers must check for it before they index with the result.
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
	// Of these five orders, only 25 (ready), 26 (waiting) and 27 (a kit) may show, on rows 4 to 6.
	// The delivered and cancelled ones are skipped, which puts the refresh button on row 7.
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
		// The slot and the text scale are set before the menu opens, because the page reads them
		// while it is built.
		Instance()->SelectedSlot = 19;
		Controller()->OpenMenu(TEXT("FABRICA"));
		const std::vector<FMenuRow> Rows = DumpRows(BodyBox());
		ASSERT_GE(Rows.size(), 9u) << DescribeRows(Rows);
		EXPECT_EQ(Rows[1].Text.rfind("ALMACEN: ", 0), 0u);
		EXPECT_EQ(Rows[1].Size, ScaleTextSizeBy(14, Scale));
		EXPECT_EQ(Rows[4].Text, DesignName(25).ToUtf8() + "  |  LISTA PARA ENTREGAR | Recoger / instalar");
		EXPECT_EQ(Rows[4].Padding, FMargin());
		EXPECT_EQ(Rows[5].Text, DesignName(26).ToUtf8() + "  |  00:01:31 | Cancelar / devolver coste");
		// Only the first order row has no padding; later ones keep 5 units above them.
		EXPECT_EQ(Rows[5].Padding, FMargin(0.0f, 5.0f, 0.0f, 0.0f));
		EXPECT_EQ(Rows[6].Text, "KIT " + DesignName(27).ToUtf8() + "  |  00:00:30 | Cancelar / devolver coste");
		// Panel slot 4 is the row checked as Rows[4]. Dumped by itself, it splits into its text
		// and its button, so the fill and colour of each part can be checked.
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
	// The laboratory button adds a row, so the recipes are located by their heading here and not
	// by a fixed index.
	const size_t Recipes = IndexOf(All, "RECETAS  |");
	ASSERT_LT(Recipes, All.size());
	EXPECT_EQ(All[Recipes - 1], "SOLO LABORATORIO: adelantar reloj 5 min");
	EXPECT_EQ(All[Recipes + 1].rfind(DesignName(3).ToUtf8() + "  [", 0), 0u);
	// The two spaces and bracket after the name pick out a recipe title; an order row for the same
	// design has a bar there instead.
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
	// The stock equals the cost exactly, then resource 0 gets 500 extra. One unit is later taken
	// from another resource, so exactly one shortage of 1 is expected.
	Profile().Resources = Piece.Cost;
	Profile().Resources[0] += 500;
	int32 Short = 1;
	// Starts at 1 to leave the surplus resource alone and skips resources the recipe does not use,
	// since there would be nothing to run short of.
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
	// Offsets from the title row: +2 holds the buttons, +3 the materials line and +4, for a locked
	// recipe, the unlock line.
	EXPECT_EQ(All[At + 2], "Fabricar | Reciclar pieza no equipada | Probar sin fabricar");
	EXPECT_EQ(All[At + 3], "FALTAN: " + GetResourceNames()[Short].ToUtf8() + " 1");
	Profile().Resources[Short] += 1;
	// The page text is fixed when built, so the restored unit shows only after a rebuild. The rows
	// keep their places, which lets At be used again.
	Controller()->RebuildMenu();
	All = Texts();
	EXPECT_EQ(All[At + 3], "Materiales completos; el tiempo empieza al ordenar.");

	// A locked special design: no trial button and its unlock line.
	int32 Locked = -1;
	// The search begins at 25 because the page lists designs from there on whatever slot is
	// selected, so the locked one found is sure to have a row.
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
	// From tier 1 up the unlock line is a fixed sentence; below that it names the design's own
	// family.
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
	// The click saves the profile once, which raises the sequence by one.
	EXPECT_EQ(Profile().Sequence, Sequence + 1);
	// 1000 seconds less the 300 skipped leaves 700, shown as 00:11:40.
	EXPECT_EQ(Texts()[4], DesignName(26).ToUtf8() + "  |  00:11:40 | Cancelar / devolver coste");

	std::error_code Error;
	// A directory takes the name of the file that a save writes to, so the next save fails.
	std::filesystem::create_directories(std::filesystem::path(Instance()->SaveDir.ToUtf8()) / "current.kvs.writing",
		Error);
	ASSERT_FALSE(Error);
	// Read after the first, successful click, so the failed one must restore this value and not
	// the one from the start.
	const double MaxObserved = Profile().MaxObservedUtc;
	FindButtonByLabel(Root(), TEXT("SOLO LABORATORIO"))->SimulateClick();
	EXPECT_TRUE(Instance()->bSaveBlocked);
	EXPECT_DOUBLE_EQ(Profile().QaClockOffset, Offset + 300.0) << "the offset comes back";
	EXPECT_DOUBLE_EQ(Profile().MaxObservedUtc, MaxObserved);
	// The order sits one row lower than before but still shows 00:11:40, so the page was rebuilt
	// with the restored offset.
	EXPECT_EQ(Texts()[5], DesignName(26).ToUtf8() + "  |  00:11:40 | Cancelar / devolver coste");
}

TEST_F(FKVFabricaPageTest, OrderButtonsActOnTheirOwnOrder)
{
	// The id is copied, not kept as a reference into the array, because the insert below moves the
	// orders.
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
	// Inserting at 0 pushes the first order to index 1. A button that remembered its index would
	// now cancel the wrong order; one bound to the id still finds its own.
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

// The "Fabricar" button of Design's recipe: in the button row two rows below its title.
TSharedPtr<SButton> CraftButtonOf(const TSharedPtr<SWidget>& Body, int32 Design)
{
	const SBoxPanel* Box = static_cast<const SBoxPanel*>(Body.Get());
	const FString Title = DesignName(Design) + TEXT("  [");
	// The bound keeps the button row two places on inside the panel. If no title matches, the
	// result is null and the caller must check it.
	for (int32 Index = 0; Index + 2 < Box->NumSlots(); ++Index)
	{
		if (GatherText(Box->GetSlotAt(Index)->Widget.ToSharedPtr()).StartsWith(Title, ESearchCase::CaseSensitive))
		{
			return FindButtonByLabel(Box->GetSlotAt(Index + 2)->Widget.ToSharedPtr(), TEXT("Fabricar"));
		}
	}
	return nullptr;
}

// "HH:MM:SS" of whole seconds, written here for the expectations.
std::string ClockText(int64 Seconds)
{
	// Hours are not wrapped: 3661 seconds give 01:01:01 and 360000 give 100:00:00.
	char Text[32];
	std::snprintf(Text, sizeof(Text), "%02lld:%02lld:%02lld", static_cast<long long>(Seconds / 3600),
		static_cast<long long>(Seconds / 60 % 60), static_cast<long long>(Seconds % 60));
	return Text;
}

TEST_F(FKVFabricaPageTest, WalkCraftsAnOrderWaitsForItAndCollectsIt)
{
	constexpr int32 Design = EKVPieceDesign::HandLeftFan; // a starting recipe
	const FKVPieceDesign& Piece = GetPieceDesigns()[Design];
	ASSERT_TRUE(Profile().Recipes.Contains(Design));
	Profile().Resources = {500, 500, 500, 500, 50, 500};
	const auto CountOwned = [this]()
	{
		int32 Count = 0;
		for (const FKVPiece& Each : Profile().Pieces)
		{
			Count += Each.Design == Design ? 1 : 0;
		}
		return Count;
	};
	// The profile may already own copies of this design, so collecting is checked as one more than
	// this count.
	const int32 Owned = CountOwned();
	const std::filesystem::path Events = std::filesystem::path(Instance()->SaveDir.ToUtf8()) / "events.jsonl";
	std::error_code Ignored;
	// Clears earlier events so that the craft's line is the only one expected; a file that does
	// not exist is no error here.
	std::filesystem::remove(Events, Ignored);

	Controller()->OpenMenu(TEXT("MISION"));
	RunFrames(1);
	ASSERT_TRUE(ClickButton(TEXT("FABRICA")));
	ASSERT_EQ(Instance()->MenuPage, FString(TEXT("FABRICA")));
	RunFrames(1);
	const TSharedPtr<SButton> Craft = CraftButtonOf(BodyBox(), Design);
	ASSERT_TRUE(Craft);
	ASSERT_TRUE(ScrollIntoView(*Craft));
	// A weak pointer does not keep the old widget tree alive, so it reads as null once the rebuild
	// has released the tree.
	const TWeakPtr<SWidget> Tree = Controller()->MenuWidget;
	ClickWidget(Craft);
	EXPECT_FALSE(Tree.Pin()) << "the click rebuilt the page";
	EXPECT_EQ(Instance()->Notice, FString(TEXT("Fabricacion iniciada. El reloj continua con el juego cerrado.")));
	ASSERT_EQ(Profile().Orders.Num(), 1);
	// A copy, so its times stay readable whatever later happens to the array.
	const FKVOrder Order = Profile().Orders[0];
	EXPECT_EQ(Order.Design, Design);
	EXPECT_DOUBLE_EQ(Order.EndUtc - Order.StartUtc, Piece.BuildSeconds);
	for (int32 Resource = 0; Resource < EKVResource::Num; ++Resource)
	{
		// Every resource must drop by exactly its cost from the stock set above, where index 4
		// began at 50 and the rest at 500.
		EXPECT_EQ(Profile().Resources[Resource], (Resource == 4 ? 50 : 500) - Piece.Cost[Resource]);
	}
	// The event line, written once with the design's id as its detail.
	std::ifstream In(Events);
	std::vector<std::string> Lines;
	for (std::string Line; std::getline(In, Line);)
	{
		Lines.push_back(Line);
	}
	ASSERT_EQ(Lines.size(), 1u);
	EXPECT_NE(Lines[0].find("\"craft_start\""), std::string::npos) << Lines[0];
	EXPECT_NE(Lines[0].find("\"" + Piece.Id.ToUtf8() + "\""), std::string::npos) << Lines[0];

	// The order is listed with its whole build time, fixed when the page was built.
	const std::string Waiting =
		DesignName(Design).ToUtf8() + "  |  " + ClockText(static_cast<int64>(std::ceil(Piece.BuildSeconds)));
	EXPECT_EQ(Texts()[4], Waiting + " | Cancelar / devolver coste");
	// Adding one second before cutting to whole seconds always lands after the end: a build of
	// 90.5 seconds moves the clock by 91.
	Clock.SetUtcUnixMilliseconds(StartUtcMilliseconds + static_cast<int64>(Piece.BuildSeconds + 1.0) * 1000);
	RunFrames(2);
	EXPECT_EQ(Texts()[4], Waiting + " | Cancelar / devolver coste") << "the countdown does not tick by itself";
	ASSERT_TRUE(ClickButton(TEXT("ACTUALIZAR RELOJ Y ORDENES")));
	EXPECT_EQ(Texts()[4], DesignName(Design).ToUtf8() + "  |  LISTA PARA ENTREGAR | Recoger / instalar");

	// Collecting delivers the piece and re-applies the build in the base.
	AKVPawn* Mech = GameMode()->Robot;
	ASSERT_NE(Mech, nullptr);
	// An impossible health value serves as a marker: only re-applying the build can make it
	// positive again.
	Mech->State.Health = -1.0f;
	ASSERT_TRUE(ClickButton(TEXT("Recoger / instalar")));
	EXPECT_EQ(Instance()->Notice, FString(TEXT("Pieza entregada al arsenal. Cambiala desde EQUIPO.")));
	EXPECT_TRUE(Profile().Orders[0].Delivered);
	EXPECT_EQ(CountOwned(), Owned + 1);
	EXPECT_GT(Mech->State.Health, 0.0f) << "the build was re-applied";
	EXPECT_EQ(Texts()[4], "ACTUALIZAR RELOJ Y ORDENES") << "a delivered order is not listed";
}
} // namespace
