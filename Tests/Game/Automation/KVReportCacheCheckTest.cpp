// The report-cache check in a headless game on the real store and report writer: the whole check after a real
// seed-73129 deployment (33 passing cases in UTF-8, again on the same folder, and exactly the planted cases
// failing), the cache case against caches and masks that lie, the report-to-profile comparison against a report
// edited member by member, the stores' preparation (no migration on reopen), the refused publication on a
// three-generation store, and the one way into the cache.

#include "Core/Array.h"
#include "Core/JsonValue.h"

#include "Korvanthel/Automation/KVCheckFixture.h"
#include "Korvanthel/Automation/KVReportTests.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include "DriverEvidence.h"
#include "DriverVerdict.h"
#include "Game/Support/KVGameModeFixture.h"
#include "Game/Support/KVStoreTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
const std::vector<std::string> CaseNames = {"stable_reuse", "balance_revision", "element", "reference_height",
	"reference_width", "slot_part", "slot_piece", "slot_mod_add", "slot_mod_order", "owned_mod_kind", "owned_mod_id",
	"owned_mod_order", "owned_mod_add", "owned_mod_remove", "route_style", "route_slope", "route_z", "route_order",
	"route_count", "encounter_kind", "encounter_room", "encounter_wave", "encounter_dead", "encounter_order",
	"encounter_count", "route_unreported_fields", "encounter_unreported_fields", "dynamic_facts",
	"boss_pending_extraction", "cold_reopen", "failed_profile_publication", "failed_report_publication_retry",
	"frozen_resolved"};
constexpr size_t TableCases = 29;
const std::string TableDetail =
	"Durable save; cache counters and all fields checked; cached/fresh JSON equal ignoring utc. SaveError: ";

class FKVReportCacheCheckTest : public FKVGameModeFixture
{
protected:
	// A game in the base under automation with the seeded expedition deployed, as the check starts it.
	void StartDeployed()
	{
		StartGameInBase("-KRVLAutoTest");
		ASSERT_TRUE(KVCheckFixture::SettleBuildAndDeploy(*GameMode, 73129));
	}

	std::string AutomationFolder() const { return SaveRoot + "/Automation"; }

	// Runs the whole check through the tick until its phase 99, then reads its evidence with the driver's reader.
	std::vector<KVDriver::FCase> RunCheck()
	{
		GameMode->TestPhase = 0;
		GameMode->TestClock = 0.0f;
		for (int32 Frame = 0; Frame < 120 && GameMode->TestPhase != 99; ++Frame)
		{
			RunFrames(1);
		}
		EXPECT_EQ(GameMode->TestPhase, 99);
		std::vector<KVDriver::FCase> Cases;
		std::string Error;
		EXPECT_TRUE(KVDriver::ReadCaseRecordFile(AutomationFolder() + "/Evidence/report-cache-contracts.json", Cases,
			Error, KVDriver::EEvidenceEncoding::Utf8))
			<< Error;
		return Cases;
	}

	// The failing case names of a run, in order; every name of the check must be there.
	std::vector<std::string> FailingCases(const std::vector<KVDriver::FCase>& Cases)
	{
		std::vector<std::string> Names;
		std::vector<std::string> Failing;
		for (const KVDriver::FCase& Case : Cases)
		{
			Names.push_back(Case.Name);
			if (!Case.bPass)
			{
				Failing.push_back(Case.Name);
			}
		}
		EXPECT_EQ(Names, CaseNames);
		return Failing;
	}

	bool RecordedPass(const FString& Name)
	{
		TSharedPtr<FJsonObject> Case;
		return GameMode->TestCases != nullptr && GameMode->TestCases->TryGetObjectField(Name, Case)
			&& Case->GetBoolField(TEXT("pass"));
	}
};

