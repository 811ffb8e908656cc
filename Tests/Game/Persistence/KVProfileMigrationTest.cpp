/*
 * Tests the upgrade of older profiles, first step by step and then through the store. Each
 * FKVProfileMigration step edits the profile in place and returns whether it changed anything.
 * UKVGameInstance::MigrateProfile runs the steps in memory and extends the notice, while a load
 * also saves the migrated result. The store tests start from one outdated profile, so they can
 * follow the same changes from memory to disk and into a second load.
 */
#include "Korvanthel/Persistence/KVProfileMigration.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Game/Support/KVSnapshotFixture.h"
#include "Game/Support/KVStoreTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
using KVStoreTestSupport::FStoreTest;

// A whole number of seconds, so adding the build times is exact in a double and the end times can
// be compared with EXPECT_EQ.
constexpr double StartUtc = 1700000000.0;
constexpr double NaND = std::numeric_limits<double>::quiet_NaN();
constexpr int32 FanHandDesign = EKVPieceDesign::HandLeftFan; // built in 600 s
constexpr int32 KneeModKind = 8;                             // a situational mod for the knees: no stat cost
// The leading line break belongs to the note and stays even when the notice was empty before, as
// the load test expects.
constexpr const char* RevisionNote =
	"\nRevision 0.3: cinco espacios; copias sobrantes libres en inventario, sin perder piezas.";

// The design number goes into the last word of the id. An order that is no upgrade keeps a default
// UpgradePiece.
FKVOrder OpenOrder(int32 Design, bool bUpgrade, double BuildSeconds)
{
	FKVOrder Order;
	Order.Id = FGuid(0x1234u, 0u, 0u, static_cast<uint32>(Design));
	Order.UpgradePiece = bUpgrade ? FGuid(0x99u, 0u, 0u, 1u) : FGuid();
	Order.Design = Design;
	Order.StartUtc = StartUtc;
	Order.EndUtc = StartUtc + BuildSeconds;
	Order.Cost = ZeroCost();
	return Order;
}

TEST(FKVProfileMigration, OpenOrdersNeverTakeLongerThanTheirBuildTime)
{
	struct FBuildCase
	{
		const char* Name;
		FKVOrder Order;
		double ExpectedEndUtc;
	};
	FKVOrder Delivered = OpenOrder(FanHandDesign, false, 5000.0);
	Delivered.Delivered = true;
	FKVOrder Cancelled = OpenOrder(FanHandDesign, false, 5000.0);
	Cancelled.Cancelled = true;
	// Every ordered comparison with NaN is false, so a plain test for "end later than limit" would
	// leave this order untouched.
	FKVOrder NotANumber = OpenOrder(FanHandDesign, false, 0.0);
	NotANumber.EndUtc = NaND;
	// The limit is StartUtc plus the design's build time: 600 s for the fan hand, 1200 s for
	// design 34. An end at StartUtc + 1200 for the fan hand thus moves back to StartUtc + 600, and
	// one at + 300 stays. EKVPieceDesign::Num is no design, so it has no limit to apply.
	const FBuildCase Cases[] = {
		{"LongerNewPieceIsShortened", OpenOrder(FanHandDesign, false, 1200.0), StartUtc + 600.0},
		{"LongerUpgradeIsShortenedTo1200", OpenOrder(34, true, 1800.0), StartUtc + 1200.0},
		{"ShorterStays", OpenOrder(FanHandDesign, false, 300.0), StartUtc + 300.0},
		{"ExactLimitStays", OpenOrder(FanHandDesign, false, 600.0), StartUtc + 600.0},
		{"DeliveredStays", Delivered, StartUtc + 5000.0},
		{"CancelledStays", Cancelled, StartUtc + 5000.0},
		{"UnknownDesignStays", OpenOrder(EKVPieceDesign::Num, false, 5000.0), StartUtc + 5000.0},
		{"NaNEndBecomesTheLimit", NotANumber, StartUtc + 600.0},
	};
	for (const FBuildCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UKVProfile* const Profile = NewProfileObject(nullptr);
		Profile->Orders = {Case.Order};
		// Negated equality rather than a less-than, so that the NaN end also counts as a change.
		const bool bExpectChange = !(Case.Order.EndUtc == Case.ExpectedEndUtc);
		EXPECT_EQ(FKVProfileMigration::ShortenOpenBuildTimes(*Profile), bExpectChange);
		EXPECT_EQ(Profile->Orders[0].EndUtc, Case.ExpectedEndUtc);
		// A second pass must report no change, or every load would find something to save again.
		EXPECT_FALSE(FKVProfileMigration::ShortenOpenBuildTimes(*Profile));
	}
}

