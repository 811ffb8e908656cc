/*
 * Exercises the timed factory of UKVGameInstance: starting a craft or an upgrade kit, cancelling
 * it and collecting it. A table row arranges a profile, runs one operation and describes the
 * expected profile as edits to the arranged one. An order carries its start, end, cost and, for a
 * kit, the source piece, and the profile clock decides when it is finished. Cancelling works
 * before the end and returns the cost, collecting works from the end on. The later tests chain
 * operations on one profile, then check failed saves and the event lines.
 */
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Korvanthel/Data/KVCatalogue.h"

#include "Game/Support/KVArsenalTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

// The factory operations on the profile clock, one table per operation on the starting inventory (see
// KVArsenalTestSupport.h) with the clock fixed at FixedUtcSeconds; then the order lifecycles through the real
// operations with the clock moved on, and the failed saves that must not log their event.

namespace
{
using namespace KVArsenalTestSupport;

// Serves as loadout slot, as piece index and as the number for PieceGuid, because these agree in
// the starting inventory. Catalogue names count from one, so design 19 appears as SL20 in the
// event text.
constexpr int32 HandLeft = 19;
constexpr int32 Int32Max = std::numeric_limits<int32>::max();
constexpr double FanBuildSeconds = 600.0; // design 25
constexpr double KitSeconds = 1200.0;

constexpr const char* CraftStartedText = "Fabricacion iniciada. El reloj continua con el juego cerrado.";
constexpr const char* UpgradeStartedText =
	"Kit T1 en fabricacion (20 min). Puedes usar tu arma; se instala al recoger en base sin perder sus mods.";
constexpr const char* CancelledText = "Orden cancelada: materiales devueltos, tiempo perdido.";
constexpr const char* CollectedText = "Pieza entregada al arsenal. Cambiala desde EQUIPO.";
constexpr const char* RecipeLockedText = "Receta bloqueada: extrae tras completar su familia de objetivo.";
constexpr const char* CraftPendingText = "Ya existe una orden pendiente de esta receta/lado.";
constexpr const char* CraftResourcesText = "Recursos insuficientes. El botin solo se consolida al extraer.";
constexpr const char* NoUpgradeText = "Esta pieza no tiene otra mejora en el lote T0/T1.";
constexpr const char* UpgradeLockedText = "Extrae una expedicion para habilitar T1 de tus familias conocidas.";
constexpr const char* UpgradePendingText = "Ya hay una orden de esta mejora o receta/lado.";
constexpr const char* UpgradeResourcesText = "Faltan materiales para el kit de mejora.";
constexpr const char* MismatchText =
	"No se puede instalar: la pieza de origen no coincide. Orden y recursos preservados.";

// Design 25 costs 50 40 20 10 2 400; every T1 kit costs 20 12 10 8 1 150.
TArray<int32> FanCost()
{
	return MakeCost(50, 40, 20, 10, 2, 400);
}
TArray<int32> KitCost()
{
	return MakeCost(20, 12, 10, 8, 1, 150);
}

void GiveResources(UKVGameInstance& Game)
{
	// Covers two crafts of design 25, which take 100 80 40 20 4 800, so a refusal in a row that
	// uses it does not come from missing materials.
	Game.Profile->Resources = MakeCost(100, 100, 100, 100, 10, 1000);
}

// Resources for one kit and the T1 recipe of design 19.
void PrepareKit(UKVGameInstance& Game)
{
	GiveResources(Game);
	Game.Profile->Recipes.Add(34);
}

// Marks a run as active directly in the profile. The factory operations refuse during a run, and
// the rows that use this are otherwise ready to succeed, so the run is the one reason left.
void StartExpedition(UKVGameInstance& Game)
{
	Game.Profile->Run.Id = FGuid(1u, 2u, 3u, 4u);
	Game.Profile->Run.Active = true;
}

// The order StartCraft or StartUpgrade is expected to append; its id is the one the operation drew.
FKVOrder ExpectedOrder(const UKVProfile& After, const FGuid& UpgradePiece, int32 Design, double StartUtc,
	double BuildSeconds, const TArray<int32>& Cost)
{
	FKVOrder Order;
	Order.UpgradePiece = UpgradePiece;
	// The drawn id cannot be predicted, so it is copied from the result. An empty order list
	// yields an invalid id rather than a call to Last on an empty array, and the check below
	// reports it.
	Order.Id = After.Orders.IsEmpty() ? FGuid() : After.Orders.Last().Id;
	Order.Design = Design;
	Order.StartUtc = StartUtc;
	Order.EndUtc = StartUtc + BuildSeconds;
	Order.Cost = Cost;
	// A copied id compares equal to itself; this is what catches an order that was given no id.
	EXPECT_TRUE(Order.Id.IsValid());
	return Order;
}

TArray<int32> Minus(const TArray<int32>& Amounts, const TArray<int32>& Cost)
{
	TArray<int32> Result = Amounts;
	for (int32 Index = 0; Index < Result.Num(); ++Index)
	{
		// Works by position, so Cost needs at least as many entries as Amounts. With the resources
		// of GiveResources and FanCost the result is 50 60 80 90 8 600.
		Result[Index] -= Cost[Index];
	}
	return Result;
}

// ---------------------------------------------------------------------------------------------------------------
// StartCraft

class FKVStartCraft : public FOperationTable
{
};

// Rows that refuse give no edit function. Design 26 has its materials but not its recipe, while 44
// and -1 are not catalogue indices at all and must be refused as well.
const FOperationCase CraftCases[] = {
	{"StartsOnTheProfileClockAndPays", GiveResources, [](UKVGameInstance& Game) { return Game.StartCraft(25); }, true,
		CraftStartedText, 1, "craft_start", "P1-HAND-L-FAN",
		[](FProfileFields& Expected, const UKVProfile& After)
		{
			Expected.Resources = Minus(Expected.Resources, FanCost());
			// The order runs from FixedUtcSeconds to 600 s later and has no source piece, which
			// marks it as a craft rather than a kit.
			Expected.Orders.Add(ExpectedOrder(After, FGuid(), 25, FixedUtcSeconds, FanBuildSeconds, FanCost()));
		}},
	{"ClockOffsetMovesTheStart",
		[](UKVGameInstance& Game)
		{
			GiveResources(Game);
			// Shifts the profile clock, so the order runs from 300 s to 900 s after
			// FixedUtcSeconds.
			Game.Profile->QaClockOffset = 300.0;
		},
		[](UKVGameInstance& Game) { return Game.StartCraft(25); }, true, CraftStartedText, 1, "craft_start",
		"P1-HAND-L-FAN",
		[](FProfileFields& Expected, const UKVProfile& After)
		{
			Expected.Resources = Minus(Expected.Resources, FanCost());
			Expected.Orders.Add(ExpectedOrder(After, FGuid(), 25, FixedUtcSeconds + 300.0, FanBuildSeconds, FanCost()));
		}},
	{"ClockNeverBelowTheHighestSaved",
		[](UKVGameInstance& Game)
		{
			GiveResources(Game);
			// The clock is held at the highest time seen. With that 5000 s ahead of the fixed
			// time, the order runs from 5000 s to 5600 s and not from the earlier real time.
			Game.Profile->MaxObservedUtc = FixedUtcSeconds + 5000.0;
		},
		[](UKVGameInstance& Game) { return Game.StartCraft(25); }, true, CraftStartedText, 1, "craft_start",
		"P1-HAND-L-FAN",
		[](FProfileFields& Expected, const UKVProfile& After)
		{
			Expected.Resources = Minus(Expected.Resources, FanCost());
			Expected.Orders.Add(
				ExpectedOrder(After, FGuid(), 25, FixedUtcSeconds + 5000.0, FanBuildSeconds, FanCost()));
		}},
	{"ExactCostIsEnough", [](UKVGameInstance& Game) { Game.Profile->Resources = FanCost(); },
		[](UKVGameInstance& Game) { return Game.StartCraft(25); }, true, CraftStartedText, 1, "craft_start",
		"P1-HAND-L-FAN",
		[](FProfileFields& Expected, const UKVProfile& After)
		{
			// Paying the exact amount leaves zero of each; OneShortRejects marks the other side of
			// this limit with 399 instead of 400 in the last entry.
			Expected.Resources = ZeroCost();
			Expected.Orders.Add(ExpectedOrder(After, FGuid(), 25, FixedUtcSeconds, FanBuildSeconds, FanCost()));
		}},
	{"ClosedOrderOfTheDesignAllowsAnother",
		[](UKVGameInstance& Game)
		{
			GiveResources(Game);
			FKVOrder Old = MakeOrder(0, 25, FGuid(), 100.0, 700.0, FanCost());
			// A cancelled order stays in the list but no longer counts as pending, so the design
			// can be ordered again.
			Old.Cancelled = true;
			Game.Profile->Orders.Add(Old);
		},
		[](UKVGameInstance& Game) { return Game.StartCraft(25); }, true, CraftStartedText, 1, "craft_start",
		"P1-HAND-L-FAN",
		[](FProfileFields& Expected, const UKVProfile& After)
		{
			Expected.Resources = Minus(Expected.Resources, FanCost());
			Expected.Orders.Add(ExpectedOrder(After, FGuid(), 25, FixedUtcSeconds, FanBuildSeconds, FanCost()));
		}},
	{"LockedRecipeRejects", GiveResources, [](UKVGameInstance& Game) { return Game.StartCraft(26); }, false,
		RecipeLockedText, 0},
	{"OpenOrderOfTheDesignRejects",
		[](UKVGameInstance& Game)
		{
			GiveResources(Game);
			Game.Profile->Orders.Add(MakeOrder(0, 25, FGuid(), FixedUtcSeconds, FixedUtcSeconds + 600.0, FanCost()));
		},
		[](UKVGameInstance& Game) { return Game.StartCraft(25); }, false, CraftPendingText, 0},
	{"OpenKitOfTheDesignRejects",
		[](UKVGameInstance& Game)
		{
			PrepareKit(Game);
			// The pending check goes by design, so a kit that will turn a piece into design 34
			// also blocks crafting 34. The recipe is known and the materials suffice, which leaves
			// the kit as the reason.
			Game.Profile->Orders.Add(
				MakeOrder(0, 34, PieceGuid(HandLeft), FixedUtcSeconds, FixedUtcSeconds + KitSeconds, KitCost()));
		},
		[](UKVGameInstance& Game) { return Game.StartCraft(34); }, false, CraftPendingText, 0},
	{"OneShortRejects", [](UKVGameInstance& Game) { Game.Profile->Resources = MakeCost(50, 40, 20, 10, 2, 399); },
		[](UKVGameInstance& Game) { return Game.StartCraft(25); }, false, CraftResourcesText, 0},
	{"DesignOutsideTheCatalogueRefuses", GiveResources, [](UKVGameInstance& Game) { return Game.StartCraft(44); },
		false, nullptr, 0},
	{"NegativeDesignRefuses", GiveResources, [](UKVGameInstance& Game) { return Game.StartCraft(-1); }, false, nullptr,
		0},
	{"ActiveRunRefuses",
		[](UKVGameInstance& Game)
		{
			GiveResources(Game);
			StartExpedition(Game);
		},
		[](UKVGameInstance& Game) { return Game.StartCraft(25); }, false, nullptr, 0},
};

TEST_P(FKVStartCraft, MatchesTheRow)
{
	RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, FKVStartCraft, testing::ValuesIn(CraftCases), CaseName);

// ---------------------------------------------------------------------------------------------------------------
// StartUpgrade

class FKVStartUpgrade : public FOperationTable
{
};

// StartUpgrade is given a piece and derives the target design from it: piece 19 leads to 34, the
// spare fan piece of design 25 to 35. Piece 0 has no such target.
const FOperationCase UpgradeCases[] = {
	{"StartsATwentyMinuteKitOnTheEquippedPiece", PrepareKit,
		[](UKVGameInstance& Game) { return Game.StartUpgrade(PieceGuid(HandLeft)); }, true, UpgradeStartedText, 1,
		"upgrade_start", "P1-T0-SL20-T1",
		[](FProfileFields& Expected, const UKVProfile& After)
		{
			Expected.Resources = Minus(Expected.Resources, KitCost());
			Expected.Orders.Add(ExpectedOrder(After, PieceGuid(HandLeft), 34, FixedUtcSeconds, KitSeconds, KitCost()));
		}},
	{"SparePieceOfASpecialDesign",
		[](UKVGameInstance& Game)
		{
			GiveResources(Game);
			Game.Profile->Recipes.Add(35);
		},
		[](UKVGameInstance& Game) { return Game.StartUpgrade(PieceGuid(FanPieceIndex)); }, true, UpgradeStartedText, 1,
		"upgrade_start", "P1-HAND-L-FAN-T1",
		[](FProfileFields& Expected, const UKVProfile& After)
		{
			Expected.Resources = Minus(Expected.Resources, KitCost());
			Expected.Orders.Add(
				ExpectedOrder(After, PieceGuid(FanPieceIndex), 35, FixedUtcSeconds, KitSeconds, KitCost()));
		}},
	{"PieceWithoutAnUpgradeRejects", PrepareKit, [](UKVGameInstance& Game) { return Game.StartUpgrade(PieceGuid(0)); },
		false, NoUpgradeText, 0},
	{"TierOnePieceRejects",
		[](UKVGameInstance& Game)
		{
			PrepareKit(Game);
			// StartingPieceCount is the first number after the starting pieces, so the added piece
			// does not share an id with one of them. Design 34 is already T1 and leads nowhere.
			Game.Profile->Pieces.Add(FKVPiece{PieceGuid(StartingPieceCount), 34});
		},
		[](UKVGameInstance& Game) { return Game.StartUpgrade(PieceGuid(StartingPieceCount)); }, false, NoUpgradeText,
		0},
	{"LockedUpgradeRecipeRejects", GiveResources,
		[](UKVGameInstance& Game) { return Game.StartUpgrade(PieceGuid(HandLeft)); }, false, UpgradeLockedText, 0},
	{"OpenKitOfThePieceRejects",
		[](UKVGameInstance& Game)
		{
			PrepareKit(Game);
			Game.Profile->Orders.Add(
				MakeOrder(0, 34, PieceGuid(HandLeft), FixedUtcSeconds, FixedUtcSeconds + KitSeconds, KitCost()));
		},
		[](UKVGameInstance& Game) { return Game.StartUpgrade(PieceGuid(HandLeft)); }, false, UpgradePendingText, 0},
	{"OpenCraftOfTheTargetRejects",
		[](UKVGameInstance& Game)
		{
			PrepareKit(Game);
			// The empty piece id makes this a craft of design 34. It blocks the kit just as an
			// open kit blocks the craft in CraftCases.
			Game.Profile->Orders.Add(MakeOrder(0, 34, FGuid(), FixedUtcSeconds, FixedUtcSeconds + 1800.0, KitCost()));
		},
		[](UKVGameInstance& Game) { return Game.StartUpgrade(PieceGuid(HandLeft)); }, false, UpgradePendingText, 0},
	{"OneShortRejects",
		[](UKVGameInstance& Game)
		{
			PrepareKit(Game);
			// Every amount is exactly the kit's cost except the fifth, 0 instead of 1, so one
			// missing unit in one material is enough to refuse.
			Game.Profile->Resources = MakeCost(20, 12, 10, 8, 0, 150);
		},
		[](UKVGameInstance& Game) { return Game.StartUpgrade(PieceGuid(HandLeft)); }, false, UpgradeResourcesText, 0},
	{"UnownedPieceRefuses", PrepareKit, [](UKVGameInstance& Game) { return Game.StartUpgrade(UnownedGuid()); }, false,
		nullptr, 0},
	{"ActiveRunRefuses",
		[](UKVGameInstance& Game)
		{
			PrepareKit(Game);
			StartExpedition(Game);
		},
		[](UKVGameInstance& Game) { return Game.StartUpgrade(PieceGuid(HandLeft)); }, false, nullptr, 0},
};

TEST_P(FKVStartUpgrade, MatchesTheRow)
{
	RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, FKVStartUpgrade, testing::ValuesIn(UpgradeCases), CaseName);

// ---------------------------------------------------------------------------------------------------------------
// CancelOrder

class FKVCancelOrder : public FOperationTable
{
};

// An open craft of design 25 started 100 s ago, due in 500 s; its cost already paid.
void AddOpenCraft(UKVGameInstance& Game)
{
	// Adds the order directly, without taking the cost from Resources, so a refund shows up as a
	// plain gain over the arranged amounts.
	Game.Profile->Orders.Add(
		MakeOrder(0, 25, FGuid(), FixedUtcSeconds - 100.0, FixedUtcSeconds - 100.0 + FanBuildSeconds, FanCost()));
}

const FOperationCase CancelCases[] = {
	{"RefundsTheWholeCost", AddOpenCraft, [](UKVGameInstance& Game) { return Game.CancelOrder(0); }, true,
		CancelledText, 1, nullptr, nullptr,
		[](FProfileFields& Expected, const UKVProfile&)
		{
			Expected.Orders[0].Cancelled = true;
			// The arranged resources are zero, so the full refund equals the cost; the 100 s
			// already spent do not reduce it.
			Expected.Resources = FanCost();
		}},
	{"RefundStopsAtTheInt32Limit",
		[](UKVGameInstance& Game)
		{
			AddOpenCraft(Game);
			// A refund of 400 on top of 2147483646 would overflow int32. The sum is held at
			// 2147483647 while the other five amounts are refunded in full.
			Game.Profile->Resources[5] = Int32Max - 1;
		},
		[](UKVGameInstance& Game) { return Game.CancelOrder(0); }, true, CancelledText, 1, nullptr, nullptr,
		[](FProfileFields& Expected, const UKVProfile&)
		{
			Expected.Orders[0].Cancelled = true;
			Expected.Resources = MakeCost(50, 40, 20, 10, 2, Int32Max);
		}},
	{"FinishedOrderRefuses",
		[](UKVGameInstance& Game)
		{
			AddOpenCraft(Game);
			// An order whose end equals the clock counts as finished. Collecting starts at that
			// same instant, so no moment allows both.
			Game.Profile->Orders[0].EndUtc = FixedUtcSeconds;
		},
		[](UKVGameInstance& Game) { return Game.CancelOrder(0); }, false, nullptr, 0},
	{"FinishedByTheClockOffsetRefuses",
		[](UKVGameInstance& Game)
		{
			AddOpenCraft(Game);
			// The order ends 500 s after FixedUtcSeconds, so this offset puts the clock exactly on
			// its end without touching the order.
			Game.Profile->QaClockOffset = 500.0;
		},
		[](UKVGameInstance& Game) { return Game.CancelOrder(0); }, false, nullptr, 0},
	{"CancelledOrderRefuses",
		[](UKVGameInstance& Game)
		{
			AddOpenCraft(Game);
			Game.Profile->Orders[0].Cancelled = true;
		},
		[](UKVGameInstance& Game) { return Game.CancelOrder(0); }, false, nullptr, 0},
	{"DeliveredOrderRefuses",
		[](UKVGameInstance& Game)
		{
			AddOpenCraft(Game);
			// The order is still before its end, so the Delivered flag alone must stop the refund;
			// otherwise the player would keep both piece and cost.
			Game.Profile->Orders[0].Delivered = true;
		},
		[](UKVGameInstance& Game) { return Game.CancelOrder(0); }, false, nullptr, 0},
	{"IndexPastTheEndRefuses", AddOpenCraft, [](UKVGameInstance& Game) { return Game.CancelOrder(1); }, false, nullptr,
		0},
	{"NegativeIndexRefuses", AddOpenCraft, [](UKVGameInstance& Game) { return Game.CancelOrder(-1); }, false, nullptr,
		0},
	{"ActiveRunRefuses",
		[](UKVGameInstance& Game)
		{
			AddOpenCraft(Game);
			StartExpedition(Game);
		},
		[](UKVGameInstance& Game) { return Game.CancelOrder(0); }, false, nullptr, 0},
};

TEST_P(FKVCancelOrder, MatchesTheRow)
{
	RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, FKVCancelOrder, testing::ValuesIn(CancelCases), CaseName);

// ---------------------------------------------------------------------------------------------------------------
// CollectOrder

class FKVCollectOrder : public FOperationTable
{
};

// A kit of design 34 for the equipped piece 19 (carrying mod copy 1), due now.
void AddFinishedKit(UKVGameInstance& Game)
{
	// The mod is here to be kept: the expected edits for collection leave Mods alone, so losing it
	// would show up as a difference.
	Game.Profile->Loadout.Slots[HandLeft].Mods = {ModGuid(1)};
	Game.Profile->Orders.Add(
		MakeOrder(0, 34, PieceGuid(HandLeft), FixedUtcSeconds - KitSeconds, FixedUtcSeconds, KitCost()));
}

// Collecting has two paths. An order without a source piece adds a new one, while a kit changes
// the design of the named piece and keeps its id, so the number of pieces does not grow.
const FOperationCase CollectCases[] = {
	{"CraftAddsANewPiece",
		[](UKVGameInstance& Game) {
			Game.Profile->Orders.Add(
				MakeOrder(0, 25, FGuid(), FixedUtcSeconds - 700.0, FixedUtcSeconds - 100.0, FanCost()));
		},
		[](UKVGameInstance& Game) { return Game.CollectOrder(0); }, true, CollectedText, 1, nullptr, nullptr,
		[](FProfileFields& Expected, const UKVProfile& After)
		{
			Expected.Orders[0].Delivered = true;
			const FGuid NewId = After.Pieces.Last().Id;
			EXPECT_TRUE(NewId.IsValid());
			// Checked before the new piece is added to Expected, where it would always be found.
			EXPECT_FALSE(
				Expected.Pieces.ContainsByPredicate([&NewId](const FKVPiece& Piece) { return Piece.Id == NewId; }));
			Expected.Pieces.Add(FKVPiece{NewId, 25});
		}},
	{"KitIsInstalledInPlaceExactlyAtItsEnd", AddFinishedKit, [](UKVGameInstance& Game) { return Game.CollectOrder(0); },
		true, CollectedText, 1, nullptr, nullptr,
		[](FProfileFields& Expected, const UKVProfile&)
		{
			Expected.Orders[0].Delivered = true;
			Expected.Pieces[HandLeft].Design = 34;
			// An equipped slot stores the design next to the piece id, so both records have to
			// change together or the slot would describe the old part.
			Expected.Loadout.Slots[HandLeft].Part = 34;
		}},
	{"KitOfASparePieceChangesNoSlot",
		[](UKVGameInstance& Game)
		{
			Game.Profile->Orders.Add(
				MakeOrder(0, 35, PieceGuid(FanPieceIndex), FixedUtcSeconds - KitSeconds, FixedUtcSeconds, KitCost()));
		},
		[](UKVGameInstance& Game) { return Game.CollectOrder(0); }, true, CollectedText, 1, nullptr, nullptr,
		[](FProfileFields& Expected, const UKVProfile&)
		{
			Expected.Orders[0].Delivered = true;
			// No slot holds the spare piece, so the piece record is the one place besides the
			// order that changes.
			Expected.Pieces[FanPieceIndex].Design = 35;
		}},
	{"SourcePieceOfAnotherDesignRejects",
		[](UKVGameInstance& Game)
		{
			AddFinishedKit(Game);
			// Design 34 replaces design 19, but the fan piece has design 25. Installing would
			// convert the wrong piece, so the order stays uncollected and the notice says why.
			Game.Profile->Orders[0].UpgradePiece = PieceGuid(FanPieceIndex);
		},
		[](UKVGameInstance& Game) { return Game.CollectOrder(0); }, false, MismatchText, 0},
	{"SourcePieceGoneRejects",
		[](UKVGameInstance& Game)
		{
			AddFinishedKit(Game);
			Game.Profile->Orders[0].UpgradePiece = UnownedGuid();
		},
		[](UKVGameInstance& Game) { return Game.CollectOrder(0); }, false, MismatchText, 0},
	{"UnfinishedOrderRefuses",
		[](UKVGameInstance& Game)
		{
			AddFinishedKit(Game);
			// One millisecond short of the end is still too early, against the exact end accepted
			// by KitIsInstalledInPlaceExactlyAtItsEnd.
			Game.Profile->Orders[0].EndUtc = FixedUtcSeconds + 0.001;
		},
		[](UKVGameInstance& Game) { return Game.CollectOrder(0); }, false, nullptr, 0},
	{"DeliveredOrderRefuses",
		[](UKVGameInstance& Game)
		{
			AddFinishedKit(Game);
			Game.Profile->Orders[0].Delivered = true;
		},
		[](UKVGameInstance& Game) { return Game.CollectOrder(0); }, false, nullptr, 0},
	{"CancelledOrderRefuses",
		[](UKVGameInstance& Game)
		{
			AddFinishedKit(Game);
			Game.Profile->Orders[0].Cancelled = true;
		},
		[](UKVGameInstance& Game) { return Game.CollectOrder(0); }, false, nullptr, 0},
	{"IndexPastTheEndRefuses", AddFinishedKit, [](UKVGameInstance& Game) { return Game.CollectOrder(1); }, false,
		nullptr, 0},
	{"ActiveRunRefuses",
		[](UKVGameInstance& Game)
		{
			AddFinishedKit(Game);
			StartExpedition(Game);
		},
		[](UKVGameInstance& Game) { return Game.CollectOrder(0); }, false, nullptr, 0},
};

TEST_P(FKVCollectOrder, MatchesTheRow)
{
	RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, FKVCollectOrder, testing::ValuesIn(CollectCases), CaseName);

// ---------------------------------------------------------------------------------------------------------------
// Lifecycles through the real operations

using FKVFactoryLifecycle = FArsenalTest;

TEST_F(FKVFactoryLifecycle, SecondCraftIsRefusedUntilTheFirstIsCollectedOrCancelled)
{
	Game->Profile->Resources = MakeCost(500, 500, 500, 500, 50, 5000);
	ASSERT_TRUE(Game->StartCraft(25));
	EXPECT_FALSE(Game->StartCraft(25));
	EXPECT_EQ(Game->Notice.ToUtf8(), CraftPendingText);

	EXPECT_FALSE(Game->CollectOrder(0)) << "not finished yet";
	// 600000 ms are the 600 s that design 25 takes, so the collection below happens exactly at the
	// end.
	Clock.AdvanceMilliseconds(600000);
	ASSERT_TRUE(Game->CollectOrder(0));
	EXPECT_FALSE(Game->CollectOrder(0)) << "a delivered order cannot be collected again";
	EXPECT_EQ(Game->Profile->Pieces.Num(), StartingPieceCount + 1);

	ASSERT_TRUE(Game->StartCraft(25)) << "allowed again once collected";
	ASSERT_TRUE(Game->CancelOrder(1));
	EXPECT_FALSE(Game->CancelOrder(1)) << "a cancelled order is not refunded twice";
	ASSERT_TRUE(Game->StartCraft(25)) << "allowed again once cancelled";

	// History stays: one delivered, one cancelled, one open; paid twice in total, one refunded.
	ASSERT_EQ(Game->Profile->Orders.Num(), 3);
	EXPECT_TRUE(Game->Profile->Orders[0].Delivered);
	EXPECT_TRUE(Game->Profile->Orders[1].Cancelled);
	EXPECT_FALSE(Game->Profile->Orders[2].Delivered || Game->Profile->Orders[2].Cancelled);
	// Three payments and one refund leave two costs missing: 500 - 3 * 50 + 50 = 400 for the first
	// amount and 5000 - 3 * 400 + 400 = 4200 for the last.
	EXPECT_EQ(Game->Profile->Resources, MakeCost(400, 420, 460, 480, 46, 4200));
}

TEST_F(FKVFactoryLifecycle, KitEndsTwentyMinutesAfterItsStartAndInstallsOnceKeepingIdSlotAndMods)
{
	PrepareKit(*Game);
	ASSERT_TRUE(Game->SetModCopies(HandLeft, 5, 1));
	const TArray<FGuid> Mods = Game->Profile->Loadout.Slots[HandLeft].Mods;
	// Moves the clock off the fixture's start, so the times below prove that the kit begins when
	// it is ordered.
	Clock.AdvanceMilliseconds(42000);
	ASSERT_TRUE(Game->StartUpgrade(PieceGuid(HandLeft)));
	// Refers into the Orders array and would dangle if another order were appended and the array
	// grew; it is read before any further operation.
	const FKVOrder& Kit = Game->Profile->Orders.Last();
	EXPECT_DOUBLE_EQ(Kit.StartUtc, FixedUtcSeconds + 42.0);
	EXPECT_DOUBLE_EQ(Kit.EndUtc, Kit.StartUtc + KitSeconds);
	EXPECT_EQ(Game->Profile->Loadout.Slots[HandLeft].PieceId, PieceGuid(HandLeft)) << "the piece stays equipped";

	Clock.AdvanceMilliseconds(1199999);
	EXPECT_FALSE(Game->CollectOrder(0));
	Clock.AdvanceMilliseconds(1);
	ASSERT_TRUE(Game->CollectOrder(0));
	EXPECT_FALSE(Game->CollectOrder(0));
	const FKVSlot& Slot = Game->Profile->Loadout.Slots[HandLeft];
	EXPECT_EQ(Slot.PieceId, PieceGuid(HandLeft));
	EXPECT_EQ(Slot.Part, 34);
	EXPECT_EQ(Slot.Mods, Mods);
	EXPECT_EQ(Game->Profile->Pieces[HandLeft].Design, 34);
	EXPECT_EQ(Game->Profile->Pieces.Num(), StartingPieceCount);
	EXPECT_FALSE(Game->StartUpgrade(PieceGuid(HandLeft))) << "T1 is the last tier";
}

TEST_F(FKVFactoryLifecycle, OrdersKeepRunningOnTheSavedClockAfterTheOffsetIsTakenBack)
{
	Game->Profile->Resources = MakeCost(500, 500, 500, 500, 50, 5000);
	// The order will run from 600 s to 1200 s after FixedUtcSeconds, and starting it records 600 s
	// as the highest time seen.
	Game->Profile->QaClockOffset = FanBuildSeconds;
	ASSERT_TRUE(Game->StartCraft(25));
	EXPECT_DOUBLE_EQ(Game->Profile->MaxObservedUtc, FixedUtcSeconds + FanBuildSeconds);
	Game->Profile->QaClockOffset = 0.0;
	EXPECT_DOUBLE_EQ(Game->GetProfileClock(), FixedUtcSeconds + FanBuildSeconds) << "the clock does not go back";
	EXPECT_FALSE(Game->CollectOrder(0));
	// Real time catches up with the saved clock and then moves the order on as usual.
	Clock.AdvanceMilliseconds(1199999);
	// Real time is now at 1199.999 s, beyond the held 600 s and one millisecond before the end at
	// 1200 s.
	EXPECT_FALSE(Game->CollectOrder(0));
	Clock.AdvanceMilliseconds(1);
	EXPECT_FALSE(Game->CancelOrder(0)) << "a finished order can only be collected";
	EXPECT_TRUE(Game->CollectOrder(0));
}

// A failed critical save keeps the change in memory, blocks saving, and writes no event: the event would report
// something that no file holds.
struct FFailedSaveCase
{
	const char* Name;
	std::function<void(UKVGameInstance&)> Arrange;
	std::function<bool(UKVGameInstance&)> Act;
	std::function<bool(const UKVProfile&)> IsChangedInMemory;
};

TEST_F(FKVFactoryLifecycle, FailedSaveReturnsFalseBlocksSavingAndLogsNoEvent)
{
	const FFailedSaveCase Cases[] = {
		{"StartCraft", GiveResources, [](UKVGameInstance& Game) { return Game.StartCraft(25); },
			[](const UKVProfile& Profile) { return Profile.Orders.Num() == 1; }},
		{"StartUpgrade", PrepareKit, [](UKVGameInstance& Game) { return Game.StartUpgrade(PieceGuid(HandLeft)); },
			[](const UKVProfile& Profile) { return Profile.Orders.Num() == 1; }},
		{"SetModCopies", nullptr, [](UKVGameInstance& Game) { return Game.SetModCopies(HandLeft, 5, 1); },
			[](const UKVProfile& Profile) { return Profile.Loadout.Slots[HandLeft].Mods.Num() == 1; }},
		{"EquipPiece", nullptr,
			[](UKVGameInstance& Game) { return Game.EquipPiece(HandLeft, PieceGuid(FanPieceIndex)); },
			[](const UKVProfile& Profile) { return Profile.Loadout.Slots[HandLeft].Part == 25; }},
	};
	for (const FFailedSaveCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// A folder per row keeps the obstruction and the files of one row away from the next.
		UKVGameInstance* const Store = NewStore(Folder.NativePath() + "/" + Case.Name);
		// Two rows expect exactly one order, so each store needs its own copy of the profile
		// instead of sharing what earlier rows changed.
		Store->Profile = DuplicateProfile(Game->Profile, Store);
		if (Case.Arrange)
		{
			Case.Arrange(*Store);
		}
		ObstructStagedFile(*Store);
		const std::string EpochBefore = ReadBytes(At(*Store, "commit.epoch"));

		EXPECT_FALSE(Case.Act(*Store));
		EXPECT_TRUE(Store->bSaveBlocked);
		EXPECT_EQ(Store->SaveError.ToUtf8(), "No se pudo escribir el nuevo guardado.");
		// Unlike a key rebind that cannot be saved, the change is not taken back here; the blocked
		// store refuses further operations, so play cannot build on unsaved state.
		EXPECT_TRUE(Case.IsChangedInMemory(*Store->Profile));
		EXPECT_TRUE(EventLines(*Store).empty());
		EXPECT_EQ(ReadBytes(At(*Store, "commit.epoch")), EpochBefore);
		EXPECT_FALSE(Store->ClearAllMods()) << "every later operation refuses";
	}
}

TEST_F(FKVFactoryLifecycle, EventLinesFollowTheOrderOfTheSuccessfulOperations)
{
	PrepareKit(*Game);
	ASSERT_TRUE(Game->StartCraft(0));
	ASSERT_TRUE(Game->SetModCopies(HandLeft, 5, 1));
	ASSERT_TRUE(Game->StartUpgrade(PieceGuid(HandLeft)));
	// Refused because the first order is still open, so it must add no fourth line.
	EXPECT_FALSE(Game->StartCraft(0));
	const std::vector<std::string> Lines = EventLines(*Game);
	ASSERT_EQ(Lines.size(), 3u);
	EXPECT_NE(Lines[0].find(EventKeys("craft_start", "P1-T0-SL01")), std::string::npos) << Lines[0];
	EXPECT_NE(Lines[1].find(EventKeys("mod_count", "slot=19 kind=5 copies=1 valid=1")), std::string::npos) << Lines[1];
	EXPECT_NE(Lines[2].find(EventKeys("upgrade_start", "P1-T0-SL20-T1")), std::string::npos) << Lines[2];
	EXPECT_NE(Lines[0].find("\"qa\":false,\"automation\":false,\"runId\":\"00000000000000000000000000000000\""),
		std::string::npos)
		<< Lines[0];
}
} // namespace