TEST_F(FKVReportCacheCheckTest, RecordsThirtyThreePassingCasesInUtf8AndPassesAgainOnTheSameFolder)
{
	StartGame("-KRVLAutoTest -KRVLReportCache");
	for (int32 Pass = 0; Pass < 2; ++Pass)
	{
		SCOPED_TRACE(Pass);
		const std::vector<KVDriver::FCase> Cases = RunCheck();
		EXPECT_TRUE(FailingCases(Cases).empty());
		ASSERT_EQ(Cases.size(), CaseNames.size());
		for (size_t Index = 0; Index < TableCases; ++Index)
		{
			EXPECT_EQ(Cases[Index].Detail, TableDetail) << Cases[Index].Name;
		}
		// The check plays on its own seeded run, also when the previous pass left one active.
		EXPECT_TRUE(Instance->Profile->Run.Active);
		EXPECT_EQ(Instance->Profile->Run.Seed, 73129);
		EXPECT_EQ(Instance->PriorityObjectiveCycle, 2);
	}
	// Every store's reports, as the outside driver reads them.
	KVDriver::FVerdictContext Context;
	Context.Root = SaveRoot;
	Context.Args = {{"folder", "Automation/ReportCache"}, {"stores", CaseNames}};
	const KVDriver::FVerdictFunction Verdict = KVDriver::FindVerdict("report_cache_reports");
	ASSERT_NE(Verdict, nullptr);
	EXPECT_EQ(Verdict(Context), "");
	// The refused publication healed its obstruction; the retry case removed its own.
	const std::set<std::string> Entries =
		KVStoreTestSupport::NamesOf(ReadFolderPicture(AutomationFolder() + "/ReportCache/failed_profile_publication"));
	EXPECT_EQ(Entries.count("current.kvs.writing/"), 0u);
	EXPECT_EQ(Entries.count("commit.epoch"), 1u);
	EXPECT_EQ(Entries.count("current.kvs"), 1u);
}

TEST_F(FKVReportCacheCheckTest, ABrokenStoreOrAnUnwritableReportFailsExactlyItsCase)
{
	StartGame("-KRVLAutoTest -KRVLReportCache");
	const std::string Cache = AutomationFolder() + "/ReportCache";
	// A directory at the staged snapshot breaks that store's saves; a file at "Reports" keeps the report from
	// being written while the save itself succeeds.
	std::filesystem::create_directories(Cache + "/cold_reopen/current.kvs.writing");
	FKVTestFolder::WriteFile(Cache + "/stable_reuse/Reports", "not a folder");
	EXPECT_EQ(FailingCases(RunCheck()), (std::vector<std::string>{"stable_reuse", "cold_reopen"}));
}

struct FCacheCaseRow
{
	const char* Name;
	// Changes the store's profile between the saves; may reach the store (the profile's outer) to fake its cache.
	std::function<void(UKVProfile&)> Mutation;
	int32 Mask;
	bool bExpectPass;
};

void RaiseFirstSlope(UKVProfile& Profile)
{
	Profile.Run.Chunks[0].Slope += 0.125f;
}

TEST_F(FKVReportCacheCheckTest, TheCacheCaseFailsForAStaleCacheAWrongMaskOrAChangeItShouldHaveSeen)
{
	StartDeployed();
	const FCacheCaseRow Rows[] = {
		{"slope_with_route_mask", RaiseFirstSlope, KVReportTests::RouteBit, true},
		{"slope_with_no_mask", RaiseFirstSlope, 0, false},
		{"slope_with_loadout_mask", RaiseFirstSlope, KVReportTests::LoadoutBit, false},
		// A cache that misses the change: its key follows the mutation, so the old route text is reused.
		{"stale_route_cache",
			[](UKVProfile& Profile)
			{
				RaiseFirstSlope(Profile);
				Cast<UKVGameInstance>(Profile.GetOuter())->ReportChunksKey = Profile.Run.Chunks;
			},
			KVReportTests::RouteBit, false},
		{"unreported_fields_and_kind",
			[](UKVProfile& Profile)
			{
				Profile.Run.Chunks[0].Center.X += 1.0;
				Profile.Run.Chunks[0].Yaw += 1.0f;
				Profile.Run.Enemies[0].Kind = (Profile.Run.Enemies[0].Kind + 1) % 5;
			},
			0, false},
	};
	for (const FCacheCaseRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		const FString Name = FString::FromUtf8(Row.Name);
		KVReportTests::RecordDurableSaveCacheCase(*GameMode, Name, nullptr, Row.Mutation, Row.Mask);
		EXPECT_EQ(RecordedPass(Name), Row.bExpectPass);
	}
}

// A report member edited in place: the entry Index of the array Section (or the report itself when Section is
// empty) goes to Edit.
using FReportEdit = std::function<void(FJsonObject&)>;

FReportEdit OnEntry(const TCHAR* Section, int32 Index, FReportEdit Edit)
{
	return [Section, Index, Edit](FJsonObject& Report)
	{
		TSharedPtr<FJsonObject> Entry;
		ASSERT_TRUE(Report.GetArrayField(Section)[Index]->TryGetObject(Entry));
		Edit(*Entry);
	};
}

