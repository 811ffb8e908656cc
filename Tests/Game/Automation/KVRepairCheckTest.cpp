// The repair check in a headless game: each group runs through the tick's check selection on a fresh automation
// root and its evidence is read with the outside driver's reader; negative controls make exactly one case fail.

#include "Core/CommandLine.h"
#include "Core/Guid.h"
#include "Core/ManualClock.h"

#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVMutationCase.h"
#include "Korvanthel/Automation/KVRepairCheck.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVProfileValidation.h"
#include "Korvanthel/Persistence/KVCommitEpoch.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVKeyBindings.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"
#include "Korvanthel/Persistence/KVSnapshotCodec.h"
#include "Korvanthel/World/KVGameMode.h"

#include "DriverEvidence.h"
#include "Game/Support/KVGameModeFixture.h"
#include "Game/Support/KVStoreTestSupport.h"
#include "Game/Support/KVRecordedCases.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The order is part of the expectation. ExpectCases compares by position, and the mutation test
// pairs entry N here with row N of BuildRelationMutationCases, so a row added, removed or moved
// there needs the same change here.
const std::vector<std::string> RelationRejections = {"piece_missing", "piece_design_mismatch", "run_piece_missing",
	"mod_missing", "mod_duplicate_same_slot", "mod_duplicate_across_sides", "mod_incompatible", "mod_six_assignments",
	"enemy_zero_id", "enemy_duplicate_id", "cross_entity_duplicate_id", "shot_duplicate_id", "next_id_reused",
	"hostile_owner_missing", "friendly_owner_set", "hit_target_missing", "hit_target_duplicate", "hit_exceeds_damage",
	"penetration_invalid", "dead_enemy_alive_health", "downed_positive_health", "reviving_while_alive",
	"carrying_without_cargo", "run_already_resolved", "resolved_run_duplicate", "upgrade_missing_piece",
	"upgrade_wrong_design", "order_delivered_and_cancelled"};

