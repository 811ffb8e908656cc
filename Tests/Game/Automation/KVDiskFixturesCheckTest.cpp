// The disk fixtures and the raw snapshot writer in a headless game: eleven cases twice on one root with nothing
// written outside "Cases/", the folders our store's order leaves, negative controls, the decoder's verdict on a
// planted snapshot, and case stores that never migrate (a migrating load would save again and move Sequence).

#include "Core/Array.h"
#include "Core/FileHelper.h"

#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVRawSnapshot.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVCommitEpoch.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVSnapshotCodec.h"
#include "Korvanthel/World/KVGameMode.h"

#include "DriverEvidence.h"
#include "Game/Support/KVGameModeFixture.h"
#include "Game/Support/KVStoreTestSupport.h"
#include "Game/Support/KVRecordedCases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
using KVStoreTestSupport::FGenerations;
using KVStoreTestSupport::GenerationsOf;

// RunDiskFixtureChecks must record exactly these eleven names in this order: the first test
// compares them position by position, so a new, renamed or moved fixture has to be entered here at
// the same place.
const std::vector<std::string> DiskCases = {"disk_stage_after_rotate", "disk_stage_before_rotate", "disk_partial_stage",
	"disk_truncated_current", "disk_bad_crc", "disk_bad_structure", "disk_missing_critical_state", "disk_missing_epoch",
	"disk_bad_epoch", "disk_clock_rollback", "schema_unsafe_indices_and_bank"};

// Every file under Dir except the "Cases" folder, with its bytes.
KVStoreTestSupport::FPicture OutsideCases(const std::string& Dir)
{
	KVStoreTestSupport::FPicture Picture = ReadFolderPicture(Dir);
	for (auto It = Picture.begin(); It != Picture.end();)
	{
		// rfind with start 0 can match only at the front, so a path that holds "Cases/" further in
		// stays in the picture. erase returns the following iterator, which the loop needs because
		// the erased one is no longer valid.
		It = It->first.rfind("Cases/", 0) == 0 ? Picture.erase(It) : std::next(It);
	}
	return Picture;
}

class FKVDiskFixturesTest : public FKVGameModeFixture
{
protected:
	void SetUp() override { StartGameInBase("-KRVLAutoTest"); }
	std::string AutomationDir() const { return SaveRoot + "/Automation"; }
	std::vector<KVDriver::FCase> RecordedCases()
	{
		return KVRecordedCases::ReadBack(*GameMode, Folder.NativePath() + "/judged/cases.json");
	}
};

TEST_F(FKVDiskFixturesTest, ElevenCasesPassTwiceOnOneRootAndNothingOutsideCasesChanges)
{
	const KVStoreTestSupport::FPicture Before = OutsideCases(AutomationDir());
	for (int32 Run = 0; Run < 2; ++Run)
	{
		SCOPED_TRACE(Run);
		GameMode->RunDiskFixtureChecks();
		const std::vector<KVDriver::FCase> Cases = RecordedCases();
		// Holds for the second run too: eleven cases, not twenty-two. It must stop the test, since
		// the loop below uses the index of Cases in DiskCases.
		ASSERT_EQ(Cases.size(), DiskCases.size());
		for (size_t Index = 0; Index < Cases.size(); ++Index)
		{
			EXPECT_EQ(Cases[Index].Name, DiskCases[Index]);
			EXPECT_TRUE(Cases[Index].bPass) << Cases[Index].Name;
		}
		EXPECT_EQ(OutsideCases(AutomationDir()), Before);
		EXPECT_FALSE(Engine->IsExitRequested());
	}
	// Both stage fixtures promote the staged save and keep three generations.
	const FGenerations Promoted = {{"commit.epoch", FKVCommitEpoch::Format(2).ToUtf8()}, {"current.kvs", "4"},
		{"older.kvs", "2"}, {"previous.kvs", "3"}};
	// Read after the second run, so the fixtures also reach these generations on a root that the
	// first run had already used.
	EXPECT_EQ(GenerationsOf(AutomationDir() + "/Cases/stage_after_rotate"), Promoted);
	EXPECT_EQ(GenerationsOf(AutomationDir() + "/Cases/stage_before_rotate"), Promoted);
}