FReportEdit AddToNumber(const TCHAR* Key, double Amount)
{
	return [Key, Amount](FJsonObject& Object)
	{
		ASSERT_TRUE(Object.HasTypedField(Key, EJson::Number)) << FString(Key).ToUtf8();
		Object.SetNumberField(Key, Object.GetNumberField(Key) + Amount);
	};
}

// The first letter replaced by another letter (not the same one in the other case).
FReportEdit ChangeLetter(const TCHAR* Key)
{
	return [Key](FJsonObject& Object)
	{
		FString Text = Object.GetStringField(Key);
		ASSERT_FALSE(Text.IsEmpty());
		Text[0] = (Text[0] == TEXT('Q') || Text[0] == TEXT('q')) ? TEXT('W') : TEXT('Q');
		Object.SetStringField(Key, Text);
	};
}

FReportEdit Lowercase(const TCHAR* Key)
{
	return [Key](FJsonObject& Object) { Object.SetStringField(Key, Object.GetStringField(Key).ToLower()); };
}

FReportEdit Invert(const TCHAR* Key)
{
	return [Key](FJsonObject& Object)
	{
		ASSERT_TRUE(Object.HasTypedField(Key, EJson::Boolean));
		Object.SetBoolField(Key, !Object.GetBoolField(Key));
	};
}

FReportEdit Remove(const TCHAR* Key)
{
	return [Key](FJsonObject& Object) { ASSERT_TRUE(Object.RemoveField(Key)); };
}

FReportEdit DropLast(const TCHAR* Key)
{
	return [Key](FJsonObject& Object)
	{
		FJsonValueArray Items = Object.GetArrayField(Key);
		ASSERT_FALSE(Items.IsEmpty());
		Items.RemoveAt(Items.Num() - 1);
		Object.SetArrayField(Key, std::move(Items));
	};
}

FReportEdit AddToFirstItem(const TCHAR* Key, double Amount)
{
	return [Key, Amount](FJsonObject& Object)
	{
		FJsonValueArray Items = Object.GetArrayField(Key);
		ASSERT_FALSE(Items.IsEmpty());
		Items[0] = FJsonValue::MakeNumber(Items[0]->AsNumber() + Amount);
		Object.SetArrayField(Key, std::move(Items));
	};
}

struct FReportRow
{
	const char* Name;
	FReportEdit Edit; // nullptr: the report as written
	bool bExpectMatch;
};

