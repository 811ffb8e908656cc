/*
 * Checks the inventory that Grant puts into a new profile, first in memory and then through a
 * whole StartUp on a temporary folder. The first fixture creates a profile object, grants, and
 * compares the result with literal ids, counts and order. The second starts game instances on one
 * folder under a fixed clock, so a later start can load what an earlier one saved. Both rely on
 * helpers that compare loadout slots with pieces by index, so they hold only while the base
 * designs are granted first and in slot order.
 */
#include "Korvanthel/Persistence/KVInitialInventory.h"

#include "Core/Guid.h"
#include "CoreUObject/GarbageCollection.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVProfileValidation.h"
#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Game/Support/KVArsenalTestSupport.h"
#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

// The starting inventory, for a player and for a laboratory profile, and the start-up that grants, equips and
// saves it in a fresh profile folder.

namespace
{
using namespace KVArsenalTestSupport;

// 243 copies: the 3 a player gets, then 20 of each of 12 kinds. The laboratory test reads the
// order from the same layout.
constexpr int32 LaboratoryModCopies = 3 + 20 * 12;

TArray<int32> Range(int32 First, int32 Last)
{
	// Both ends are included, so Range(0, 24) holds 25 values; a Last below First gives an empty
	// array.
	TArray<int32> Values;
	for (int32 Value = First; Value <= Last; ++Value)
	{
		Values.Add(Value);
	}
	return Values;
}

// Every piece and mod copy id valid and used once.
void ExpectDistinctValidIds(const UKVProfile& Profile)
{
	// Pieces and mod copies share one set, so an id used by one piece and one mod copy also makes
	// the set smaller than the sum checked at the end.
	std::set<FGuid> Ids;
	for (const FKVPiece& Piece : Profile.Pieces)
	{
		EXPECT_TRUE(Piece.Id.IsValid());
		Ids.insert(Piece.Id);
	}
	for (const FKVModCopy& Copy : Profile.Mods)
	{
		EXPECT_TRUE(Copy.Id.IsValid());
		Ids.insert(Copy.Id);
	}
	EXPECT_EQ(Ids.size(), static_cast<size_t>(Profile.Pieces.Num() + Profile.Mods.Num()));
}

// Slot i shows design i with the copy of design i granted first, and no mods.
void ExpectBaseLoadoutEquipped(const UKVProfile& Profile)
{
	EXPECT_EQ(Profile.Loadout.BalanceRevision, 3);
	// The assertion protects the slot indexing below, but it leaves only this helper, not the
	// calling test. Profile.Pieces must already hold at least EKVBodySlot::Num entries, because
	// the loop reads it with the slot number.
	ASSERT_EQ(Profile.Loadout.Slots.Num(), EKVBodySlot::Num);
	for (int32 Slot = 0; Slot < EKVBodySlot::Num; ++Slot)
	{
		SCOPED_TRACE(Slot);
		EXPECT_EQ(Profile.Loadout.Slots[Slot].Part, Slot);
		EXPECT_EQ(Profile.Loadout.Slots[Slot].PieceId, Profile.Pieces[Slot].Id);
		EXPECT_EQ(Profile.Pieces[Slot].Design, Slot);
		EXPECT_TRUE(Profile.Loadout.Slots[Slot].Mods.IsEmpty());
	}
}

class FKVInitialInventoryGrant : public testing::Test
{
protected:
	void SetUp() override { KVRegisterModule(); }
	// Collection waits until the test body is over, since the tests hold their profiles only
	// through raw pointers.
	void TearDown() override { CollectGarbage(); }
};

TEST_F(FKVInitialInventoryGrant, PlayerGetsTheBaseBuildTwoSpecialHandsThreeModsAndNoResources)
{
	UKVProfile* const Profile = NewProfileObject(nullptr);
	FKVInitialInventory::Grant(*Profile, false);

	EXPECT_TRUE(Profile->InitialGranted);
	EXPECT_EQ(Profile->Resources, ZeroCost());
	// 25 base designs (0 to 24) and the two special hands. It has to be an assertion because the
	// next lines and the loadout helper index into Pieces.
	ASSERT_EQ(Profile->Pieces.Num(), 27);
	EXPECT_EQ(Profile->Pieces[25].Design, EKVPieceDesign::HandLeftFan);
	EXPECT_EQ(Profile->Pieces[26].Design, EKVPieceDesign::HandRightBrake);
	ExpectBaseLoadoutEquipped(*Profile);
	// The comparison is sensitive to order: recipes are listed as their designs were granted, 0 to
	// 24 and then the two hands.
	TArray<int32> Recipes = Range(0, 24);
	Recipes.Append({EKVPieceDesign::HandLeftFan, EKVPieceDesign::HandRightBrake});
	EXPECT_EQ(Profile->Recipes, Recipes);
	ASSERT_EQ(Profile->Mods.Num(), 3);
	EXPECT_EQ(Profile->Mods[0].Kind, 0);
	EXPECT_EQ(Profile->Mods[1].Kind, 5);
	EXPECT_EQ(Profile->Mods[2].Kind, 8);
	EXPECT_TRUE(Profile->Families.IsEmpty());
	EXPECT_TRUE(Profile->Orders.IsEmpty());
	ExpectDistinctValidIds(*Profile);
	FString Message;
	EXPECT_TRUE(ValidateProfileStructure(Profile, Message)) << Message.ToUtf8();
}

TEST_F(FKVInitialInventoryGrant, LaboratoryAddsEveryDesignOnceTwentyCopiesOfEachKindAndItsResources)
{
	UKVProfile* const Profile = NewProfileObject(nullptr);
	FKVInitialInventory::Grant(*Profile, true);

	ASSERT_EQ(Profile->Pieces.Num(), EKVPieceDesign::Num)
		<< "one piece of every design: the two special hands are not granted twice";
	TArray<int32> Designs;
	for (const FKVPiece& Piece : Profile->Pieces)
	{
		Designs.Add(Piece.Design);
	}
	// The order shows two stages. The player's grant gives 0 to 24, then 25 and 28; the laboratory
	// stage goes on with the designs not yet owned, 26, 27 and 29 to 43. That is 26 + 1 + 2 + 15 =
	// 44 pieces.
	TArray<int32> ExpectedDesigns = Range(0, 25);
	ExpectedDesigns.Add(28);
	ExpectedDesigns.Append({26, 27});
	ExpectedDesigns.Append(Range(29, 43));
	EXPECT_EQ(Designs, ExpectedDesigns);
	ExpectBaseLoadoutEquipped(*Profile);

	// Each recipe once, in the order granted: the base designs, 25 and 28, then the rest from 25 on.
	TArray<int32> Recipes = Range(0, 25);
	Recipes.Append({28, 26, 27});
	Recipes.Append(Range(29, 43));
	EXPECT_EQ(Profile->Recipes, Recipes);

	ASSERT_EQ(Profile->Mods.Num(), LaboratoryModCopies);
	// Copies 0 to 2 are the player's. After them the kinds come in blocks of 20: copies 3 to 22
	// are kind 0, copy 23 is kind 1, and the last, 242, gives 239 / 20 = 11.
	for (int32 Index = 3; Index < LaboratoryModCopies; ++Index)
	{
		EXPECT_EQ(Profile->Mods[Index].Kind, (Index - 3) / 20) << "copy " << Index;
	}
	EXPECT_EQ(Profile->Resources, MakeCost(5000, 5000, 5000, 5000, 100, 20000));
	ExpectDistinctValidIds(*Profile);
	FString Message;
	EXPECT_TRUE(ValidateProfileStructure(Profile, Message)) << Message.ToUtf8();
}

TEST_F(FKVInitialInventoryGrant, GrantedProfileIsLeftAlone)
{
	UKVProfile* const Profile = NewProfileObject(nullptr);
	FKVInitialInventory::Grant(*Profile, false);
	// One value is raised and one piece removed, so a second grant that reset resources or
	// refilled the pieces would show. That second call asks for the larger laboratory inventory,
	// which would also add mods and recipes.
	Profile->Resources[5] = 7;
	Profile->Pieces.RemoveAt(26);
	const TArray<FKVPiece> Pieces = Profile->Pieces;
	const TArray<int32> Recipes = Profile->Recipes;
	FKVInitialInventory::Grant(*Profile, true);
	EXPECT_EQ(Profile->Resources[5], 7);
	EXPECT_TRUE(Profile->Pieces == Pieces);
	EXPECT_EQ(Profile->Recipes, Recipes);
	EXPECT_EQ(Profile->Mods.Num(), 3);
}

TEST_F(FKVInitialInventoryGrant, RecipesAlreadyKnownAreNotListedAgain)
{
	UKVProfile* const Profile = NewProfileObject(nullptr);
	// Design 3 belongs to the base build and design 30 to the laboratory additions, so both stages
	// of the grant meet a recipe that is already listed.
	Profile->Recipes = {30, 3};
	FKVInitialInventory::Grant(*Profile, true);
	std::map<int32, int32> Counts;
	for (const int32 Design : Profile->Recipes)
	{
		++Counts[Design];
	}
	// Designs 0 to 43 are all present; with each count at 1, the list has no repeats. The two
	// known recipes keep their places at the front.
	EXPECT_EQ(Counts.size(), 44u);
	for (const auto& [Design, Count] : Counts)
	{
		EXPECT_EQ(Count, 1) << "design " << Design;
	}
	EXPECT_EQ(Profile->Recipes[0], 30);
	EXPECT_EQ(Profile->Recipes[1], 3);
}

// ---------------------------------------------------------------------------------------------------------------
// Start-up on a fresh folder

class FKVNewProfileStartUp : public testing::Test
{
protected:
	void SetUp() override
	{
		KVRegisterModule();
		ASSERT_TRUE(Folder.IsValid());
	}
	void TearDown() override
	{
		// Some tests shut their instances down themselves, so Shutdown runs a second time on those
		// here. Each instance leaves the root set before the collection, which could not free it
		// otherwise.
		for (UKVGameInstance* Instance : Instances)
		{
			Instance->Shutdown();
			Instance->RemoveFromRoot();
		}
		CollectGarbage();
	}

