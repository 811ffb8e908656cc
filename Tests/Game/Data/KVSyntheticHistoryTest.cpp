/*
 * Checks the generator that gives a profile a long made-up history. For N orders it puts N pieces
 * and 2N mods in front of the owned ones and replaces the order list with N finished or cancelled
 * orders, one day apart. The tests reach it in two ways: through the profile's own method, which
 * takes its time from the clock, and through KVSyntheticHistory::AddToProfile, which is handed the
 * time and the choice of upgrade orders. The last test confirms that a valid active profile still
 * validates afterwards.
 */
#include "Korvanthel/Data/KVSyntheticHistory.h"

#include "Core/Guid.h"
#include "Core/ManualClock.h"
#include "Core/ScopedClockOverride.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVProfileValidation.h"
#include "Korvanthel/KVModule.h"

#include "Game/Support/KVActiveRunFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
constexpr int64 NowUtcMilliseconds = 1'800'000'000'250;
// The same instant as above in seconds, so change both together. A quarter second has an exact
// binary form, so no rounding enters here.
constexpr double NowUtc = 1'800'000'000.25;
constexpr double DaySeconds = 86400.0;
constexpr double HalfHourSeconds = 1800.0;

const FGuid OwnedPieceA(1, 2, 3, 4);
const FGuid OwnedPieceB(5, 6, 7, 8);

class FKVSyntheticHistoryTest : public testing::Test
{
protected:
	void SetUp() override
	{
		KVRegisterModule();
		Profile = NewProfileObject(nullptr);
		// Designs 40 and 41, like the mod kinds 11, 10 and 9 below, lie outside what four
		// synthetic orders produce, so an owned entry in the wrong place shows up.
		Profile->Pieces = {FKVPiece{OwnedPieceA, 40}, FKVPiece{OwnedPieceB, 41}};
		Profile->Mods = {FKVModCopy{FGuid(9, 9, 9, 1), 11}, FKVModCopy{FGuid(9, 9, 9, 2), 10},
			FKVModCopy{FGuid(9, 9, 9, 3), 9}};
		// Both orders share one id, so if they survived the call they would break the uniqueness
		// check as well as the count.
		FKVOrder Open;
		Open.Id = FGuid(7, 7, 7, 7);
		Open.Design = 3;
		Profile->Orders = {Open, Open};
	}

	// Every piece, mod and order id of the profile is valid and none repeats.
	void ExpectIdsValidAndUnique() const
	{
		// Ids of all three lists go into one set, so a clash between a piece and an order counts
		// too. A repeat raises Total but not the set's size.
		std::set<FGuid> Seen;
		int32 Total = 0;
		auto Note = [&](const FGuid& Id)
		{
			EXPECT_TRUE(Id.IsValid());
			Seen.insert(Id);
			++Total;
		};
		for (const FKVPiece& Piece : Profile->Pieces)
		{
			Note(Piece.Id);
		}
		for (const FKVModCopy& Mod : Profile->Mods)
		{
			Note(Mod.Id);
		}
		for (const FKVOrder& Order : Profile->Orders)
		{
			Note(Order.Id);
		}
		EXPECT_EQ(static_cast<int32>(Seen.size()), Total);
	}

	UKVProfile* Profile = nullptr;
};

TEST_F(FKVSyntheticHistoryTest, FourOrdersOnTwoPiecesAndThreeModsPrependsAndReplacesTheHistory)
{
	FManualClock Clock(NowUtcMilliseconds);
	// The method takes no time argument, so the override supplies it. Clock is declared first and
	// therefore outlives the override that refers to it.
	FScopedClockOverride Override(Clock);
	Profile->AddSyntheticLargeState(4);

	ASSERT_EQ(Profile->Pieces.Num(), 6);
	for (int32 Index = 0; Index < 4; ++Index)
	{
		EXPECT_EQ(Profile->Pieces[Index].Design, Index);
	}
	EXPECT_EQ(Profile->Pieces[4], (FKVPiece{OwnedPieceA, 40}));
	EXPECT_EQ(Profile->Pieces[5], (FKVPiece{OwnedPieceB, 41}));

	ASSERT_EQ(Profile->Mods.Num(), 11);
	// Two mods per order give 2 * 4 = 8 new ones; the three owned mods follow at 8 to 10 in their
	// old order.
	for (int32 Index = 0; Index < 8; ++Index)
	{
		EXPECT_EQ(Profile->Mods[Index].Kind, Index);
	}
	EXPECT_EQ(Profile->Mods[8].Kind, 11);
	EXPECT_EQ(Profile->Mods[10].Id, FGuid(9, 9, 9, 3));

	// Order i starts (4 - i) days and half an hour before now; only order 0 is cancelled.
	const double ExpectedStart[] = {NowUtc - 4 * DaySeconds - HalfHourSeconds,
		NowUtc - 3 * DaySeconds - HalfHourSeconds, NowUtc - 2 * DaySeconds - HalfHourSeconds,
		NowUtc - DaySeconds - HalfHourSeconds};
	ASSERT_EQ(Profile->Orders.Num(), 4);
	for (int32 Index = 0; Index < 4; ++Index)
	{
		SCOPED_TRACE(Index);
		const FKVOrder& Order = Profile->Orders[Index];
		const FKVPieceDesign& Design = GetPieceDesigns()[Index];
		EXPECT_FALSE(Order.UpgradePiece.IsValid());
		EXPECT_EQ(Order.Design, Index);
		EXPECT_DOUBLE_EQ(Order.StartUtc, ExpectedStart[Index]);
		EXPECT_DOUBLE_EQ(Order.EndUtc, ExpectedStart[Index] + Design.BuildSeconds);
		EXPECT_EQ(Order.Cost, Design.Cost);
		EXPECT_EQ(Order.Cancelled, Index == 0);
		EXPECT_EQ(Order.Delivered, Index != 0);
	}
	ExpectIdsValidAndUnique();
}