TEST_F(FKVReportCacheCheckTest, TheReportMatchesItsProfileUntilAnyMirroredMemberChanges)
{
	StartDeployed();
	UKVGameInstance* const Store = KVReportTests::MakeReportCacheInstance(*GameMode, TEXT("compare"));
	ASSERT_NE(Store, nullptr);
	FKVRun& Run = Store->Profile->Run;
	// One mounted copy (so a slot reports a mod kind) and one finished objective (a non-zero finishing time).
	const int32 ModSlot = GetModDesigns()[Store->Profile->Mods[0].Kind].AllowedSlots[0];
	Run.Loadout.Slots[ModSlot].Mods.Add(Store->Profile->Mods[0].Id);
	Run.Objectives[0].Complete = true;
	Run.Objectives[0].FinishedAt = 0.75f;
	Run.ShotsFired = 4;
	ASSERT_TRUE(Store->SaveProfile(true));

	const FReportRow Rows[] = {
		{"as_written", nullptr, true},
		{"slot_name_in_other_case", OnEntry(TEXT("loadout"), 0, Lowercase(TEXT("name"))), true},
		{"slope_within_tolerance", OnEntry(TEXT("route"), 0, AddToNumber(TEXT("slope"), 5e-7)), true},
		{"slot_index", OnEntry(TEXT("loadout"), 3, AddToNumber(TEXT("slot"), 1.0)), false},
		{"slot_name", OnEntry(TEXT("loadout"), 0, ChangeLetter(TEXT("name"))), false},
		{"slot_part", OnEntry(TEXT("loadout"), 19, ChangeLetter(TEXT("part"))), false},
		{"mod_kind", OnEntry(TEXT("loadout"), ModSlot, AddToFirstItem(TEXT("modKinds"), 1.0)), false},
		{"mod_kinds_short", OnEntry(TEXT("loadout"), ModSlot, DropLast(TEXT("modKinds"))), false},
		{"slot_name_missing", OnEntry(TEXT("loadout"), 0, Remove(TEXT("name"))), false},
		{"loadout_short", DropLast(TEXT("loadout")), false},
		{"route_style", OnEntry(TEXT("route"), 1, AddToNumber(TEXT("style"), 1.0)), false},
		{"route_slope", OnEntry(TEXT("route"), 0, AddToNumber(TEXT("slope"), 1.0)), false},
		{"route_z", OnEntry(TEXT("route"), 0, AddToNumber(TEXT("z"), 1.0)), false},
		{"route_short", DropLast(TEXT("route")), false},
		{"encounter_kind", OnEntry(TEXT("encounters"), 0, AddToNumber(TEXT("kind"), 1.0)), false},
		{"encounter_room", OnEntry(TEXT("encounters"), 1, AddToNumber(TEXT("room"), 1.0)), false},
		{"encounter_wave", OnEntry(TEXT("encounters"), 0, AddToNumber(TEXT("wave"), 1.0)), false},
		{"encounter_dead", OnEntry(TEXT("encounters"), 0, Invert(TEXT("dead"))), false},
		{"encounters_short", DropLast(TEXT("encounters")), false},
		{"objective_complete", OnEntry(TEXT("objectives"), 0, Invert(TEXT("complete"))), false},
		{"objective_finished", OnEntry(TEXT("objectives"), 0, AddToNumber(TEXT("finishedAtSeconds"), 1.0)), false},
		{"objectives_short", DropLast(TEXT("objectives")), false},
		{"objectives_missing", Remove(TEXT("objectives")), false},
		{"geometry", AddToNumber(TEXT("geometry"), 1.0), false},
		{"behavior", AddToNumber(TEXT("behavior"), 1.0), false},
		{"durable_sequence", AddToNumber(TEXT("durableSequence"), 1.0), false},
		{"elapsed", AddToNumber(TEXT("elapsedSeconds"), 1.0), false},
		{"shots", AddToNumber(TEXT("shots"), 1.0), false},
		{"heat_locks", AddToNumber(TEXT("heatLocks"), 1.0), false},
		{"melee_finishes", AddToNumber(TEXT("meleeFinishes"), 1.0), false},
		{"damage_taken", AddToNumber(TEXT("damageTaken"), 1.0), false},
		{"narrative_result", ChangeLetter(TEXT("narrativeResult")), false},
		{"narrative_text", ChangeLetter(TEXT("narrativeText")), false},
		{"shots_missing", Remove(TEXT("shots")), false},
		{"narrative_text_missing", Remove(TEXT("narrativeText")), false},
	};
	for (const FReportRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		const TSharedPtr<FJsonObject> Report = KVReportTests::ReadReportJson(*Store);
		ASSERT_NE(Report, nullptr);
		if (Row.Edit)
		{
			Row.Edit(*Report);
		}
		EXPECT_EQ(CheckReportAgainstProfile(Store, Report), Row.bExpectMatch);
	}
	EXPECT_FALSE(CheckReportAgainstProfile(Store, nullptr));
	EXPECT_FALSE(CheckReportAgainstProfile(nullptr, KVReportTests::ReadReportJson(*Store)));
}

TEST_F(FKVReportCacheCheckTest, AStoreCopiesTheRunningRunPreparedAndReopensWithoutMigrating)
{
	StartDeployed();
	const UKVProfile& Running = *Instance->Profile;
	UKVGameInstance* const Store = KVReportTests::MakeReportCacheInstance(*GameMode, TEXT("prepared"));
	ASSERT_NE(Store, nullptr);
	EXPECT_TRUE(Store->bAutomation);
	EXPECT_FALSE(Store->bQaProfile);
	EXPECT_FALSE(Store->HoldsProfileLock());
	EXPECT_EQ(Store->SaveDir.ToUtf8(), AutomationFolder() + "/ReportCache/prepared");
	EXPECT_TRUE(std::filesystem::is_directory(Store->SaveDir.ToUtf8()));
	const UKVProfile& Profile = *Store->Profile;
	EXPECT_EQ(Profile.Sequence, Running.Sequence);
	EXPECT_EQ(Profile.CriticalEpoch, Running.CriticalEpoch);
	EXPECT_EQ(Profile.Run.Id, Running.Run.Id);
	EXPECT_EQ(Profile.Pieces.Num(), Running.Pieces.Num() + 128);
	EXPECT_EQ(Profile.Mods.Num(), Running.Mods.Num() + 256);
	EXPECT_EQ(Profile.Orders.Num(), 128);
	EXPECT_TRUE(Profile.Run.Shots.IsEmpty());
	EXPECT_FLOAT_EQ(Profile.Run.Elapsed, 1.0f);
	EXPECT_GE(Profile.Run.Enemies.Num(), 2);
	for (const FKVEnemyState& Enemy : Profile.Run.Enemies)
	{
		EXPECT_FALSE(Enemy.Dead);
		EXPECT_FLOAT_EQ(Enemy.Health, GetEnemyMaxHealth(Enemy.Kind));
	}
	for (int32 Slot = 0; Slot < Profile.Run.Loadout.Slots.Num(); ++Slot)
	{
		EXPECT_TRUE(Profile.Run.Loadout.Slots[Slot].Mods.IsEmpty());
		EXPECT_TRUE(Profile.Loadout.Slots[Slot].Mods.IsEmpty());
	}

	// The reopen's load must install the store's save as it is: a migrating load would save again and move the
	// "durableSequence" the cold reopen compares.
	ASSERT_TRUE(Store->SaveProfile(true));
	UKVGameInstance* const Reopened = NewGameInstanceObject(GameMode);
	Reopened->bAutomation = true;
	Reopened->SaveDir = Store->SaveDir;
	ASSERT_TRUE(Reopened->LoadProfile());
	EXPECT_EQ(Reopened->Profile->Sequence, Store->Profile->Sequence);
	EXPECT_FALSE(Reopened->MigrateProfile());
}