	// Starts an instance on the test folder; OutLog, when given, gets every line the start-up logged.
	UKVGameInstance* Start(const std::string& Switches, std::string* OutLog = nullptr)
	{
		FKVStartupEnvironment Environment;
		// The quotes keep a folder path with spaces in one argument, and the space after them
		// separates it from Switches.
		Environment.CommandLine = FString::FromUtf8("-KRVLSaveRoot=\"" + Folder.NativePath() + "/root\" " + Switches);
		Environment.ProjectSavedDir = Folder.Path() + TEXT("/project/Saved/");
		UKVGameInstance* const Instance = NewGameInstanceObject(nullptr);
		// Rooted before StartUp so that a garbage collection cannot take the instance while a test
		// still uses it; TearDown undoes this through Instances.
		Instance->AddToRoot();
		Instances.push_back(Instance);
		// Must exist before StartUp to catch its lines. It ends with this method, so anything
		// logged later by the test is not in OutLog.
		FKVLogCapture Quiet;
		Instance->StartUp(Environment);
		if (OutLog != nullptr)
		{
			*OutLog = Quiet.AllText();
		}
		return Instance;
	}

	FKVTestFolder Folder;
	// Declared before ClockOverride, which takes it by reference: members are built in this order
	// and destroyed in reverse, so the override ends before its clock does.
	FManualClock Clock{FixedUtcMilliseconds};
	FScopedClockOverride ClockOverride{Clock};
	std::vector<UKVGameInstance*> Instances;
};

TEST_F(FKVNewProfileStartUp, FreshFolderIsGrantedEquippedValidAndSavedCriticallyOnce)
{
	UKVGameInstance* const Game = Start("");
	ASSERT_NE(Game->Profile, nullptr);
	EXPECT_FALSE(Game->bSaveBlocked) << Game->SaveError.ToUtf8();
	const UKVProfile& Profile = *Game->Profile;
	EXPECT_TRUE(Profile.InitialGranted);
	EXPECT_EQ(Profile.Pieces.Num(), 27);
	ExpectBaseLoadoutEquipped(Profile);
	// Sequence and CriticalEpoch at 1 mean that granting and equipping went to disk in one
	// critical save, not one save per step.
	EXPECT_EQ(Profile.Sequence, 1);
	EXPECT_EQ(Profile.CriticalEpoch, 1);
	FString Message = TEXT("sin cambio");
	EXPECT_TRUE(Game->ValidateLoadoutForDeploy(Message));
	EXPECT_TRUE(ValidateProfileStructure(&Profile, Message)) << Message.ToUtf8();

	const std::string Dir = Folder.NativePath() + "/root/Player";
	EXPECT_EQ(Game->SaveDir.ToUtf8(), Dir);
	const std::map<std::string, std::string> Picture = ReadFolderPicture(Dir);
	ASSERT_EQ(Picture.count("commit.epoch"), 1u);
	EXPECT_EQ(Picture.at("commit.epoch"), "KV1 1 69d340d8");
	EXPECT_EQ(Picture.count("current.kvs"), 1u);
	// After a single save there is no earlier snapshot to keep, and the staging file must not be
	// left behind.
	EXPECT_EQ(Picture.count("previous.kvs"), 0u);
	EXPECT_EQ(Picture.count("older.kvs"), 0u);
	EXPECT_EQ(Picture.count("current.kvs.writing"), 0u);

	// The next start loads that very profile: same copies, nothing granted or saved again.
	const FProfileFields Granted = FieldsOf(Profile);
	Game->Shutdown();
	UKVGameInstance* const Next = Start("");
	ASSERT_NE(Next->Profile, nullptr);
	// Still 1: a start that granted or saved again would have raised it.
	EXPECT_EQ(Next->Profile->Sequence, 1);
	ExpectSameFields(FieldsOf(*Next->Profile), Granted);
}

TEST_F(FKVNewProfileStartUp, FirstStartLogsNoWarningForTheFilesANewFolderLacks)
{
	std::string Log;
	UKVGameInstance* const Game = Start("", &Log);
	ASSERT_NE(Game->Profile, nullptr);
	EXPECT_EQ(Log.find("Warning"), std::string::npos) << Log;
	EXPECT_EQ(Log.find("Error"), std::string::npos) << Log;
}

struct FStartCase
{
	const char* Switches;
	const char* Folder;
	int32 Pieces;
	int32 ModCopies;
	int32 Marks;
};

TEST_F(FKVNewProfileStartUp, LaboratoryInventoryFollowsTheQaFlag)
{
	// The last row gives all three switches: the automation folder wins over QA, and the player
	// fixture brings the inventory back to the player's 27 pieces, 3 mod copies and no marks.
	const FStartCase Cases[] = {
		{"-QAProfile", "QA", 44, LaboratoryModCopies, 20000},
		{"-KRVLAutoTest", "Automation", 44, LaboratoryModCopies, 20000},
		{"-KRVLAutoTest -KRVLPlayerFixture -QAProfile", "Automation", 27, 3, 0},
	};
	for (const FStartCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Switches);
		std::error_code Ignored;
		// Two rows use the Automation folder, so without this the third would load the 44 pieces
		// saved by the second. The error code keeps a failed removal from throwing.
		std::filesystem::remove_all(Folder.NativePath() + "/root", Ignored);
		UKVGameInstance* const Game = Start(Case.Switches);
		ASSERT_NE(Game->Profile, nullptr);
		EXPECT_FALSE(Game->bSaveBlocked) << Game->SaveError.ToUtf8();
		EXPECT_EQ(Game->SaveDir.ToUtf8(), Folder.NativePath() + "/root/" + Case.Folder);
		EXPECT_EQ(Game->Profile->Pieces.Num(), Case.Pieces);
		EXPECT_EQ(Game->Profile->Mods.Num(), Case.ModCopies);
		EXPECT_EQ(Game->Profile->Resources[5], Case.Marks);
		EXPECT_EQ(Game->Profile->Sequence, 1);
		EXPECT_EQ(ReadFolderPicture(Folder.NativePath() + "/root/" + Case.Folder).count("current.kvs"), 1u);
		Game->Shutdown();
	}
}
} // namespace