TEST(FKVProfileMigration, FiveModSpacesOnlyOutsideAnExpeditionAndBelowRevision3)
{
	const TArray<FGuid> SevenMods = {FGuid(1, 0, 0, 0), FGuid(2, 0, 0, 0), FGuid(3, 0, 0, 0), FGuid(4, 0, 0, 0),
		FGuid(5, 0, 0, 0), FGuid(6, 0, 0, 0), FGuid(7, 0, 0, 0)};
	for (const int32 Revision : {1, 2, 3})
	{
		for (const bool bActive : {false, true})
		{
			SCOPED_TRACE(testing::Message() << "revision " << Revision << (bActive ? " active" : " idle"));
			UKVProfile* const Profile = NewProfileObject(nullptr);
			Profile->Loadout.BalanceRevision = Revision;
			Profile->Loadout.Slots.SetNum(25);
			Profile->Loadout.Slots[4].Mods = SevenMods;
			Profile->Run.Active = bActive;
			// During an expedition the revision must stay old along with the mods, so that the cut
			// is still due later. Revision 2 when idle ends with five mods and revision 3;
			// revision 2 when active keeps seven mods and revision 2.
			const bool bExpectCut = Revision < 3 && !bActive;
			EXPECT_EQ(FKVProfileMigration::CutToFiveModSpaces(*Profile), bExpectCut);
			EXPECT_EQ(Profile->Loadout.BalanceRevision, bExpectCut ? 3 : Revision);
			const TArray<FGuid> FirstFive = {SevenMods[0], SevenMods[1], SevenMods[2], SevenMods[3], SevenMods[4]};
			EXPECT_EQ(Profile->Loadout.Slots[4].Mods, bExpectCut ? FirstFive : SevenMods);
		}
	}
}

TEST(FKVProfileMigration, UpgradeRecipesFollowTheirUnlockedBaseDesigns)
{
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	// The cases below rely on the catalogue linking an upgrade to its base design, so a changed
	// link stops the test here.
	ASSERT_EQ(Designs[EKVPieceDesign::HandLeftLineUpgrade].BaseDesign, EKVBodySlot::HandLeft);
	struct FRecipeCase
	{
		const char* Name;
		TArray<int32> Families;
		bool bQaProfile;
		TArray<int32> Recipes;
		TArray<int32> Expected;
	};
	// Recipe 34 is added when its base 19 is unlocked and either family 2 is complete or the
	// profile is a QA one. It goes at the end: {19} becomes {19, 34}, while {34, 19} keeps its
	// order.
	const FRecipeCase Cases[] = {
		{"NoFamilyAndNoLaboratory", {}, false, {19}, {19}},
		{"LaboratoryProfile", {}, true, {19}, {19, 34}},
		{"CompletedFamily", {2}, false, {19}, {19, 34}},
		{"AlreadyUnlocked", {2}, false, {34, 19}, {34, 19}},
		{"NoBaseUnlocked", {2}, false, {0, 1}, {0, 1}},
	};
	for (const FRecipeCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UKVProfile* const Profile = NewProfileObject(nullptr);
		Profile->Families = Case.Families;
		Profile->Recipes = Case.Recipes;
		EXPECT_EQ(FKVProfileMigration::AddUpgradeRecipes(*Profile, Case.bQaProfile), Case.Expected != Case.Recipes);
		EXPECT_EQ(Profile->Recipes, Case.Expected);
	}
}

class FKVProfileMigrationStoreTest : public FStoreTest
{
protected:
	// The sound profile outside an expedition, at revision 1, with seven knee mods on the left knee and an open
	// order that an older catalogue let run 1200 s instead of 600 s.
	UKVGameInstance* NewOutdatedStore(const std::string& StoreDir)
	{
		UKVGameInstance* const Store = NewStoreWithProfile(StoreDir);
		UKVProfile& Profile = *Store->Profile;
		// An active run would block the mod cut, so the fixture's run is replaced by a default
		// one.
		Profile.Run = FKVRun();
		Profile.Loadout.BalanceRevision = 1;
		for (uint32 Number = 0; Number < 7; ++Number)
		{
			const FGuid Id(0x7A000000u + Number, 1u, 2u, 3u);
			// Each id is both an owned copy and a reference in the slot. The cut removes only
			// references, so all seven copies must remain in the inventory.
			Profile.Mods.Add(FKVModCopy{Id, KneeModKind});
			Profile.Loadout.Slots[4].Mods.Add(Id);
		}
		Profile.Orders[0].EndUtc = Profile.Orders[0].StartUtc + 1200.0;
		return Store;
	}
};

