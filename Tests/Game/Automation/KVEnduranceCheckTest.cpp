// The endurance check in a headless game on a temporary root: the long profile's shape for 128 orders against the
// figures of its definition, the whole build through the tick and the reopen on a second store, judged by the
// outside driver's reader and verdict; then single steps on prepared stores: the mission guards that a weak case
// could pass without, the fallback case's negative control, the rerun on a used folder, and a missing slot.

#include "Core/Guid.h"

#include "Korvanthel/Automation/KVEnduranceCheck.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVStoreCheckSupport.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"
#include "Korvanthel/World/KVGameMode.h"

#include "DriverEvidence.h"
#include "DriverVerdict.h"
#include "Game/Support/KVGameModeFixture.h"
#include "Game/Support/KVRecordedCases.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// The 24 cases of the build in the order of the evidence file: four for each of the three sizes,
// such as "long_128_valid_history", then twelve on single rules. The test compares by index, so
// the order matters as much as the names.
std::vector<std::string> BuildCaseNames()
{
	std::vector<std::string> Names;
	for (const char* const Count : {"128", "512", "2048"})
	{
		for (const char* const Case :
			{"valid_history", "save_exact_reload", "history_not_deposited_again", "duplicate_ids_rejected"})
		{
			Names.push_back(std::string("long_") + Count + "_" + Case);
		}
	}
	Names.insert(Names.end(),
		{"long_critical_transaction_chain", "long_pending_order_not_early", "long_order_delivery_once",
			"long_upgrade_pending_valid", "long_upgrade_identity_preserved", "long_upgrade_no_repeat",
			"long_cancel_refund_once", "long_corrupt_current_falls_back", "long_invalid_order_rejected",
			"long_missing_mod_rejected", "long_active_snapshot_valid", "long_save_cost_partition"});
	return Names;
}

// The sixteen cases of the second process in recorded order. The locked cases precede the
// extraction ones, since they need the run still active.
const std::vector<std::string> ReopenCaseNames = {"long_reopen_valid", "long_reopen_exact_payload",
	"long_reopen_piece_count", "long_reopen_mod_count", "long_reopen_order_count", "long_reopen_resolved_count",
	"long_reopen_frozen_mission", "long_active_equipment_locked", "long_active_craft_locked", "long_active_mods_locked",
	"long_extract_once", "long_extract_exact_resources", "long_extract_exact_mods", "long_extract_reopen_durable",
	"long_report_origin_and_orders", "long_final_schema_and_assignments"};

class FKVEnduranceCheckTest : public FKVGameModeFixture
{
protected:
	std::string AutomationDir() const { return SaveRoot + "/Automation"; }

	std::vector<KVDriver::FCase> ReadCases(const std::string& FileName)
	{
		std::vector<KVDriver::FCase> Cases;
		std::string Error;
		EXPECT_TRUE(KVDriver::ReadCaseRecordFile(AutomationDir() + "/Evidence/" + FileName, Cases, Error)) << Error;
		return Cases;
	}

	// TestCases as the driver's reader sees it, written to a file outside the profile folder.
	std::vector<KVDriver::FCase> RecordedCases()
	{
		return KVRecordedCases::ReadBack(*GameMode, Folder.NativePath() + "/judged/cases.json");
	}

	// The result points into Cases and is null for an unknown name, so the vector must outlive it;
	// a temporary from RecordedCases() would not.
	const KVDriver::FCase* FindCase(const std::vector<KVDriver::FCase>& Cases, const std::string& Name)
	{
		for (const KVDriver::FCase& Case : Cases)
		{
			if (Case.Name == Name)
			{
				return &Case;
			}
		}
		return nullptr;
	}

