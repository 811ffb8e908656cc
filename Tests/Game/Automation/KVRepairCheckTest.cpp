// The repair check in a headless game: each group runs through the tick's check selection on a fresh automation
// root and its evidence is read with the outside driver's reader; negative controls make exactly one case fail.

#include "Core/Guid.h"

#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVMutationCase.h"
#include "Korvanthel/Automation/KVRepairCheck.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"
#include "Korvanthel/World/KVGameMode.h"

#include "DriverEvidence.h"
#include "Game/Support/KVGameModeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const std::vector<std::string> RelationRejections = {"piece_missing", "piece_design_mismatch", "run_piece_missing",
	"mod_missing", "mod_duplicate_same_slot", "mod_duplicate_across_sides", "mod_incompatible", "mod_six_assignments",
	"enemy_zero_id", "enemy_duplicate_id", "cross_entity_duplicate_id", "shot_duplicate_id", "next_id_reused",
	"hostile_owner_missing", "friendly_owner_set", "hit_target_missing", "hit_target_duplicate", "hit_exceeds_damage",
	"penetration_invalid", "dead_enemy_alive_health", "downed_positive_health", "reviving_while_alive",
	"carrying_without_cargo", "run_already_resolved", "resolved_run_duplicate", "upgrade_missing_piece",
	"upgrade_wrong_design", "order_delivered_and_cancelled"};

std::vector<std::string> RelationCaseNames()
{
	std::vector<std::string> Names = {"relations_valid_template"};
	for (const std::string& Name : RelationRejections)
	{
		Names.push_back("relations_reject_" + Name);
	}
	Names.insert(Names.end(),
		{"relations_legacy_ten_mod_slots", "relations_legitimate_borrowed_preview",
			"relations_delivered_order_recycled_piece", "relations_cancelled_order_recycled_piece",
			"relations_projectile_outlives_owner"});
	return Names;
}

class FKVRepairCheckTest : public FKVGameModeFixture
{
protected:
	// Starts the game under the repair check with the group option as given (nothing when null) and runs frames
	// until the one-frame groups have run.
	void RunGroup(const char* Group, const std::string& Extra = "")
	{
		std::string Switches = "-KRVLAutoTest -KRVLRepairTest";
		if (Group != nullptr)
		{
			Switches += std::string(" -KRVLRepairCase=") + Group;
		}
		StartGameInBase(Switches + " " + Extra);
		for (int32 Frame = 0; Frame < 120 && GameMode->TestPhase == 0; ++Frame)
		{
			RunFrames(1);
		}
		ASSERT_EQ(GameMode->TestPhase, 1);
	}
	std::vector<KVDriver::FCase> ReadEvidence(const std::string& FileName)
	{
		std::vector<KVDriver::FCase> Cases;
		std::string Error;
		EXPECT_TRUE(KVDriver::ReadCaseRecordFile(SaveRoot + "/Automation/Evidence/" + FileName, Cases, Error)) << Error;
		return Cases;
	}
	// The recorded cases as the driver's reader decodes them, written aside first.
	std::vector<KVDriver::FCase> RecordedCases()
	{
		const std::string Path = Folder.NativePath() + "/judged/cases.json";
		EXPECT_TRUE(WriteJsonFile(FString::FromUtf8(Path), GameMode->TestCases));
		std::vector<KVDriver::FCase> Cases;
		std::string Error;
		EXPECT_TRUE(KVDriver::ReadCaseRecordFile(Path, Cases, Error)) << Error;
		return Cases;
	}
	static void ExpectCases(const std::vector<KVDriver::FCase>& Cases, const std::vector<std::string>& Names,
		const std::vector<std::string>& MustFail = {})
	{
		ASSERT_EQ(Cases.size(), Names.size());
		for (size_t Index = 0; Index < Cases.size(); ++Index)
		{
			SCOPED_TRACE(Names[Index]);
			EXPECT_EQ(Cases[Index].Name, Names[Index]);
			const bool bMustFail = std::find(MustFail.begin(), MustFail.end(), Names[Index]) != MustFail.end();
			EXPECT_EQ(Cases[Index].bPass, !bMustFail) << Cases[Index].Detail;
		}
	}
};