TEST_F(FKVDiskFixturesTest, OurStoresMarkerFolderPromotesToThreeGenerations)
{
	// Our order stopped after the marker of a fourth critical save: older 1, previous 2, current 3, staged 4,
	// epoch 2.
	UKVGameInstance* const Store = GameMode->MakeCaseInstance(TEXT("our_marker_order"));
	ASSERT_NE(Store, nullptr);
	const std::string Dir = Store->SaveDir.ToUtf8();
	// Three saves with one critical among them leave epoch 1 and, by Sequence, older 1, previous 2
	// and current 3.
	ASSERT_TRUE(Store->SaveProfile(true) && Store->SaveProfile(false) && Store->SaveProfile(false));
	// Save 1 is kept in memory now, because the fourth save rotates it out of the folder and the
	// stopped state needs it back as older.kvs.
	const std::string Save1 = KVStoreTestSupport::ReadBytes(Dir + "/older.kvs");
	const int32 Marcas = Store->Profile->Resources[5];
	// The 17 extra units exist only in the fourth save, so after the load they tell the staged
	// save from the third one.
	Store->Profile->Resources[5] += 17;
	ASSERT_TRUE(Store->SaveProfile(true));
	// After the fourth save the folder holds current 4, previous 3 and older 2. The rotation is
	// undone from the newest file down, because each move frees the name that the next one takes;
	// save 1 then fills older.kvs again. commit.epoch stays at 2.
	ASSERT_TRUE(KVStoreTestSupport::MovePath(Dir + "/current.kvs", Dir + "/current.kvs.writing"));
	ASSERT_TRUE(KVStoreTestSupport::MovePath(Dir + "/previous.kvs", Dir + "/current.kvs"));
	ASSERT_TRUE(KVStoreTestSupport::MovePath(Dir + "/older.kvs", Dir + "/previous.kvs"));
	FKVTestFolder::WriteFile(Dir + "/older.kvs", Save1);
	const FGenerations Stopped = {{"commit.epoch", FKVCommitEpoch::Format(2).ToUtf8()}, {"current.kvs", "3"},
		{"current.kvs.writing", "4"}, {"older.kvs", "1"}, {"previous.kvs", "2"}};
	ASSERT_EQ(GenerationsOf(Dir), Stopped);

	Store->Profile = nullptr;
	ASSERT_TRUE(Store->LoadProfile()) << Store->SaveError.ToUtf8();
	EXPECT_EQ(Store->Profile->Resources[5], Marcas + 17);
	const FGenerations Promoted = {{"commit.epoch", FKVCommitEpoch::Format(2).ToUtf8()}, {"current.kvs", "4"},
		{"older.kvs", "2"}, {"previous.kvs", "3"}};
	EXPECT_EQ(GenerationsOf(Dir), Promoted);
}

struct FFixtureControl
{
	const char* Name;
	const char* Point;
	std::function<void(const std::string& Dir)> Disturb;
	const char* FailingCase;
};

// Each row changes the files its fixture's verdict rests on, just before that fixture loads: a
// marker where none should be, half a staged file, or no earlier generation to fall back to.
const FFixtureControl FixtureControls[] = {
	{"MarkerKeptInMissingEpoch", "missing_epoch:before_load",
		[](const std::string& Dir)
		{ FKVTestFolder::WriteFile(Dir + "/commit.epoch", FKVCommitEpoch::Format(1).ToUtf8()); },
		"disk_missing_epoch"},
	{"TruncatedStagedFileInStageAfterRotate", "stage_after_rotate:before_load",
		[](const std::string& Dir)
		{
			const std::string Staged = KVStoreTestSupport::ReadBytes(Dir + "/current.kvs.writing");
			FKVTestFolder::WriteFile(Dir + "/current.kvs.writing", Staged.substr(0, Staged.size() / 2));
		},
		"disk_stage_after_rotate"},
	{"OlderGenerationsGoneInBadCrc", "bad_crc:before_load",
		[](const std::string& Dir)
		{
			std::filesystem::remove(Dir + "/previous.kvs");
			std::filesystem::remove(Dir + "/older.kvs");
		},
		"disk_bad_crc"},
};

class FKVDiskFixtureControl : public FKVDiskFixturesTest, public testing::WithParamInterface<FFixtureControl>
{
};

