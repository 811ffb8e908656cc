// The transaction check in a headless game: the six cases on a fresh automation root, their evidence read with
// the outside driver's reader, the folders each case leaves behind in our store's order (staged snapshot, epoch,
// then rotation), and negative controls that disturb one folder and must fail exactly that case.

#include "Core/FileHelper.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVCommitEpoch.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include "DriverEvidence.h"
#include "Game/Support/KVGameModeFixture.h"
#include "Game/Support/KVStoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
using KVStoreTestSupport::FGenerations;
using KVStoreTestSupport::GenerationsOf;

const std::vector<std::string> TransactionCases = {"transaction_failed_stage_keeps_last_commit",
	"transaction_adopt_staged_epoch_is_durable", "transaction_adopt_current_epoch_is_durable",
	"transaction_same_epoch_fallback_still_allowed", "transaction_first_complete_stage_bootstrap",
	"transaction_complete_stage_survives_marker_denial"};

class FKVTransactionCheckTest : public FKVGameModeFixture
{
protected:
	void RunCheck()
	{
		// The tick's check selection runs the driver once per frame.
		StartGameInBase("-KRVLAutoTest -KRVLTransactionTest");
		for (int32 Frame = 0; Frame < 60 && GameMode->TestPhase == 0; ++Frame)
		{
			RunFrames(1);
		}
		ASSERT_EQ(GameMode->TestPhase, 1);
	}
	std::string CaseDir(const std::string& Store) const { return SaveRoot + "/Automation/Cases/" + Store; }
	std::vector<KVDriver::FCase> ReadEvidence()
	{
		std::vector<KVDriver::FCase> Cases;
		std::string Error;
		EXPECT_TRUE(
			KVDriver::ReadCaseRecordFile(SaveRoot + "/Automation/Evidence/transaction-contracts.json", Cases, Error))
			<< Error;
		return Cases;
	}
};

TEST_F(FKVTransactionCheckTest, SixCasesPassInOrderAsEightBitEvidenceAndTheGameAsksToQuit)
{
	RunCheck();
	const std::vector<KVDriver::FCase> Cases = ReadEvidence();
	ASSERT_EQ(Cases.size(), TransactionCases.size());
	for (size_t Index = 0; Index < Cases.size(); ++Index)
	{
		SCOPED_TRACE(Cases[Index].Name);
		EXPECT_EQ(Cases[Index].Name, TransactionCases[Index]);
		EXPECT_TRUE(Cases[Index].bPass) << Cases[Index].Detail;
	}
	EXPECT_EQ(Cases[1].Detail,
		"Complete newer payload + stale old stamp: adopted=1 epoch-raised=1, later corruption cannot roll back to "
		"older bank=1; evidence preserved");
	const std::string Bytes =
		KVStoreTestSupport::ReadBytes(SaveRoot + "/Automation/Evidence/transaction-contracts.json");
	ASSERT_FALSE(Bytes.empty());
	EXPECT_NE(static_cast<unsigned char>(Bytes[0]), 0xFFu);
	EXPECT_TRUE(Engine->IsExitRequested());

	// Later frames do nothing: no case is recorded twice, no file rewritten.
	const std::string Before = Bytes;
	RunFrames(2);
	GameMode->RunTransactionTest(0.0f);
	EXPECT_EQ(KVStoreTestSupport::ReadBytes(SaveRoot + "/Automation/Evidence/transaction-contracts.json"), Before);
}