TEST_F(FKVRepairCheckTest, RelationsRecordThirtyFourPassingCasesInOrder)
{
	RunGroup("relations");
	ExpectCases(ReadEvidence("repair-relations.json"), RelationCaseNames());
	// The group leaves the started expedition running.
	EXPECT_TRUE(Instance->Profile->Run.Active);
	EXPECT_FALSE(GameMode->bInBase);
}

TEST_F(FKVRepairCheckTest, EveryRelationMutationChangesTheTemplateAndANoOpRowFailsOnlyItself)
{
	RunGroup("relations");
	UKVProfile* const Template = KVRepairTest::MakeRelationsTemplate(*GameMode, *Instance->Profile);
	ASSERT_NE(Template, nullptr);
	const TArray<FKVMutationCase> Rows = KVRepairTest::BuildRelationMutationCases();
	ASSERT_EQ(Rows.Num(), static_cast<int32>(RelationRejections.size()));
	for (int32 Index = 0; Index < Rows.Num(); ++Index)
	{
		SCOPED_TRACE(RelationRejections[Index]);
		EXPECT_EQ(Rows[Index].Name.ToUtf8(), RelationRejections[Index]);
		UKVProfile* const Copy = DuplicateProfile(Template, Instance);
		const uint32 Before = ObjectCrc(Copy);
		Rows[Index].Mutate(*Copy);
		EXPECT_NE(ObjectCrc(Copy), Before);
	}
	const FKVMutationCase NoOp{TEXT("nothing_changed"), [](UKVProfile&) {}};
	KVRepairTest::RecordRelationRejection(*GameMode, *Template, NoOp);
	std::vector<std::string> Names = RelationCaseNames();
	Names.push_back("relations_reject_nothing_changed");
	ExpectCases(RecordedCases(), Names, {"relations_reject_nothing_changed"});
}

TEST_F(FKVRepairCheckTest, ARelationWhoseRecordIsMissingFailsAndNamesIt)
{
	RunGroup("relations");
	UKVProfile* const Template = KVRepairTest::MakeRelationsTemplate(*GameMode, *Instance->Profile);
	ASSERT_NE(Template, nullptr);
	Template->Orders.Empty();
	const TArray<FKVMutationCase> Rows = KVRepairTest::BuildRelationMutationCases();
	KVRepairTest::RecordRelationRejection(*GameMode, *Template, Rows.Last());
	// A repeated name replaces its earlier recording in place.
	const std::vector<KVDriver::FCase> Cases = RecordedCases();
	ASSERT_EQ(Cases.size(), RelationCaseNames().size());
	const KVDriver::FCase& Case = Cases[RelationRejections.size()];
	EXPECT_EQ(Case.Name, "relations_reject_order_delivered_and_cancelled");
	EXPECT_FALSE(Case.bPass);
	EXPECT_NE(Case.Detail.find("Missing record: the template has no order"), std::string::npos) << Case.Detail;
}

TEST(FKVRepairEvidenceName, TheGroupValueNamesItsFileAsTypedAndNeverLeavesEvidence)
{
	const struct
	{
		const char* Value;
		const char* File;
	} Rows[] = {{"relations", "repair-relations.json"}, {"Cargo", "repair-Cargo.json"}, {"", "repair-.json"},
		{"../x", "repair-___x.json"}, {"down-station", "repair-down-station.json"}};
	for (const auto& Row : Rows)
	{
		EXPECT_EQ(KVRepairTest::EvidenceFileName(FString::FromUtf8(Row.Value)).ToUtf8(), Row.File) << Row.Value;
	}
}
} // namespace