TEST_F(FKVProfileMigrationStoreTest, MigrateProfileAppliesEveryStepAndAppendsTheRevisionNote)
{
	UKVGameInstance* const Store = NewOutdatedStore(Dir());
	Store->Notice = TEXT("Antes.");
	EXPECT_TRUE(Store->MigrateProfile());
	EXPECT_EQ(Store->Notice.ToUtf8(), std::string("Antes.") + RevisionNote);
	EXPECT_EQ(Store->Profile->Loadout.Slots[4].Mods.Num(), 5);
	EXPECT_EQ(Store->Profile->Orders[0].EndUtc, Store->Profile->Orders[0].StartUtc + 600.0);
	EXPECT_EQ(Store->Profile->Mods.Num(), 4 + 7);
	// Nothing is left to migrate, and nothing was saved.
	EXPECT_FALSE(Store->MigrateProfile());
	EXPECT_EQ(Store->Profile->Sequence, 0);
	EXPECT_FALSE(std::filesystem::exists(At(Dir(), "current.kvs")));
}

TEST_F(FKVProfileMigrationStoreTest, LoadMigratesAndCommitsTheResultCritically)
{
	// Saving does not migrate, so the outdated profile reaches the disk as it is.
	UKVGameInstance* const Writer = NewOutdatedStore(Dir());
	ASSERT_TRUE(Writer->SaveProfile(true)) << Writer->SaveError.ToUtf8();
	ASSERT_TRUE(Writer->SaveProfile(false));

	bool bLoaded = false;
	const UKVGameInstance* const Loader = LoadFresh(Dir(), bLoaded);
	ASSERT_TRUE(bLoaded) << Loader->SaveError.ToUtf8();
	EXPECT_EQ(Loader->Notice.ToUtf8(), RevisionNote);
	// The writer's two saves bring the sequence to 2 and, as only the first was critical, the
	// epoch to 1. The save made by the load is critical and raises them to 3 and 2.
	EXPECT_EQ(Loader->Profile->Sequence, 3);
	EXPECT_EQ(Loader->Profile->CriticalEpoch, 2);
	EXPECT_EQ(Loader->Profile->Loadout.BalanceRevision, 3);
	EXPECT_EQ(CountersOf(At(Dir(), "current.kvs")), std::make_pair(int64{3}, int64{2}));
	// The second load reads the migrated file, finds nothing to do, and so adds no notice and no
	// fourth save.
	const UKVGameInstance* const Again = LoadFresh(Dir(), bLoaded);
	ASSERT_TRUE(bLoaded);
	EXPECT_EQ(Again->Profile->Orders[0].EndUtc, Again->Profile->Orders[0].StartUtc + 600.0);
	EXPECT_TRUE(Again->Notice.IsEmpty());
	EXPECT_EQ(Again->Profile->Sequence, 3);
}

TEST_F(FKVProfileMigrationStoreTest, FailedMigrationSaveFailsTheLoadButKeepsTheProfile)
{
	UKVGameInstance* const Writer = NewOutdatedStore(Dir());
	ASSERT_TRUE(Writer->SaveProfile(true));
	// Blocked only after the writer's save, which needs the same temporary path.
	ASSERT_TRUE(KVStoreTestSupport::Obstruct(At(Dir(), "current.kvs.writing")));

	FKVLogCapture Quiet;
	// Starts as true so that the check below proves the load reported the failure.
	bool bLoaded = true;
	const UKVGameInstance* const Loader = LoadFresh(Dir(), bLoaded);
	EXPECT_FALSE(bLoaded);
	EXPECT_TRUE(Loader->bSaveBlocked);
	EXPECT_EQ(Loader->SaveError.ToUtf8(), "No se pudo escribir el nuevo guardado.");
	ASSERT_NE(Loader->Profile, nullptr);
	// The profile in memory is already migrated although the file on disk still holds revision 1.
	EXPECT_EQ(Loader->Profile->Loadout.BalanceRevision, 3);
}
} // namespace