	// A long-history store with the base prepared (the expedition of the check's seed started, copied, settled).
	FKVEnduranceCheck& PrepareCheck()
	{
		Store = FKVEnduranceCheck::MakeStore(*GameMode);
		EXPECT_NE(Store, nullptr);
		// Only a raw pointer holds the store here, which garbage collection does not see, so the
		// root set keeps it until TearDown. BaseProfile below is rooted likewise.
		Store->AddToRoot();
		Check = std::make_unique<FKVEnduranceCheck>(*GameMode, *Store);
		EXPECT_TRUE(Check->PrepareBase());
		Check->BaseProfile->AddToRoot();
		return *Check;
	}

	void TearDown() override
	{
		// BaseProfile is reached through Check, so it leaves the root set before the reset. Store
		// has its own test because the build test roots a store without setting Check. The base
		// TearDown comes last, since the check was built on the game mode.
		if (Check != nullptr && Check->BaseProfile != nullptr)
		{
			Check->BaseProfile->RemoveFromRoot();
		}
		if (Store != nullptr)
		{
			Store->RemoveFromRoot();
		}
		Check.reset();
		FKVGameModeFixture::TearDown();
	}

	UKVGameInstance* Store = nullptr;
	std::unique_ptr<FKVEnduranceCheck> Check;
};

TEST(FKVEndurancePhase, TheValueChoosesTheProcessWithoutRegardToCaseAndNamesTheEvidenceFileSafely)
{
	struct FRow
	{
		const TCHAR* Phase;
		bool bReopen;
		const TCHAR* FileName;
	};
	// Only the whole word "reopen" selects the second process, in upper or lower case; "reopened"
	// does not. In "../x" the two dots and the slash each become an underscore, so that value
	// cannot lead out of the evidence folder. The empty phase gives the file that the build test
	// reads.
	const FRow Rows[] = {
		{TEXT(""), false, TEXT("endurance-.json")},
		{TEXT("reopen"), true, TEXT("endurance-reopen.json")},
		{TEXT("REOPEN"), true, TEXT("endurance-REOPEN.json")},
		{TEXT("reopened"), false, TEXT("endurance-reopened.json")},
		{TEXT("../x"), false, TEXT("endurance-___x.json")},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(FString(Row.Phase).ToUtf8());
		EXPECT_EQ(KVEndurance::IsReopenPhase(Row.Phase), Row.bReopen);
		EXPECT_EQ(KVEndurance::EvidenceFileName(Row.Phase), FString(Row.FileName));
	}
}