TEST_P(FKVDiskFixtureControl, FailsExactlyItsFixture)
{
	const FFixtureControl& Control = GetParam();
	GameMode->StoreCheckHook = [&Control](const FString& Point, UKVGameInstance& Store)
	{
		// The hook also runs at the points of other fixtures, so this comparison is what confines
		// the disturbance to one folder.
		if (Point == FString::FromUtf8(Control.Point))
		{
			Control.Disturb(Store.SaveDir.ToUtf8());
		}
	};
	GameMode->RunDiskFixtureChecks();
	const std::vector<KVDriver::FCase> Cases = RecordedCases();
	ASSERT_EQ(Cases.size(), DiskCases.size());
	for (const KVDriver::FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Checks both directions: the named case must fail and the other ten must still pass, so a
		// disturbance that spreads to another fixture is caught as well.
		EXPECT_EQ(Case.bPass, Case.Name != Control.FailingCase);
	}
}

INSTANTIATE_TEST_SUITE_P(Table, FKVDiskFixtureControl, testing::ValuesIn(FixtureControls),
	[](const testing::TestParamInfo<FFixtureControl>& Info) { return std::string(Info.param.Name); });

TEST_F(FKVDiskFixturesTest, RawSnapshotsPassTheContainerAndAreJudgedByTheirContent)
{
	UKVGameInstance* const Store = GameMode->MakeCaseInstance(TEXT("raw"));
	ASSERT_NE(Store, nullptr);
	ASSERT_TRUE(Store->SaveProfile(true));
	const std::string Path = Store->SaveDir.ToUtf8() + "/current.kvs";

	// The valid profile: header of version 1 with the codec's magic, and it loads.
	ASSERT_TRUE(WriteRawSnapshot(*Store));
	const std::string Valid = KVStoreTestSupport::ReadBytes(Path);
	ASSERT_GT(Valid.size(), 20u);
	// Bytes 4 to 7 hold version 1 with the low byte first. The length 8 is passed because the
	// literal contains zero bytes, at the first of which a plain C string would end.
	EXPECT_EQ(Valid.substr(0, 8), std::string("10VK\x01\0\0\0", 8));
	EXPECT_EQ(Valid.substr(16, 4), "GVAS");
	UKVProfile* Decoded = nullptr;
	FString Reason;
	EXPECT_TRUE(FKVSnapshotCodec::DecodeProfile(reinterpret_cast<const uint8*>(Valid.data()),
		static_cast<int64>(Valid.size()), Store, Decoded, Reason))
		<< Reason.ToUtf8();
	Store->Profile = nullptr;
	ASSERT_TRUE(Store->LoadProfile()) << Store->SaveError.ToUtf8();
	// Still 1, the number of the one SaveProfile call: the raw writer does not count as a save.
	EXPECT_EQ(Store->Profile->Sequence, 1);

	// Two resources: refused for the content, never the container.
	Store->Profile->Resources.SetNum(2);
	ASSERT_TRUE(WriteRawSnapshot(*Store));
	const std::string Bad = KVStoreTestSupport::ReadBytes(Path);
	// Cleared so that the null check below speaks about this decode and not about the valid one
	// above.
	Decoded = nullptr;
	EXPECT_FALSE(FKVSnapshotCodec::DecodeProfile(reinterpret_cast<const uint8*>(Bad.data()),
		static_cast<int64>(Bad.size()), Store, Decoded, Reason));
	EXPECT_EQ(Decoded, nullptr);
	EXPECT_NE(Reason, FString(FKVSnapshotCodec::SizeInvalidText));
	EXPECT_NE(Reason, FString(FKVSnapshotCodec::HeaderInvalidText));
	EXPECT_FALSE(Reason.IsEmpty());

	// A store without a profile writes nothing.
	Store->Profile = nullptr;
	EXPECT_FALSE(WriteRawSnapshot(*Store));
	// The bytes are those of the refused snapshot, so the failed call neither emptied nor replaced
	// the file.
	EXPECT_EQ(KVStoreTestSupport::ReadBytes(Path), Bad);
}

TEST_F(FKVDiskFixturesTest, CaseStoresOfTheAutomationProfileNeverMigrate)
{
	UKVGameInstance* const Store = GameMode->MakeCaseInstance(TEXT("migration"));
	ASSERT_NE(Store, nullptr);
	EXPECT_FALSE(Store->MigrateProfile());
	ASSERT_TRUE(Store->SaveProfile(true) && Store->SaveProfile(false));
	Store->Profile = nullptr;
	ASSERT_TRUE(Store->LoadProfile());
	// Two saves give 2; a load that migrated and saved again would give 3.
	EXPECT_EQ(Store->Profile->Sequence, 2);
}
} // namespace
