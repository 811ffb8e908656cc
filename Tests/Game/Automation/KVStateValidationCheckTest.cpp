// The state-validation cases in a headless game on the active-run fixture as the template (the expedition start
// they normally follow is the mission flow's): forty cases in order, every rejection detail showing rejection,
// an invalid encoding, a load and a same-epoch fallback to sequence 1, NaN carried only by the dash case, planted
// snapshots refused for their content, and negative controls.

#include "Core/Array.h"
#include "Core/FileHelper.h"

#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVMutationCase.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"
#include "Korvanthel/Persistence/KVSnapshotCodec.h"
#include "Korvanthel/World/KVGameMode.h"

#include "DriverEvidence.h"
#include "Game/Support/KVActiveRunFixture.h"
#include "Game/Support/KVGameModeFixture.h"
#include "Game/Support/KVStoreTestSupport.h"
#include "Game/Support/KVRecordedCases.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
// The 35 names keep the order of the mutation table; the table test below compares them index by
// index, so a case added to BuildStateMutationCases needs its name at the same place here.
const std::vector<std::string> RejectNames = {"player_rotation", "player_dash_direction", "player_dash_time",
	"player_landing_wait", "player_down_time", "player_revive_progress", "player_negative_reactivations",
	"objective_capture", "objective_delay", "objective_step", "objective_signals", "objective_wave",
	"objective_finished_time", "enemy_rotation", "enemy_aim", "enemy_cooldown", "enemy_windup", "enemy_slow",
	"enemy_wave", "prop_rotation", "prop_health", "prop_progress", "prop_objective_index", "loot_mod_index",
	"loot_negative_resource", "shot_remaining", "shot_radius", "shot_hit_amount", "shot_negative_hit", "run_elapsed",
	"run_damage_taken", "run_preview_design", "run_trial_scene", "chunk_nonwalkable_slope", "nonfinite_order_time"};

// Gives the full recorded order: the valid template first, then the 35 rejections, then four
// closing cases, 1 + 35 + 4 = 40. The tests compare by position, so the order counts as much as
// the names.
std::vector<std::string> ExpectedNames()
{
	std::vector<std::string> Names = {"state_valid_active_template"};
	for (const std::string& Name : RejectNames)
	{
		Names.push_back("state_reject_" + Name);
	}
	Names.insert(Names.end(),
		{"state_invalid_critical_blocks_rollback", "state_valid_active_roundtrip", "state_legitimate_tick_overshoot",
			"state_unsafe_save_preserves_current"});
	return Names;
}

// Each test gets a template of its own from SetUp, which is why one of them may empty the
// template's enemies without disturbing the others.
class FKVStateValidationTest : public FKVGameModeFixture
{
protected:
	void SetUp() override
	{
		StartGameInBase("-KRVLAutoTest");
		// The run right after a start: no shot in flight yet (the check adds its own).
		Template = KVActiveRunFixture::NewActiveRunProfile();
		// The fixture holds the profile through a plain pointer, which the garbage collector does
		// not see; rooting it keeps it alive until TearDown.
		Template->AddToRoot();
		Template->Run.Shots.Empty();
		// A running profile is migrated at start-up; a template that still migrated would make every store's load
		// save again and move the Sequence the cases expect.
		UKVGameInstance* const Migrator = NewGameInstanceObject(nullptr);
		Migrator->bQaProfile = true;
		Migrator->Profile = Template;
		(void)Migrator->MigrateProfile();
		// The first call does whatever migration is due and the second must report that nothing is
		// left, which proves the template is settled before a store sees it.
		ASSERT_FALSE(Migrator->MigrateProfile());
		Migrator->Profile = nullptr;
	}
	void TearDown() override
	{
		Template->RemoveFromRoot();
		FKVGameModeFixture::TearDown();
	}
	// Reads the cases back through a file in the test's own folder, so the tests judge what was
	// recorded and not values held in memory.
	std::vector<KVDriver::FCase> RecordedCases()
	{
		return KVRecordedCases::ReadBack(*GameMode, Folder.NativePath() + "/judged/state.json");
	}
	UKVProfile* Template = nullptr;
};