TEST_F(FKVEnduranceCheckTest, TheLongProfileFor128HasNewRecordsFirstAndTheHistoryItsDefinitionGives)
{
	StartGameInBase("-KRVLAutoTest");
	const UKVProfile* const Base = Instance->Profile.Get();
	ASSERT_NE(Base, nullptr);
	const std::set<FGuid> BasePieces = [Base]
	{
		std::set<FGuid> Ids;
		for (const FKVPiece& Piece : Base->Pieces)
		{
			Ids.insert(Piece.Id);
		}
		return Ids;
	}();
	const uint32 BaseCrc = ObjectCrc(Instance->Profile.Get());

	UKVProfile* const Long = KVEndurance::MakeLongProfile(*Base, 128, Instance);
	ASSERT_NE(Long, nullptr);
	EXPECT_EQ(ObjectCrc(Instance->Profile.Get()), BaseCrc) << "the base profile must stay as it was";
	EXPECT_EQ(Long->Sequence, 0);
	EXPECT_EQ(Long->CriticalEpoch, 0);
	EXPECT_FALSE(Long->Run.Active);
	EXPECT_FALSE(Long->Run.Id.IsValid());

	ASSERT_EQ(Long->Pieces.Num(), 128 + Base->Pieces.Num());
	ASSERT_EQ(Long->Mods.Num(), 256 + Base->Mods.Num());
	for (int32 Index = 0; Index < 128; ++Index)
	{
		// Designs run through 0 to 43 and start again: piece 44 has design 0 and piece 127 has
		// design 39.
		EXPECT_EQ(Long->Pieces[Index].Design, Index % 44);
		EXPECT_EQ(BasePieces.count(Long->Pieces[Index].Id), 0u) << "piece " << Index << " must be a new copy";
	}
	EXPECT_EQ(Long->Pieces[128], Base->Pieces[0]) << "the owned pieces follow the new ones";
	for (int32 Index = 0; Index < 256; ++Index)
	{
		// Twice as many new mods as new pieces, with twelve kinds in turn, so the last new one,
		// 255, is of kind 3.
		EXPECT_EQ(Long->Mods[Index].Kind, Index % 12);
	}
	EXPECT_EQ(Long->Mods[256], Base->Mods[0]) << "the owned copies follow the new ones";

	ASSERT_EQ(Long->Orders.Num(), 128);
	int32 Upgrades = 0;
	int32 Cancelled = 0;
	for (int32 Index = 0; Index < 128; ++Index)
	{
		const FKVOrder& Order = Long->Orders[Index];
		Upgrades += Order.UpgradePiece.IsValid() ? 1 : 0;
		Cancelled += Order.Cancelled ? 1 : 0;
		// Orders 0, 3, 6 and so on to 126 are upgrades, which makes the 43 counted below.
		EXPECT_EQ(Order.UpgradePiece.IsValid(), Index % 3 == 0) << "order " << Index;
		// Two unequal flags mean that an order is either delivered or cancelled, not open and not
		// both; the 32 cancelled ones therefore leave 96 delivered.
		EXPECT_NE(Order.Delivered, Order.Cancelled) << "order " << Index;
		EXPECT_FALSE(Long->Pieces.ContainsByPredicate(
			[&Order](const FKVPiece& Piece) { return Piece.Id == Order.UpgradePiece; }))
			<< "an order's UpgradePiece names no piece of the profile";
	}
	EXPECT_EQ(Upgrades, 43);
	EXPECT_EQ(Cancelled, 32);
	ASSERT_EQ(Long->ResolvedRuns.Num(), 64);
	EXPECT_EQ(std::set<FGuid>(Long->ResolvedRuns.begin(), Long->ResolvedRuns.end()).size(), 64u);
}

TEST_F(FKVEnduranceCheckTest, TheBuildThroughTheTickAndTheReopenPassEveryCaseAndTheDriverVerdictAgrees)
{
	StartGameInBase("-KRVLAutoTest -KRVLEnduranceTest");
	// Waits on the phase rather than on a fixed frame: the loop ends as soon as the tick moves
	// TestPhase from 0, and after 60 frames at the latest, so a build that does not start fails at
	// the ASSERT below.
	for (int32 Frame = 0; Frame < 60 && GameMode->TestPhase == 0; ++Frame)
	{
		RunFrames(1);
	}
	ASSERT_EQ(GameMode->TestPhase, 1);
	const std::vector<KVDriver::FCase> Built = ReadCases("endurance-.json");
	const std::vector<std::string> BuildNames = BuildCaseNames();
	ASSERT_EQ(Built.size(), BuildNames.size());
	for (size_t Index = 0; Index < Built.size(); ++Index)
	{
		EXPECT_EQ(Built[Index].Name, BuildNames[Index]);
		EXPECT_TRUE(Built[Index].bPass) << Built[Index].Name << ": " << Built[Index].Detail;
	}

	// The saved 2048 profile needs no migration: a migrating load would save again, and the reopen's CRC and
	// counts would then compare another profile with the receipt.
	UKVGameInstance* const Loader = NewGameInstanceObject(Instance);
	// The flag and the folder are set before the load, so this store reads what the 2048 build
	// saved and not the running game's own profile.
	Loader->bQaProfile = true;
	Loader->SaveDir = FString::FromUtf8(AutomationDir() + "/Long-2048");
	ASSERT_TRUE(Loader->LoadProfile());
	const int64 LoadedSequence = Loader->Profile->Sequence;
	EXPECT_FALSE(Loader->MigrateProfile());
	EXPECT_EQ(Loader->Profile->Sequence, LoadedSequence);
	EXPECT_TRUE(Loader->Profile->Run.Active);

	const KVDriver::FVerdictFunction Verdict = KVDriver::FindVerdict("endurance");
	ASSERT_NE(Verdict, nullptr);
	KVDriver::FVerdictContext Context;
	Context.Root = SaveRoot;
	Context.Args = KVDriver::FJson::parse(R"({"folder": "Automation"})");
	// An empty string means that the verdict has no objection; the comparison prints any other
	// text when it fails.
	EXPECT_EQ(Verdict(Context), "");

	// The second process, on a store of its own over the same folders.
	GameMode->TestCases = nullptr;
	// TestCases was cleared just above so that the record read back holds the sixteen reopen cases
	// alone, without those of the build.
	Store = FKVEnduranceCheck::MakeStore(*GameMode);
	ASSERT_NE(Store, nullptr);
	Store->AddToRoot();
	FKVEnduranceCheck Reopen(*GameMode, *Store);
	Reopen.RunReopen();
	const std::vector<KVDriver::FCase> Reopened = RecordedCases();
	ASSERT_EQ(Reopened.size(), ReopenCaseNames.size());
	for (size_t Index = 0; Index < Reopened.size(); ++Index)
	{
		EXPECT_EQ(Reopened[Index].Name, ReopenCaseNames[Index]);
		EXPECT_TRUE(Reopened[Index].bPass) << Reopened[Index].Name << ": " << Reopened[Index].Detail;
	}
	EXPECT_EQ(Verdict(Context), "");
}