// Builds the full list in recording order: the valid template first, then the 28 rejections, then
// 5 accepted cases, 34 in all. As the template sits at index 0, rejection N is found at index N +
// 1.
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
		// Null and the empty string are different inputs. Null leaves the option off the command
		// line, while "" adds -KRVLRepairCase= with nothing after the equals sign.
		if (Group != nullptr)
		{
			Switches += std::string(" -KRVLRepairCase=") + Group;
		}
		StartGameInBase(Switches + " " + Extra);
		// The loop stops as soon as the phase leaves 0, and the limit of 120 frames turns a check
		// that never starts into a failed assertion instead of a hang.
		for (int32 Frame = 0; Frame < 120 && GameMode->TestPhase == 0; ++Frame)
		{
			RunFrames(1);
		}
		// A fatal assertion returns only from this function, which must therefore be void. The
		// calling test goes on after it.
		ASSERT_EQ(GameMode->TestPhase, 1);
	}
	std::vector<KVDriver::FCase> ReadEvidence(const std::string& FileName)
	{
		std::vector<KVDriver::FCase> Cases;
		std::string Error;
		// A read error is reported but does not stop the test. The caller gets whatever was
		// decoded, and the size comparison in ExpectCases then decides whether the rest can be
		// checked.
		EXPECT_TRUE(KVDriver::ReadCaseRecordFile(SaveRoot + "/Automation/Evidence/" + FileName, Cases, Error)) << Error;
		return Cases;
	}
	// The recorded cases as the driver's reader decodes them, written aside first.
	std::vector<KVDriver::FCase> RecordedCases()
	{
		// This starts from the cases held by the game mode, not from the group's evidence file, so
		// it suits tests that record further cases themselves after RunGroup has returned.
		return KVRecordedCases::ReadBack(*GameMode, Folder.NativePath() + "/judged/cases.json");
	}
	// Checks names, order and outcome together: a case has to fail when its name is in MustFail
	// and has to pass otherwise. A name in MustFail must also be in Names, because only names in
	// that list are looked up.
	static void ExpectCases(const std::vector<KVDriver::FCase>& Cases, const std::vector<std::string>& Names,
		const std::vector<std::string>& MustFail = {})
	{
		// The sizes must agree before the loop, which uses one index for both lists.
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

// Guards the rejection cases against passing for the wrong reason. Each mutation must alter the
// object's checksum, and a row that alters nothing must be recorded as a failure, which shows that
// a rejection comes from the mutation and not from the template.
TEST_F(FKVRepairCheckTest, EveryRelationMutationChangesTheTemplateAndANoOpRowFailsOnlyItself)
{
	RunGroup("relations");
	UKVProfile* const Template = KVRepairTest::MakeRelationsTemplate(*GameMode, *Instance->Profile);
	ASSERT_NE(Template, nullptr);
	const TArray<FKVMutationCase> Rows = KVRepairTest::BuildRelationMutationCases();
	// The loop below indexes RelationRejections with the row number, so a difference in length has
	// to end the test here.
	ASSERT_EQ(Rows.Num(), static_cast<int32>(RelationRejections.size()));
	for (int32 Index = 0; Index < Rows.Num(); ++Index)
	{
		SCOPED_TRACE(RelationRejections[Index]);
		EXPECT_EQ(Rows[Index].Name.ToUtf8(), RelationRejections[Index]);
		// Each row gets its own duplicate. Mutations therefore do not add up, and the template is
		// still unchanged when the no-op row uses it after the loop.
		UKVProfile* const Copy = DuplicateProfile(Template, Instance);
		const uint32 Before = ObjectCrc(Copy);
		Rows[Index].Mutate(*Copy);
		EXPECT_NE(ObjectCrc(Copy), Before);
	}
	// The name is given without a prefix; the recorded case is expected as
	// relations_reject_nothing_changed. Since the template stays valid, the expected rejection
	// does not happen and this one case fails.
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
	// The last row marks an order as both delivered and cancelled, so it needs an order to work
	// on. With the list emptied, the case has to fail with a detail naming the missing record, not
	// count as a rejection.
	Template->Orders.Empty();
	const TArray<FKVMutationCase> Rows = KVRepairTest::BuildRelationMutationCases();
	KVRepairTest::RecordRelationRejection(*GameMode, *Template, Rows.Last());
	// A repeated name replaces its earlier recording in place.
	const std::vector<KVDriver::FCase> Cases = RecordedCases();
	ASSERT_EQ(Cases.size(), RelationCaseNames().size());
	// The template case is at index 0, so the last of the 28 rejections is at index 28, which
	// equals the size of the rejection list.
	const KVDriver::FCase& Case = Cases[RelationRejections.size()];
	EXPECT_EQ(Case.Name, "relations_reject_order_delivered_and_cancelled");
	EXPECT_FALSE(Case.bPass);
	EXPECT_NE(Case.Detail.find("Missing record: the template has no order"), std::string::npos) << Case.Detail;
}

const std::vector<std::string> ArsenalCases = {"arsenal_direct_piece_choice", "arsenal_reject_missing_piece",
	"arsenal_reject_wrong_slot", "arsenal_choice_preserves_inventory", "arsenal_units_movement",
	"arsenal_units_cooling", "arsenal_units_time", "arsenal_frozen_during_run", "arsenal_downed_hint_uses_binding"};
const std::vector<std::string> BudgetCases = {"inactive_windups_do_not_reserve_budget",
	"snapshot_cancels_before_enemy_ticks", "inactive_windups_cancelled", "replacement_enemy_can_anticipate",
	"suspend_has_no_inactive_reservations", "resume_has_only_active_reservations", "director_original_pair_active",
	"director_swap_releases_reservations", "director_new_pair_within_cap", "historical_dormant_cancelled_on_resume"};
// Shared by the station, Cargo and down-station groups, which record the same three names and
// differ in their evidence file.
const std::vector<std::string> ProtectedCases = {"initial_fixture_is_valid", "expiry_does_not_block_saving",
	"protected_loss_resolves_once"};
// Expected for the value mech and also when the option is absent, empty or an unknown value such
// as ../x. The group run is then the same and only the evidence file name differs.
const std::vector<std::string> MechBombCases = {"initial_fixture_is_valid", "expiry_does_not_block_saving",
	"expiry_downs_player", "resolved_bomb_absent_from_checkpoint", "critical_down_checkpoint_reloads",
	"spent_bomb_cannot_damage_twice"};

// One parameter row. Cases points at a list with static lifetime in this namespace, so the copies
// of the row that the test framework keeps stay valid.
struct FGroupRow
{
	const char* Group; // null: no -KRVLRepairCase= at all
	const char* File;
	const std::vector<std::string>* Cases;
	bool bEndsInBase; // the run was settled and the base rebuilt
};

// The file name keeps the case of the typed value, as in Cargo. In ../x the two dots and the slash
// each become an underscore, which gives repair-___x.json.
const FGroupRow GroupRows[] = {{"arsenal", "repair-arsenal.json", &ArsenalCases, false},
	{"budget", "repair-budget.json", &BudgetCases, false}, {"station", "repair-station.json", &ProtectedCases, true},
	{"Cargo", "repair-Cargo.json", &ProtectedCases, true},
	{"down-station", "repair-down-station.json", &ProtectedCases, true},
	{nullptr, "repair-.json", &MechBombCases, false}, {"", "repair-.json", &MechBombCases, false},
	{"../x", "repair-___x.json", &MechBombCases, false}};

class FKVRepairGroupTest : public FKVRepairCheckTest, public testing::WithParamInterface<FGroupRow>
{
};

TEST_P(FKVRepairGroupTest, RecordsItsCasesInOrderUnderItsValueAsTyped)
{
	const FGroupRow& Row = GetParam();
	RunGroup(Row.Group);
	ExpectCases(ReadEvidence(Row.File), *Row.Cases);
	EXPECT_EQ(GameMode->bInBase, Row.bEndsInBase);
}

// Test names may hold only letters, digits and underscores and must be unique, so other characters
// are replaced and the row index is appended. down-station becomes down_station_4, the null row
// becomes none_5, and the single empty value becomes plain empty.
INSTANTIATE_TEST_SUITE_P(Groups, FKVRepairGroupTest, testing::ValuesIn(GroupRows),
	[](const testing::TestParamInfo<FGroupRow>& Info)
	{
		std::string Name = Info.param.Group != nullptr ? Info.param.Group : "none";
		std::replace_if(
			Name.begin(), Name.end(), [](char C) { return !std::isalnum(static_cast<unsigned char>(C)); }, '_');
		return Name.empty() ? std::string("empty") : Name + "_" + std::to_string(Info.index);
	});

TEST_F(FKVRepairCheckTest, ProtectedLossSettlesTheRunOnceAndCargoKeepsItsProp)
{
	RunGroup("down-station");
	// The station took the loss although the mech had one health point left.
	EXPECT_FALSE(Instance->Profile->Run.Active);
	EXPECT_EQ(Instance->Profile->Run.Resolution.ToUtf8(), "FAILED");
	EXPECT_FALSE(GameMode->Robot->State.Downed);
}

TEST_F(FKVRepairCheckTest, AReArmedSpentBombFailsOnlyTheSecondDetonationCase)
{
	// The fault modelled: resolution that is not idempotent, so the spent bomb (its record, id included) comes
	// back armed and live for the second detonation.
	bool bHooked = false;
	// The hook keeps a reference to bHooked, so the flag has to outlive every frame that may call
	// it. Here both the flag and the frames belong to the test body.
	const auto Arm = [&bHooked](AKVGameMode& Mode)
	{
		Mode.RepairCheckHook = [&bHooked, &Mode](const FString& Point, AActor*& Subject)
		{
			AKVProjectile* const Spent = Cast<AKVProjectile>(Subject);
			// The point name selects the moment just before the second detonation, and bResolved
			// confirms that the first one has already spent the bomb. At other points the subject
			// is left alone.
			if (Point == TEXT("arc_bomb:before_second_detonation") && Spent != nullptr && Spent->bResolved)
			{
				// Subject is a reference to the caller's pointer, so assigning it hands the check
				// the newly spawned bomb in place of the spent one.
				Subject = Mode.SpawnProjectile(Spent->State);
				bHooked = Subject != nullptr;
			}
		};
	};
	// RunGroup is not used because the hook must be installed between the start of the game and
	// the frames that run the check.
	StartGameInBase("-KRVLAutoTest -KRVLRepairTest -KRVLRepairCase=mech");
	Arm(*GameMode);
	for (int32 Frame = 0; Frame < 120 && GameMode->TestPhase == 0; ++Frame)
	{
		RunFrames(1);
	}
	// Shows that the replacement bomb was really spawned, so the failing case below can be put
	// down to the hook.
	EXPECT_TRUE(bHooked);
	ExpectCases(ReadEvidence("repair-mech.json"), MechBombCases, {"spent_bomb_cannot_damage_twice"});
}

TEST_F(FKVRepairCheckTest, TheReviveKeyIsChangedOnlyInTheWorkingPreferencesAndPutBack)
{
	RunGroup("arsenal");
	// One index serves the action list, the working keys and the default keys, which run in
	// parallel. Find gives a negative index for an unknown name, hence the check before it is
	// used.
	const int32 Revive = GetBindableActions().Find(FName(TEXT("Revive")));
	ASSERT_GE(Revive, 0);
	EXPECT_EQ(Instance->Preferences.Keys[Revive], GetDefaultKeys()[Revive]);
	const std::string Saved = KVStoreTestSupport::ReadBytes(SaveRoot + "/Automation/preferences.json");
	EXPECT_EQ(Saved.find("F8"), std::string::npos);
	// The check's second expedition is the one left running.
	EXPECT_TRUE(Instance->Profile->Run.Active);
	// The first expedition has been resolved and the second is still active, so exactly one
	// resolved run is on record.
	EXPECT_EQ(Instance->Profile->ResolvedRuns.Num(), 1);
}

const std::vector<std::string> HistoricalCases = {"historical_loaded_exact_profile", "historical_references_valid",
	"historical_world_and_hit_record_preserved", "historical_inventory_unchanged", "historical_current_disk_roundtrip"};

const std::string HistoricalDir = std::string(KV_FIXTURES_DIR) + "/Historical/";

// Puts four bytes together with the lowest first: 10 27 00 00 in hex gives 0x2710, or 10000. The
// cast to uint8 stops bytes of 0x80 and above from being sign-extended into the higher bits. The
// caller must make sure that Offset + 4 lies within the string.
uint32 LittleEndian32(const std::string& Bytes, size_t Offset)
{
	uint32 Word = 0;
	for (size_t Index = 0; Index < 4; ++Index)
	{
		Word |= static_cast<uint32>(static_cast<uint8>(Bytes[Offset + Index])) << (8 * Index);
	}
	return Word;
}

TEST(FKVHistoricalFixture, TheFrozenSnapshotDecodesValidatesAndMigratesToNothing)
{
	const std::string Bytes = KVStoreTestSupport::ReadBytes(HistoricalDir + "original-state.kvs");
	// The header takes 16 bytes. A longer file has a payload, and the subtractions of 16 below
	// cannot wrap around.
	ASSERT_GT(Bytes.size(), 16u);
	// The older layout, judged with zlib's CRC rather than the store's.
	EXPECT_EQ(Bytes.substr(0, 4), "10VK");
	// After the four-byte tag come three little-endian words: the value 1 at offset 4, the payload
	// length at 8 and the payload's CRC-32 at 12. The header itself is not part of the length or
	// the checksum.
	EXPECT_EQ(LittleEndian32(Bytes, 4), 1u);
	EXPECT_EQ(LittleEndian32(Bytes, 8), Bytes.size() - 16);
	EXPECT_EQ(LittleEndian32(Bytes, 12),
		static_cast<uint32>(
			crc32(0, reinterpret_cast<const Bytef*>(Bytes.data()) + 16, static_cast<uInt>(Bytes.size() - 16))));

	// This test has no game fixture, so it registers the module itself and shuts the object system
	// down at its end. The store is rooted in between because no other object refers to it.
	KVRegisterModule();
	UKVGameInstance* const Store = NewGameInstanceObject(nullptr);
	Store->AddToRoot();
	Store->bQaProfile = true;
	UKVProfile* Profile = nullptr;
	FString Reason;
	ASSERT_TRUE(FKVSnapshotCodec::DecodeProfile(reinterpret_cast<const uint8*>(Bytes.data()),
		static_cast<int64>(Bytes.size()), Store, Profile, Reason))
		<< Reason.ToUtf8();
	EXPECT_TRUE(ValidateProfileStructure(Profile, Reason)) << Reason.ToUtf8();
	int64 Epoch = -1;
	EXPECT_EQ(
		FKVCommitEpoch::Parse(FString::FromUtf8(KVStoreTestSupport::ReadBytes(HistoricalDir + "commit.epoch")), Epoch),
		EKVEpochParse::Valid);
	// The epoch file and the snapshot belong together: the number parsed from the one must equal
	// the critical epoch stored in the other.
	EXPECT_EQ(Epoch, Profile->CriticalEpoch);
	// What the historical cases rely on: an active run with one shot carrying a hit, a dead enemy, pending loot,
	// a found mod, the mech hurt.
	const FKVRun& Run = Profile->Run;
	EXPECT_TRUE(Run.Active);
	ASSERT_EQ(Run.Shots.Num(), 1);
	EXPECT_FALSE(Run.Shots[0].Hits.IsEmpty());
	EXPECT_TRUE(Run.Enemies.ContainsByPredicate([](const FKVEnemyState& Enemy) { return Enemy.Dead; }));
	EXPECT_TRUE(Run.Loot.ContainsByPredicate([](int32 Amount) { return Amount > 0; }));
	EXPECT_FALSE(Run.Mods.IsEmpty());
	EXPECT_LT(Run.Player.Health, 100.0f);
	// MigrateProfile works on the store's own profile, so the decoded one is installed first. The
	// checksum comparison adds that a false result also means that nothing was changed.
	Store->Profile = Profile;
	const uint32 Before = ObjectCrc(Profile);
	EXPECT_FALSE(Store->MigrateProfile());
	EXPECT_EQ(ObjectCrc(Profile), Before);
	Store->RemoveFromRoot();
	ShutdownObjectSystem();
}

class FKVHistoricalCaseTest : public FKVRepairCheckTest
{
protected:
	// The driver's layout: the snapshot as the profile folder's current one and at the root, its epoch beside it.
	void PlantFixture()
	{
		// SaveRoot is set before the game starts, so the game opens the planted folder. copy_file
		// refuses to overwrite an existing file, so this can run only once per test folder.
		SaveRoot = Folder.NativePath() + "/root";
		std::filesystem::create_directories(SaveRoot + "/Automation");
		std::filesystem::copy_file(HistoricalDir + "original-state.kvs", SaveRoot + "/Automation/current.kvs");
		std::filesystem::copy_file(HistoricalDir + "original-state.kvs", SaveRoot + "/original-state.kvs");
		std::filesystem::copy_file(HistoricalDir + "commit.epoch", SaveRoot + "/Automation/commit.epoch");
	}
	// The option takes the copy at the root, not current.kvs, and the path is built from SaveRoot,
	// so PlantFixture has to come first.
	void RunHistorical() { RunGroup("historical", "-KRVLOriginalState=" + SaveRoot + "/original-state.kvs"); }
};

TEST_F(FKVHistoricalCaseTest, TheFrozenGenerationLoadsExactlyResumesAndSurvivesTheDisk)
{
	PlantFixture();
	RunHistorical();
	// This group's cases are read from runtime-phase2.json, not from a repair- file named after
	// the group value.
	ExpectCases(ReadEvidence("runtime-phase2.json"), HistoricalCases);
}

TEST_F(FKVHistoricalCaseTest, AnUnusableOriginalStateFailsOnlyTheFirstCaseAndSaysWhy)
{
	const struct
	{
		const char* Name;
		uintmax_t Size; // the file's size; its bytes are zeros (a sparse file for the large one)
		const char* Detail;
	} Rows[] = {{"sixteen bytes", 16, "holds 16 bytes, no payload"},
		{"not a save game", 64, "is not a profile save game"},
		{"above 32 MiB", 33u * 1024 * 1024, "larger than 32 MiB and was not read"}};
	PlantFixture();
	// Started without the repair switch, so that the loop below can call the original-state case
	// directly, once for each bad file.
	StartGameInBase("-KRVLAutoTest");
	for (const auto& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		const std::string Path = SaveRoot + "/bad-" + std::to_string(Row.Size) + ".kvs";
		{
			// The inner scope closes the empty file before resize_file extends it with zeros.
			std::ofstream Out(Path, std::ios::binary);
		}
		std::filesystem::resize_file(Path, Row.Size);
		// Dropping the earlier recordings leaves exactly one case in the evidence of each row,
		// which the size check below relies on.
		GameMode->TestCases = nullptr;
		FCommandLine::Set(FString::FromUtf8("-KRVLOriginalState=" + Path));
		GameMode->RunOriginalStateCase();
		const std::vector<KVDriver::FCase> Cases = ReadEvidence("runtime-phase2.json");
		ASSERT_EQ(Cases.size(), 1u);
		EXPECT_EQ(Cases[0].Name, "historical_loaded_exact_profile");
		EXPECT_FALSE(Cases[0].bPass);
		EXPECT_NE(Cases[0].Detail.find(Row.Detail), std::string::npos) << Cases[0].Detail;
	}
}

const std::vector<std::string> SoakCases = {"soak_fifteen_minutes_live", "soak_save_and_attack_budget",
	"soak_enemy_attacks_execute", "soak_memory_and_actor_bounds"};

// The soak on a manual clock: each frame the clock moves by StepNanoseconds; BeforeFrame runs ahead of frame N.
class FKVSoakTest : public FKVRepairCheckTest
{
protected:
	// Runs the soak until phase 99. The clock moves only in phase 1, so frames before the soak
	// starts cost no soak time. In each frame the clock moves first, then BeforeFrame sees the new
	// time, then the game ticks. Frame counts loop passes in every phase and so is not the same as
	// SoakFrames.
	void RunSoak(uint64 StepNanoseconds, const std::function<void(int32 Frame, uint64 Now)>& BeforeFrame = {})
	{
		StartGameInBase("-KRVLAutoTest -KRVLRepairTest -KRVLRepairCase=soak");
		GameMode->SoakClock = &SoakClock;
		// The limit of 20000 leaves ample room above the roughly 9000 frames the tests need and
		// ends a soak that never finishes.
		for (int32 Frame = 0; Frame < 20000 && GameMode->TestPhase != 99; ++Frame)
		{
			if (GameMode->TestPhase == 1)
			{
				SoakClock.SetMonotonicNanoseconds(SoakClock.GetMonotonicNanoseconds() + StepNanoseconds);
			}
			if (BeforeFrame)
			{
				BeforeFrame(Frame, SoakClock.GetMonotonicNanoseconds());
			}
			RunFrames(1);
		}
		ASSERT_EQ(GameMode->TestPhase, 99);
	}
	FManualClock SoakClock;
};

TEST_F(FKVSoakTest, NineHundredSecondsAtTenFramesASecondPassWithEverySnapshotAndRebuild)
{
	// 10.1 frames a second: 9090 frames reach 900 s.
	RunSoak(99009901ull);
	ExpectCases(ReadEvidence("repair-soak.json"), SoakCases);
	EXPECT_EQ(GameMode->SoakSnapshots, 180);
	EXPECT_EQ(GameMode->SoakRebuilds, 15);
	EXPECT_EQ(GameMode->SoakFrames, 9090);
	EXPECT_TRUE(GameMode->SoakBudgetOk);
}

TEST_F(FKVSoakTest, ExactlyNineThousandFramesFailOnlyTheDurationCase)
{
	// 9000 steps of 100 ms reach 900 s exactly. The full time has passed, but a count of exactly
	// 9000 frames is not enough for the duration case.
	RunSoak(100000000ull);
	EXPECT_EQ(GameMode->SoakFrames, 9000);
	ExpectCases(ReadEvidence("repair-soak.json"), SoakCases, {"soak_fifteen_minutes_live"});
}

TEST_F(FKVSoakTest, SavingBlockedForOneFrameFailsOnlyTheBudgetCaseEvenAfterItRecovers)
{
	bool bBlocked = false;
	RunSoak(99009901ull,
		[this, &bBlocked](int32, uint64 Now)
		{
			// The block is set once, in the first frame at or after 300 s, and lifted ahead of the
			// next one, so exactly one frame runs with it. bBlocked stays true and prevents a
			// second block, and the budget case must still fail at the end.
			if (Instance->bSaveBlocked)
			{
				Instance->bSaveBlocked = false;
			}
			else if (!bBlocked && Now >= 300000000000ull)
			{
				Instance->bSaveBlocked = true;
				bBlocked = true;
			}
		});
	EXPECT_TRUE(bBlocked);
	EXPECT_FALSE(Instance->bSaveBlocked);
	ExpectCases(ReadEvidence("repair-soak.json"), SoakCases, {"soak_save_and_attack_budget"});
}

// Both ends of the range 60 to 900 are accepted. Out-of-range values such as 59 and 901, the
// malformed 7x, an absent option and a valid 75 without automation all give the full 900 seconds.
TEST(FKVSoakLength, TheTestLengthIsTakenOnlyInRangeAndUnderAutomation)
{
	const struct
	{
		const char* Line;
		bool bAutomation;
		int32 Seconds;
	} Rows[] = {{"", true, 900}, {"-KRVLSoakSeconds=75", true, 75}, {"-KRVLSoakSeconds=60", true, 60},
		{"-KRVLSoakSeconds=900", true, 900}, {"-KRVLSoakSeconds=59", true, 900}, {"-KRVLSoakSeconds=901", true, 900},
		{"-KRVLSoakSeconds=7x", true, 900}, {"-KRVLSoakSeconds=75", false, 900}};
	for (const auto& Row : Rows)
	{
		// The pointer taken from the temporary string is valid only until the end of this full
		// expression, which covers the call.
		EXPECT_EQ(KVRepairTest::ReadSoakSeconds(*FString::FromUtf8(Row.Line), Row.bAutomation), Row.Seconds)
			<< Row.Line;
	}
}

// Letter case and the hyphen are kept, while dots and slashes become underscores, so the value
// cannot add a folder to the evidence path. An empty value still gives a file name, repair-.json.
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