TEST_F(FKVTransactionCheckTest, FoldersFollowTheStagedEpochRotateOrder)
{
	KVStoreTestSupport::FPicture SavedPicture;
	FGenerations DeniedMarker;
	KVStoreTestSupport::FPicture ObstructionRemoved;
	StartGame("-KRVLAutoTest -KRVLTransactionTest");
	GameMode->StoreCheckHook = [&](const FString& Point, UKVGameInstance& Store)
	{
		const std::string Dir = Store.SaveDir.ToUtf8();
		if (Point == TEXT("stage_write_denied:saved"))
		{
			SavedPicture = KVStoreTestSupport::PictureOf(Dir);
		}
		else if (Point == TEXT("stage_write_denied:before_load"))
		{
			ObstructionRemoved = KVStoreTestSupport::PictureOf(Dir);
		}
		else if (Point == TEXT("epoch_write_denied:before_load"))
		{
			DeniedMarker = GenerationsOf(Dir);
		}
	};
	RunFrames(1);
	for (int32 Frame = 0; Frame < 60 && GameMode->TestPhase == 0; ++Frame)
	{
		RunFrames(1);
	}
	// A denied staged write leaves every generation and the epoch as they were; the load changes nothing.
	ASSERT_FALSE(SavedPicture.empty());
	EXPECT_EQ(ObstructionRemoved, SavedPicture);
	EXPECT_EQ(KVStoreTestSupport::PictureOf(CaseDir("stage_write_denied")), SavedPicture);
	EXPECT_EQ(KVStoreTestSupport::NamesOf(SavedPicture),
		(std::set<std::string>{"commit.epoch", "current.kvs", "previous.kvs"}));

	// A denied marker write: unrotated, the complete staged save beside it, epoch 1.
	const FGenerations ExpectedDenied = {{"commit.epoch", "KV1 1 69d340d8"}, {"current.kvs", "2"},
		{"current.kvs.writing", "3"}, {"previous.kvs", "1"}};
	EXPECT_EQ(DeniedMarker, ExpectedDenied);
	// The load promotes it through the three-generation rotation and commits epoch 2.
	const FGenerations ExpectedPromoted = {{"commit.epoch", FKVCommitEpoch::Format(2).ToUtf8()}, {"current.kvs", "3"},
		{"older.kvs", "1"}, {"previous.kvs", "2"}};
	EXPECT_EQ(GenerationsOf(CaseDir("epoch_write_denied")), ExpectedPromoted);

	// The bootstrap case leaves one promoted generation and the repaired marker.
	const FGenerations ExpectedBootstrap = {{"commit.epoch", "KV1 1 69d340d8"}, {"current.kvs", "1"}};
	EXPECT_EQ(GenerationsOf(CaseDir("bootstrap_complete_stage")), ExpectedBootstrap);
}

struct FNegativeControl
{
	const char* Name;
	const char* Point;
	std::function<void(const std::string& Dir)> Disturb;
	const char* FailingCase;
};

const FNegativeControl NegativeControls[] = {
	{"PlantedPreviousInTheBootstrap", "bootstrap_complete_stage:before_load",
		[](const std::string& Dir) { std::filesystem::copy_file(Dir + "/current.kvs.writing", Dir + "/previous.kvs"); },
		"transaction_first_complete_stage_bootstrap"},
	{"PreviousRemovedInTheFallback", "noncritical_fallback:before_load",
		[](const std::string& Dir) { std::filesystem::remove(Dir + "/previous.kvs"); },
		"transaction_same_epoch_fallback_still_allowed"},
	{"StaleMarkerRaisedInTheStageCase", "stage_write_denied:before_load",
		[](const std::string& Dir)
		{ FKVTestFolder::WriteFile(Dir + "/commit.epoch", FKVCommitEpoch::Format(2).ToUtf8()); },
		"transaction_failed_stage_keeps_last_commit"},
};

class FKVTransactionNegativeControl : public FKVTransactionCheckTest,
									  public testing::WithParamInterface<FNegativeControl>
{
};

TEST_P(FKVTransactionNegativeControl, FailsExactlyItsCase)
{
	const FNegativeControl& Control = GetParam();
	StartGame("-KRVLAutoTest -KRVLTransactionTest");
	GameMode->StoreCheckHook = [&Control](const FString& Point, UKVGameInstance& Store)
	{
		if (Point == FString::FromUtf8(Control.Point))
		{
			Control.Disturb(Store.SaveDir.ToUtf8());
		}
	};
	RunFrames(1);
	for (int32 Frame = 0; Frame < 60 && GameMode->TestPhase == 0; ++Frame)
	{
		RunFrames(1);
	}
	const std::vector<KVDriver::FCase> Cases = ReadEvidence();
	ASSERT_EQ(Cases.size(), TransactionCases.size());
	for (const KVDriver::FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Case.bPass, Case.Name != Control.FailingCase);
	}
}

INSTANTIATE_TEST_SUITE_P(Table, FKVTransactionNegativeControl, testing::ValuesIn(NegativeControls),
	[](const testing::TestParamInfo<FNegativeControl>& Info) { return std::string(Info.param.Name); });
} // namespace