TEST_F(FKVEnduranceCheckTest, WithTheRunActiveASpareHandAndAnAffordableCraftAreRefusedUntilTheRunIsSettled)
{
	StartGameInBase("-KRVLAutoTest");
	FKVEnduranceCheck& Steps = PrepareCheck();
	ASSERT_TRUE(Steps.SeedCount(128));
	Steps.RecordActiveSnapshotValid();
	UKVProfile* const Profile = Store->Profile.Get();
	ASSERT_TRUE(Profile->Run.Active);

	// A design-25 hand fits slot 19, and the first design is affordable: only the mission guard can refuse them.
	const FKVPiece* const Spare = Profile->Pieces.FindByPredicate([Profile](const FKVPiece& Piece)
		{ return Piece.Design == EKVPieceDesign::FirstSpecial && Piece.Id != Profile->Loadout.Slots[19].PieceId; });
	ASSERT_NE(Spare, nullptr);
	// Copied, because Spare points into the Pieces array and must not be used once a store call
	// may have changed that array.
	const FGuid SpareId = Spare->Id;
	ASSERT_EQ(GetPieceDesigns()[Spare->Design].Slot, 19);
	// A known text in Notice shows that a refusal leaves the notice untouched as well as the
	// loadout.
	Store->Notice = TEXT("before");
	EXPECT_FALSE(Store->EquipPiece(19, SpareId));
	EXPECT_FALSE(Store->StartCraft(0));
	EXPECT_EQ(Store->Notice, FString(TEXT("before")));
	EXPECT_NE(Store->Profile->Loadout.Slots[19].PieceId, SpareId);

	// Settling the run is the one step between the refusals and the successes, so the same two
	// calls with the same arguments show that the active run was the reason.
	ASSERT_TRUE(Store->ResolveRun(false, TEXT("FAILED")));
	EXPECT_TRUE(Store->EquipPiece(19, SpareId));
	EXPECT_EQ(Store->Profile->Loadout.Slots[19].PieceId, SpareId);
	EXPECT_TRUE(Store->StartCraft(0));
}