TEST_F(FKVSyntheticHistoryTest, CountsOutsideTheRangeKeepCopiesAndOnlyEmptyTheOrders)
{
	// The last value is the smallest int32, written as a subtraction because 2147483648 alone does
	// not fit in an int.
	for (const int32 Count : {0, -1, -2147483647 - 1})
	{
		SCOPED_TRACE(Count);
		// Each count needs a fresh profile: the previous pass emptied Orders, which would make the
		// last check below pass by itself.
		SetUp();
		Profile->AddSyntheticLargeState(Count);
		ASSERT_EQ(Profile->Pieces.Num(), 2);
		EXPECT_EQ(Profile->Pieces[0].Id, OwnedPieceA);
		EXPECT_EQ(Profile->Mods.Num(), 3);
		EXPECT_EQ(Profile->Orders.Num(), 0);
	}
}

// The catalogues hold 44 designs and 12 mod kinds, so piece 49 gets design 49 - 44 = 5 and mod 99
// gets kind 99 - 96 = 3.
TEST_F(FKVSyntheticHistoryTest, DesignsAndKindsWrapAroundTheCatalogues)
{
	Profile->AddSyntheticLargeState(50);
	ASSERT_EQ(Profile->Pieces.Num(), 52);
	ASSERT_EQ(Profile->Mods.Num(), 103);
	ASSERT_EQ(Profile->Orders.Num(), 50);
	EXPECT_EQ(Profile->Pieces[43].Design, 43);
	EXPECT_EQ(Profile->Pieces[44].Design, 0);
	EXPECT_EQ(Profile->Pieces[49].Design, 5);
	EXPECT_EQ(Profile->Mods[11].Kind, 11);
	EXPECT_EQ(Profile->Mods[12].Kind, 0);
	EXPECT_EQ(Profile->Mods[99].Kind, 3);
	EXPECT_EQ(Profile->Orders[44].Design, 0);
	EXPECT_TRUE(Profile->Orders[44].Cancelled);
	EXPECT_TRUE(Profile->Orders[49].Delivered);
	ExpectIdsValidAndUnique();
}

TEST_F(FKVSyntheticHistoryTest, EveryThirdOrderNamesAnUpgradePieceTheProfileDoesNotOwn)
{
	KVSyntheticHistory::AddToProfile(*Profile, 128, NowUtc, EKVSyntheticUpgrades::EveryThirdOrder);
	ASSERT_EQ(Profile->Orders.Num(), 128);
	// Collected after the call, so it holds the synthetic pieces as well as the two original ones.
	std::set<FGuid> Owned;
	for (const FKVPiece& Piece : Profile->Pieces)
	{
		Owned.insert(Piece.Id);
	}
	std::set<FGuid> Upgrades;
	int32 Cancelled = 0;
	for (int32 Index = 0; Index < Profile->Orders.Num(); ++Index)
	{
		const FKVOrder& Order = Profile->Orders[Index];
		EXPECT_EQ(Order.UpgradePiece.IsValid(), Index % 3 == 0) << Index;
		if (Order.UpgradePiece.IsValid())
		{
			EXPECT_EQ(Owned.count(Order.UpgradePiece), 0u) << Index;
			Upgrades.insert(Order.UpgradePiece);
		}
		Cancelled += Order.Cancelled ? 1 : 0;
	}
	// Indexes 0, 3, ... 126 make 43 orders, and 43 distinct ids show that none is reused. Every
	// fourth order is cancelled, which gives 128 / 4 = 32.
	EXPECT_EQ(Upgrades.size(), 43u);
	EXPECT_EQ(Cancelled, 32);
	EXPECT_DOUBLE_EQ(Profile->Orders[127].StartUtc, NowUtc - DaySeconds - HalfHourSeconds);
	EXPECT_DOUBLE_EQ(Profile->Orders[0].StartUtc, NowUtc - 128 * DaySeconds - HalfHourSeconds);
}

// The checks save and reload the synthetic profile mid-expedition: it must pass the load-time validation in both
// shapes, with an active run and its orders naming no owned piece.
TEST_F(FKVSyntheticHistoryTest, ValidActiveProfileStaysValidInBothShapes)
{
	for (const EKVSyntheticUpgrades Upgrades : {EKVSyntheticUpgrades::None, EKVSyntheticUpgrades::EveryThirdOrder})
	{
		UKVProfile* Active = KVActiveRunFixture::NewActiveRunProfile();
		FString Message;
		// Checked before anything is added, so a later failure can be put down to the synthetic
		// history.
		ASSERT_TRUE(ValidateProfileStructure(Active, Message)) << Message.ToUtf8();
		KVSyntheticHistory::AddToProfile(*Active, 512, NowUtc, Upgrades);
		EXPECT_TRUE(ValidateProfileStructure(Active, Message)) << Message.ToUtf8();
	}
}
} // namespace