TEST_F(FKVStateValidationTest, FortyCasesPassWithTheirFlagsAndOnlyTheDashCaseCarriesNaN)
{
	std::set<std::string> RefusedForContent;
	// The hook runs at named points while the cases execute. It decodes the store's current.kvs
	// itself and notes the point when the codec refuses the bytes for something other than their
	// size or header.
	GameMode->StoreCheckHook = [&RefusedForContent](const FString& Point, UKVGameInstance& Store)
	{
		const std::string Bytes = KVStoreTestSupport::ReadBytes(Store.SaveDir.ToUtf8() + "/current.kvs");
		UKVProfile* Decoded = nullptr;
		FString Reason;
		const bool bDecoded = FKVSnapshotCodec::DecodeProfile(reinterpret_cast<const uint8*>(Bytes.data()),
			static_cast<int64>(Bytes.size()), &Store, Decoded, Reason);
		// A refusal for size or header would only show a damaged frame. Leaving both out means a
		// noted point stands for a snapshot whose content was refused.
		if (!bDecoded && Reason != FString(FKVSnapshotCodec::SizeInvalidText)
			&& Reason != FString(FKVSnapshotCodec::HeaderInvalidText))
		{
			RefusedForContent.insert(Point.ToUtf8());
		}
	};
	GameMode->RunStateValidationCases(*Template);
	const std::vector<KVDriver::FCase> Cases = RecordedCases();
	const std::vector<std::string> Names = ExpectedNames();
	ASSERT_EQ(Cases.size(), Names.size());
	// The only capture is the dashX value, which differs between cases; the other flags must match
	// literally, and the closing $ allows no text after them.
	const std::regex Flags("validator rejection=1, encoded invalid=1, loaded=1 sequence=1 expected=1, "
						   "dashX=([^,]+), same-epoch recovery=1\\. No Player/QA files touched$");
	for (size_t Index = 0; Index < Cases.size(); ++Index)
	{
		SCOPED_TRACE(Names[Index]);
		EXPECT_EQ(Cases[Index].Name, Names[Index]);
		EXPECT_TRUE(Cases[Index].bPass) << Cases[Index].Detail;
		// rfind with position 0 is a prefix test. The five cases that are not rejections have
		// other detail texts, so only their name and result are checked.
		if (Names[Index].rfind("state_reject_", 0) != 0)
		{
			continue;
		}
		std::smatch Match;
		ASSERT_TRUE(std::regex_search(Cases[Index].Detail, Match, Flags)) << Cases[Index].Detail;
		const bool bDashCase = Names[Index] == "state_reject_player_dash_direction";
		// Compares two booleans, so it fails both when the dash case lacks nan and when another
		// case carries it.
		EXPECT_EQ(Match[1].str() == "nan", bDashCase) << Match[1].str();
		// "state_reject_" is 13 characters long, so "state_reject_enemy_aim" gives the point
		// "enemy_aim:before_load".
		const std::string Point = Names[Index].substr(13) + ":before_load";
		EXPECT_EQ(RefusedForContent.count(Point), 1u);
	}
}

TEST_F(FKVStateValidationTest, AMutationTheValidatorAcceptsFailsItsCase)
{
	GameMode->RunStateValidationCases(*Template);
	// An elapsed time of 1 second is legal, so there is nothing to reject: both flags stay 0 and
	// the case has to be recorded as failed. This shows that a pass depends on the validator's
	// answer.
	const FKVMutationCase Accepted{TEXT("run_elapsed_legal"), [](UKVProfile& Profile) { Profile.Run.Elapsed = 1.0f; }};
	GameMode->RecordStateRejection(*Template, Accepted);
	const std::vector<KVDriver::FCase> Cases = RecordedCases();
	ASSERT_EQ(Cases.size(), ExpectedNames().size() + 1);
	EXPECT_EQ(Cases.back().Name, "state_reject_run_elapsed_legal");
	EXPECT_FALSE(Cases.back().bPass);
	EXPECT_NE(Cases.back().Detail.find("validator rejection=0, encoded invalid=0"), std::string::npos)
		<< Cases.back().Detail;
}

TEST_F(FKVStateValidationTest, AMissingRecordFailsTheCasesThatNeedItAndNamesIt)
{
	Template->Run.Enemies.Empty();
	GameMode->RunStateValidationCases(*Template);
	const std::vector<KVDriver::FCase> Cases = RecordedCases();
	// A case whose record is missing is still recorded, as a failure, so the count stays at forty.
	ASSERT_EQ(Cases.size(), ExpectedNames().size());
	for (const KVDriver::FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const bool bNeedsEnemy =
			Case.Name.rfind("state_reject_enemy_", 0) == 0 || Case.Name == "state_legitimate_tick_overshoot";
		if (Case.Name.rfind("state_reject_enemy_", 0) == 0)
		{
			EXPECT_NE(Case.Detail.find("Missing record: the run has no first enemy"), std::string::npos);
		}
		// The tick-overshoot case must fail without an enemy too, but the wording of its detail is
		// not checked.
		if (bNeedsEnemy)
		{
			EXPECT_FALSE(Case.bPass);
		}
	}
}

TEST(FKVMutationCases, TableIsBuiltAnewInOrderAndEachCaseChangesItsField)
{
	const TArray<FKVMutationCase> First = BuildStateMutationCases();
	const TArray<FKVMutationCase> Second = BuildStateMutationCases();
	ASSERT_EQ(First.Num(), static_cast<int32>(RejectNames.size()));
	for (int32 Index = 0; Index < First.Num(); ++Index)
	{
		SCOPED_TRACE(RejectNames[Index]);
		EXPECT_EQ(First[Index].Name.ToUtf8(), RejectNames[Index]);
		EXPECT_EQ(Second[Index].Name, First[Index].Name);
		// A new profile for each index keeps one mutation from hiding or adding to another.
		UKVProfile* const Profile = KVActiveRunFixture::NewActiveRunProfile();
		FKVPropState& Loot = Profile->Run.Props.AddDefaulted_GetRef();
		Loot.Kind = 7;
		Loot.Resources.Init(0, 6);
		// Taken after the loot prop is added, so that the prop itself does not count as the
		// change. The comparison shows that the mutation altered something, not which field it
		// was.
		const uint32 Before = ObjectCrc(Profile);
		First[Index].Mutate(*Profile);
		EXPECT_NE(ObjectCrc(Profile), Before);
	}
}
} // namespace