TEST_F(FKVEnduranceCheckTest, TheFallbackCaseFailsWhenThePreviousGenerationIsCorruptedToo)
{
	StartGameInBase("-KRVLAutoTest");
	FKVEnduranceCheck& Steps = PrepareCheck();
	struct FRow
	{
		const char* Label;
		bool bCorruptPrevious;
		bool bPass;
	};
	for (const FRow& Row : {FRow{"previous intact", false, true}, FRow{"previous corrupted", true, false}})
	{
		SCOPED_TRACE(Row.Label);
		// Each row starts with an empty record; otherwise the second would also hold the cases of
		// the first.
		GameMode->TestCases = nullptr;
		GameMode->StoreCheckHook = [&Row](const FString& Point, UKVGameInstance& Hooked)
		{
			if (Row.bCorruptPrevious && Point == FString(TEXT("long_corrupt_current_falls_back:before_load")))
			{
				// At this point, just before the load, previous.kvs is the generation the case
				// relies on. A failing ASSERT here leaves only the lambda, not the test.
				ASSERT_TRUE(KVStoreChecks::InvertLastByte(Hooked.SaveDir + TEXT("/previous.kvs")));
			}
		};
		ASSERT_TRUE(Steps.SeedCount(128));
		Steps.RecordSaveExactReload();
		Steps.RecordCorruptCurrentFallsBack();
		const std::vector<KVDriver::FCase> Cases = RecordedCases();
		const KVDriver::FCase* const Fallback = FindCase(Cases, "long_corrupt_current_falls_back");
		ASSERT_NE(Fallback, nullptr);
		EXPECT_EQ(Fallback->bPass, Row.bPass);
	}
}

TEST_F(FKVEnduranceCheckTest, ARebuildOnAUsedFolderClearsTheOlderHistoryWhichWouldOutrankTheNewOne)
{
	StartGameInBase("-KRVLAutoTest");
	FKVEnduranceCheck& Steps = PrepareCheck();
	// An earlier build's history, saved more often than a new one starting at Sequence 0 will have been.
	ASSERT_TRUE(Steps.SeedCount(128));
	for (int32 Save = 0; Save < 4; ++Save)
	{
		// Each save raises the stored Sequence, so these files end above what the rebuilt profile
		// reaches from 0.
		ASSERT_TRUE(Store->SaveProfile(true));
	}
	struct FRow
	{
		const char* Label;
		bool bClear;
		bool bPass;
	};
	// The kept row has to come first: the cleared row removes the very history that the kept one
	// needs.
	for (const FRow& Row : {FRow{"kept, as the store alone would", false, false}, FRow{"cleared", true, true}})
	{
		SCOPED_TRACE(Row.Label);
		GameMode->TestCases = nullptr;
		ASSERT_TRUE(Steps.PointStoreAt(128, Row.bClear));
		Store->Profile = KVEndurance::MakeLongProfile(*Steps.BaseProfile, 128, Store);
		Steps.RecordSaveExactReload();
		const std::vector<KVDriver::FCase> Cases = RecordedCases();
		ASSERT_EQ(Cases.size(), 1u);
		// With the old files kept, the reload picks the higher Sequence and returns the older
		// history instead of the profile just saved, so the exact comparison fails.
		EXPECT_EQ(Cases[0].bPass, Row.bPass) << Cases[0].Detail;
	}
	EXPECT_NE(Log->AllText().find("store files an earlier build left in"), std::string::npos);
}

TEST_F(FKVEnduranceCheckTest, AReopenedRunWithoutSlotsFailsTheEquipmentCaseAndNamesTheSlot)
{
	StartGameInBase("-KRVLAutoTest");
	FKVEnduranceCheck& Steps = PrepareCheck();
	ASSERT_TRUE(Steps.SeedCount(128));
	Steps.RememberRun();
	// The premise of the test: what RememberRun kept has no slots at all, so slot 19 cannot be
	// looked up and the case has to report a failure instead of reading past the end.
	ASSERT_TRUE(Steps.RememberedLoadout.Slots.IsEmpty());
	Steps.RecordEquipmentLocked();
	const std::vector<KVDriver::FCase> Cases = RecordedCases();
	ASSERT_EQ(Cases.size(), 1u);
	EXPECT_FALSE(Cases[0].bPass);
	EXPECT_NE(Cases[0].Detail.find("has no slot 19"), std::string::npos) << Cases[0].Detail;
}
} // namespace