TEST_F(FKVReportCacheCheckTest, ARefusedStagedWriteLeavesAThreeGenerationStoreByteIdentical)
{
	StartDeployed();
	UKVGameInstance* const Store = KVReportTests::MakeReportCacheInstance(*GameMode, TEXT("three"));
	ASSERT_NE(Store, nullptr);
	for (int32 Save = 0; Save < 3; ++Save)
	{
		++Store->Profile->Run.ShotsFired;
		ASSERT_TRUE(Store->SaveProfile(Save != 1));
	}
	const std::string Dir = Store->SaveDir.ToUtf8();
	const auto Before = ReadFolderPicture(Dir);
	ASSERT_EQ(Before.count("older.kvs"), 1u);
	ASSERT_TRUE(KVStoreTestSupport::Obstruct(Dir + "/current.kvs.writing"));
	++Store->Profile->Run.ShotsFired;
	EXPECT_FALSE(Store->SaveProfile(false));
	EXPECT_TRUE(Store->bSaveBlocked);
	EXPECT_FALSE(Store->WriteRunReport());
	auto After = ReadFolderPicture(Dir);
	EXPECT_EQ(After.erase("current.kvs.writing/"), 1u);
	EXPECT_EQ(After, Before);
}

TEST_F(FKVReportCacheCheckTest, OnlyAnAutomationInstanceEmptiesTheSectionTextsAndTheyAreBuiltOnceAgain)
{
	StartDeployed();
	UKVGameInstance* const Store = KVReportTests::MakeReportCacheInstance(*GameMode, TEXT("empty"));
	ASSERT_NE(Store, nullptr);
	ASSERT_TRUE(Store->SaveProfile(true));
	const TArray<FKVChunk> Key = Store->ReportChunksKey;
	const int32 Builds[] = {Store->LoadoutReportRebuilds(), Store->RouteReportRebuilds(),
		Store->EncounterReportRebuilds(), Store->OrdersReportRebuilds()};

	Store->bAutomation = false;
	EXPECT_FALSE(Store->EmptyReportSectionTexts());
	EXPECT_FALSE(Store->ReportRouteJson.IsEmpty());
	Store->bAutomation = true;
	ASSERT_TRUE(Store->EmptyReportSectionTexts());
	EXPECT_TRUE(Store->ReportLoadoutJson.IsEmpty());
	EXPECT_TRUE(Store->ReportRouteJson.IsEmpty());
	EXPECT_TRUE(Store->ReportEncountersJson.IsEmpty());
	EXPECT_EQ(Store->ReportChunksKey, Key);
	EXPECT_EQ(Store->RouteReportRebuilds(), Builds[1]);

	ASSERT_TRUE(Store->WriteRunReport());
	EXPECT_EQ(Store->LoadoutReportRebuilds(), Builds[0] + 1);
	EXPECT_EQ(Store->RouteReportRebuilds(), Builds[1] + 1);
	EXPECT_EQ(Store->EncounterReportRebuilds(), Builds[2] + 1);
	EXPECT_EQ(Store->OrdersReportRebuilds(), Builds[3]);
}
} // namespace
