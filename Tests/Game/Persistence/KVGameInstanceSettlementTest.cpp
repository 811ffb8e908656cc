/*
 * Checks how ResolveRun closes an expedition: what enters the profile, which notice and event
 * follow, and what stays put when the call is refused or its save fails. SetUp installs a run in
 * progress and saves it, so the tests start from a state that is also on disk. The table pairs a
 * call with a function that turns the starting fields into the expected ones. The tests after it
 * cover what one call cannot show: a repeated settlement, a failed write followed by a reload, and
 * a store with no profile.
 */
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Korvanthel/Data/KVCatalogue.h"

#include "Game/Support/KVActiveRunFixture.h"
#include "Game/Support/KVArsenalTestSupport.h"
#include "Game/Support/KVSnapshotFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <limits>
#include <string>
#include <vector>

// The settlement of an expedition on the active-run fixture (KVActiveRunFixture.h): resources 100 200 300 400 5
// 20000, loot 12 0 3 1 0 150, found mods of kinds 2 and 9, objective 0 (family 0) complete, families 0 and 5,
// recipes 0, 25, 43 and 35, already saved once.

namespace
{
using namespace KVArsenalTestSupport;

constexpr int32 Int32Max = std::numeric_limits<int32>::max();
constexpr const char* ExtractedText = "EXTRACCION CONFIRMADA. Recursos, mods y recetas en tu arsenal.";
constexpr const char* TrainingText = "Ensayo terminado. Arsenal, materiales y recetas sin cambios.";
constexpr const char* LostText = "EXPEDICION PERDIDA. Conservas equipo y almacen; el botin pendiente no se entrega.";
constexpr const char* PendingText = "RESULTADO PENDIENTE DE GUARDADO. No se confirma el deposito; conserva los "
									"archivos para recuperar el estado valido.";
// The run's id, seed, elapsed time, sixth loot entry, shots, damage taken, melee kills and heat locks.
constexpr const char* RunDetail = "0123ABCD89ABCDEFDEADBEEF00000001 seed=73129 time=181.2 marks=150 shots=12 "
								  "damage=42.5 melee_kills=1 heat_locks=1";

// Shared starting point for the table and the single tests. The expected sums below are worked out
// from this profile, so changing it means recalculating them.
class FSettlementTest : public FOperationTable
{
protected:
	void SetUp() override
	{
		FOperationTable::SetUp();
		Game->Profile = KVSnapshotFixture::NewStoreProfile(Game);
		// The failed-save test later compares current.kvs, commit.epoch and the run's report with
		// their content from this point. A fatal failure here makes googletest skip the test body,
		// so no test runs on a run that was not stored.
		ASSERT_TRUE(Game->SaveProfile(true)) << Game->SaveError.ToUtf8();
	}
};

// Applies what the settled outcomes share, paid out or not: the resolution word, an inactive run
// and the run id in ResolvedRuns. Rows for lost or training runs add nothing to resources, mods or
// recipes, so a stray deposit shows up as a difference.
void Settled(FProfileFields& Expected, const char* Resolution)
{
	Expected.Run.Resolution = FString::FromUtf8(Resolution);
	Expected.Run.Active = false;
	Expected.ResolvedRuns.Add(KVActiveRunFixture::RunId());
}

// The empty class gives the table a suite name of its own. GetParam comes from the base, so the
// single tests can share the fixture as long as they do not call it.
class FKVResolveRun : public FSettlementTest
{
};

// The function after the name alters the prepared game before the call; nullptr leaves it as it
// is. The outcome follows the flag and the run first, then the text: a laboratory run ends as
// TRAINING even with the extracted flag, lower-case "abandoned" is stored as ABANDONED, and
// "timeout" becomes FAILED. Refusing rows expect false, no notice and a count of 0.
const FOperationCase ResolveCases[] = {
	{"ExtractionBanksLootModsAndFamilyRecipes", nullptr,
		[](UKVGameInstance& Game) { return Game.ResolveRun(true, TEXT("EXTRACTED")); }, true, ExtractedText, 1,
		"extract", RunDetail,
		[](FProfileFields& Expected, const UKVProfile& After)
		{
			Settled(Expected, "EXTRACTED");
			// Loot is added entry by entry to the stored resources: 100 + 12 = 112, 200 + 0 = 200,
			// 300 + 3 = 303, 400 + 1 = 401, 5 + 0 = 5 and 20000 + 150 = 20150.
			Expected.Resources = MakeCost(112, 200, 303, 401, 5, 20150);
			// Both found mods must have arrived before the next two lines read them by index.
			ASSERT_EQ(After.Mods.Num(), Expected.Mods.Num() + 2);
			// The id of a new copy is not known beforehand, so it is taken from the result, while
			// the kind is fixed. The index is computed before Add runs: with n mods at the start
			// it is n here and n + 1 on the next line, which also pins the order, kind 2 before
			// kind 9.
			Expected.Mods.Add(FKVModCopy{After.Mods[Expected.Mods.Num()].Id, 2});
			Expected.Mods.Add(FKVModCopy{After.Mods[Expected.Mods.Num()].Id, 9});
			// Family 0 unlocks the tier-0 designs 26 and 27 (25 is known); the migration then adds their T1.
			Expected.Recipes.Append({26, 27, 36, 38});
		}},
	{"ExtractedFlagWinsOverTheText", nullptr,
		[](UKVGameInstance& Game) { return Game.ResolveRun(true, TEXT("ABANDONED")); }, true, ExtractedText, 1,
		"extract", RunDetail,
		[](FProfileFields& Expected, const UKVProfile& After)
		{
			// With the flag true the text ABANDONED has no effect, and the stored word is still
			// EXTRACTED.
			Settled(Expected, "EXTRACTED");
			Expected.Resources = MakeCost(112, 200, 303, 401, 5, 20150);
			Expected.Mods.Add(FKVModCopy{After.Mods[Expected.Mods.Num()].Id, 2});
			Expected.Mods.Add(FKVModCopy{After.Mods[Expected.Mods.Num()].Id, 9});
			Expected.Recipes.Append({26, 27, 36, 38});
		}},
	{"NewFamilyIsRecordedOnce",
		[](UKVGameInstance& Game)
		{
			// Objectives 1 and 2 both end up complete and in the Defense family, so one settlement
			// meets the same new family twice. The expected list gains it once.
			Game.Profile->Run.Objectives[1].Complete = true;
			Game.Profile->Run.Objectives[2].Family = EKVObjectiveFamily::Defense;
			Game.Profile->Run.Objectives[2].Complete = true;
			Game.Profile->Run.Objectives[1].Family = EKVObjectiveFamily::Defense;
		},
		[](UKVGameInstance& Game) { return Game.ResolveRun(true, TEXT("EXTRACTED")); }, true, ExtractedText, 1,
		"extract", RunDetail,
		[](FProfileFields& Expected, const UKVProfile& After)
		{
			Settled(Expected, "EXTRACTED");
			Expected.Resources = MakeCost(112, 200, 303, 401, 5, 20150);
			Expected.Mods.Add(FKVModCopy{After.Mods[Expected.Mods.Num()].Id, 2});
			Expected.Mods.Add(FKVModCopy{After.Mods[Expected.Mods.Num()].Id, 9});
			Expected.Families.Add(EKVObjectiveFamily::Defense);
			// Family 0: 26, 27; family 1 (defense): the guard torso 31; then the T1 of 26 and 27.
			Expected.Recipes.Append({26, 27, 31, 36, 38});
		}},
	{"LootStopsAtTheInt32Limit", [](UKVGameInstance& Game) { Game.Profile->Resources[5] = Int32Max - 10; },
		[](UKVGameInstance& Game) { return Game.ResolveRun(true, TEXT("EXTRACTED")); }, true, ExtractedText, 1,
		"extract", RunDetail,
		[](FProfileFields& Expected, const UKVProfile& After)
		{
			Settled(Expected, "EXTRACTED");
			// The store starts at Int32Max - 10 and the loot is 150, so a plain sum would pass the
			// limit by 140. That excess is dropped, and the other entries are added as usual.
			Expected.Resources = MakeCost(112, 200, 303, 401, 5, Int32Max);
			Expected.Mods.Add(FKVModCopy{After.Mods[Expected.Mods.Num()].Id, 2});
			Expected.Mods.Add(FKVModCopy{After.Mods[Expected.Mods.Num()].Id, 9});
			Expected.Recipes.Append({26, 27, 36, 38});
		}},
	{"LaboratoryRunExtractedBanksNothing", [](UKVGameInstance& Game) { Game.Profile->Run.Lab = true; },
		[](UKVGameInstance& Game) { return Game.ResolveRun(true, TEXT("EXTRACTED")); }, true, TrainingText, 1,
		"training_end", RunDetail, [](FProfileFields& Expected, const UKVProfile&) { Settled(Expected, "TRAINING"); }},
	{"FailureBanksNothing", nullptr, [](UKVGameInstance& Game) { return Game.ResolveRun(false, TEXT("FAILED")); }, true,
		LostText, 1, "failure", RunDetail,
		[](FProfileFields& Expected, const UKVProfile&) { Settled(Expected, "FAILED"); }},
	{"AbandonedInAnyCaseIsLoggedAsFailure", nullptr,
		[](UKVGameInstance& Game) { return Game.ResolveRun(false, TEXT("abandoned")); }, true, LostText, 1, "failure",
		RunDetail, [](FProfileFields& Expected, const UKVProfile&) { Settled(Expected, "ABANDONED"); }},
	{"AnyOtherTextIsAFailure", nullptr, [](UKVGameInstance& Game) { return Game.ResolveRun(false, TEXT("timeout")); },
		true, LostText, 1, "failure", RunDetail,
		[](FProfileFields& Expected, const UKVProfile&) { Settled(Expected, "FAILED"); }},
	{"MigrationNoteGivesWayToTheOutcome", [](UKVGameInstance& Game) { Game.Profile->Loadout.BalanceRevision = 2; },
		[](UKVGameInstance& Game) { return Game.ResolveRun(false, TEXT("FAILED")); }, true, LostText, 1, "failure",
		RunDetail,
		[](FProfileFields& Expected, const UKVProfile&)
		{
			Settled(Expected, "FAILED");
			// The balance revision still moves from 2 to 3 although the run is lost; the notice
			// that remains is the loss text.
			Expected.Loadout.BalanceRevision = 3;
		}},
	{"AlreadySettledRunRefuses",
		[](UKVGameInstance& Game) { Game.Profile->ResolvedRuns.Add(KVActiveRunFixture::RunId()); },
		[](UKVGameInstance& Game) { return Game.ResolveRun(true, TEXT("EXTRACTED")); }, false, nullptr, 0},
	{"InactiveRunRefuses", [](UKVGameInstance& Game) { Game.Profile->Run.Active = false; },
		[](UKVGameInstance& Game) { return Game.ResolveRun(true, TEXT("EXTRACTED")); }, false, nullptr, 0},
	{"BlockedSavingRefuses", [](UKVGameInstance& Game) { Game.bSaveBlocked = true; },
		[](UKVGameInstance& Game) { return Game.ResolveRun(true, TEXT("EXTRACTED")); }, false, nullptr, 0},
};

TEST_P(FKVResolveRun, MatchesTheRow)
{
	RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, FKVResolveRun, testing::ValuesIn(ResolveCases), CaseName);

using FKVSettlement = FSettlementTest;

TEST_F(FKVSettlement, RunIsSettledOnceEvenWhenAskedTwice)
{
	ASSERT_TRUE(Game->ResolveRun(true, TEXT("EXTRACTED")));
	const FProfileFields After = FieldsOf(*Game->Profile);
	const int64 Sequence = Game->Profile->Sequence;
	Game->Profile->Run.Active = true; // as a stale caller might leave it: the id is what settles the run
	EXPECT_FALSE(Game->ResolveRun(true, TEXT("EXTRACTED")));
	// After was taken with the run inactive, so the flag has to go back before the field
	// comparison. The next call then covers a refusal with both the flag and the id against it.
	Game->Profile->Run.Active = false;
	EXPECT_FALSE(Game->ResolveRun(false, TEXT("FAILED")));
	EXPECT_EQ(Game->Profile->Sequence, Sequence);
	ExpectSameFields(FieldsOf(*Game->Profile), After);
	EXPECT_EQ(EventLines(*Game).size(), 1u);
	EXPECT_EQ(Game->Notice.ToUtf8(), ExtractedText);
}

TEST_F(FKVSettlement, FailedSettlementSaveKeepsTheFilesReportsPendingAndLogsNothing)
{
	const std::string CurrentBefore = ReadBytes(At(*Game, "current.kvs"));
	const std::string EpochBefore = ReadBytes(At(*Game, "commit.epoch"));
	const std::string ReportPath = At(*Game, "Reports/0123ABCD89ABCDEFDEADBEEF00000001.json");
	const std::string ReportBefore = ReadBytes(ReportPath);
	// An empty report here would let the comparison after the failed save pass without proving
	// anything.
	ASSERT_FALSE(ReportBefore.empty());
	// A folder now occupies the name current.kvs.writing, as the rmdir further down shows, so the
	// new snapshot cannot be staged.
	ObstructStagedFile(*Game);

	EXPECT_FALSE(Game->ResolveRun(true, TEXT("EXTRACTED")));
	EXPECT_EQ(Game->Notice.ToUtf8(), PendingText);
	EXPECT_TRUE(Game->bSaveBlocked);
	EXPECT_EQ(Game->SaveError.ToUtf8(), "No se pudo escribir el nuevo guardado.");
	EXPECT_EQ(Game->GetExpeditionStatusCode().ToUtf8(), "SAVE_PENDING");
	EXPECT_TRUE(EventLines(*Game).empty());
	EXPECT_EQ(ReadBytes(At(*Game, "current.kvs")), CurrentBefore);
	EXPECT_EQ(ReadBytes(At(*Game, "commit.epoch")), EpochBefore);
	EXPECT_EQ(ReadBytes(ReportPath), ReportBefore);

	// Nothing more is written in this process, and the next start loads the state before the settlement.
	EXPECT_FALSE(Game->SaveProfile(true));
	EXPECT_FALSE(Game->ResolveRun(true, TEXT("EXTRACTED")));
	// rmdir succeeds only on an empty folder, so this also shows that nothing was put inside it.
	// It must be gone before the next instance settles the run, because that save needs the same
	// name.
	ASSERT_EQ(rmdir(At(*Game, "current.kvs.writing").c_str()), 0);
	UKVGameInstance* const Next = NewStore(Game->SaveDir.ToUtf8());
	ASSERT_TRUE(Next->LoadProfile()) << Next->SaveError.ToUtf8();
	EXPECT_TRUE(Next->Profile->Run.Active);
	EXPECT_TRUE(Next->Profile->ResolvedRuns.Find(KVActiveRunFixture::RunId()) == INDEX_NONE);
	// The failed attempt left no trace of the run id on disk, so the reloaded run can still be
	// settled and its loot is not lost.
	EXPECT_TRUE(Next->ResolveRun(true, TEXT("EXTRACTED")));
}

// Plants known values in the notice and the message, then calls the operations with no profile
// loaded. They must return false before touching either text, creating a profile or writing to the
// folder.
TEST_F(FKVSettlement, EveryOperationRefusesWithoutAProfile)
{
	UKVGameInstance* const Empty = NewStore(Folder.NativePath() + "/empty");
	Empty->Notice = FString::FromUtf8(EarlierNotice);
	FString Message = TEXT("sin cambio");
	EXPECT_FALSE(Empty->ResolveRun(true, TEXT("EXTRACTED")));
	EXPECT_FALSE(Empty->ValidateLoadoutForDeploy(Message));
	EXPECT_FALSE(Empty->EquipPiece(0, PieceGuid(0)));
	EXPECT_FALSE(Empty->CyclePiece(0));
	EXPECT_FALSE(Empty->SetModCopies(0, 0, 1));
	EXPECT_FALSE(Empty->AddModCopies(0, 0, 1));
	EXPECT_FALSE(Empty->MirrorModsToOppositeSide(0));
	EXPECT_FALSE(Empty->ClearAllMods());
	EXPECT_FALSE(Empty->SacrificeMod(0));
	EXPECT_FALSE(Empty->RecyclePiece(0));
	EXPECT_FALSE(Empty->StartCraft(0));
	EXPECT_FALSE(Empty->StartUpgrade(PieceGuid(0)));
	EXPECT_FALSE(Empty->CancelOrder(0));
	EXPECT_FALSE(Empty->CollectOrder(0));
	Empty->GrantInitialInventory();
	EXPECT_EQ(Empty->Profile, nullptr);
	EXPECT_EQ(Empty->Notice.ToUtf8(), EarlierNotice);
	EXPECT_EQ(Message.ToUtf8(), "sin cambio");
	EXPECT_FALSE(Empty->bSaveBlocked);
	EXPECT_TRUE(ReadFolderPicture(Folder.NativePath() + "/empty").empty());
}
} // namespace
