/*
 * Drives the game mode through an expedition's life and checks the run, the actors, the save
 * counters and the files it leaves behind. Tests on the mission fixture begin in the base, and
 * StartFixed takes them into a run with a pinned seed. They then edit the profile's live run and
 * the spawned actors directly, call the game mode and compare the outcome. Loot draws are
 * predicted by a second implementation of the seeded stream, so those expectations do not come
 * from the engine's own class. Rules with several conditions are laid out as tables, one row per
 * parameterised test.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Core/Guid.h"
#include "Core/RandomStream.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Persistence/KVArsenal.h"
#include "Korvanthel/World/KVObjectivePlan.h"
#include "Korvanthel/World/KVRoute.h"

#include "Game/Support/KVGameModeFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// DeploymentSavesLogsAndClosesTheMenu spells this number out in the event text it looks for, so
// the two have to change together.
constexpr int32 FixedSeed = 73129;
// A literal number, so renumbering the loot kind makes the drop tests fail instead of passing
// along with the change.
constexpr int32 PropKindLoot = 7;
constexpr int32 PropKindCargo = 4;

// The seeded stream as the architecture defines it, written out independently of the engine's class:
// x' = x * 196314165 + 907633515, fractions from the top 23 bits of the new state.
struct FStreamModel
{
	uint32_t State = 0;
	float Next()
	{
		// The recurrence works modulo 2^32, which unsigned overflow gives by definition; a signed
		// state would overflow with undefined behaviour. From state 0 the new state is 907633515.
		State = State * 196314165u + 907633515u;
		// Dropping 9 of 32 bits leaves 23, which a float holds exactly, and dividing by 2^23 keeps
		// the result in [0, 1). State 907633515 gives 1772721 / 8388608, about 0.2113.
		return static_cast<float>(State >> 9) / 8388608.0f;
	}
	// Uses up one draw and cuts towards zero, so a scale of 12 gives 0 to 11; a fraction of 0.2113
	// with scale 100 gives 21.
	int32 Trunc(float Scale) { return static_cast<int32>(Next() * Scale); }
};

class FKVMissionTest : public FKVGameModeFixture
{
protected:
	void SetUp() override { StartGameInBase(); }

	// Returns the profile's live run by reference, so writes take effect at once. A test that
	// needs earlier values must copy them, as Before and Saved do.
	FKVRun& Run() { return Instance->Profile->Run; }

	// Starts a non-training expedition on the fixed contract; fails the test when it is refused.
	void StartFixed()
	{
		GameMode->ContractSeed = FixedSeed;
		// ASSERT_TRUE returns from this helper only: after a refusal the failure is recorded, but
		// the calling test carries on.
		ASSERT_TRUE(GameMode->StartExpedition(false, -1)) << Instance->Notice.ToUtf8();
	}

	// An enemy record placed at Offset from the mech.
	AKVEnemy* SpawnNear(const FVector& Offset, int32 Kind = 0, int32 Room = 1, int32 Wave = -1)
	{
		FKVEnemyState State;
		// Ids come from the run's own counter, so they are unique and grow in spawn order; the tie
		// test relies on the later spawn having the larger id.
		State.Id = Run().NextId++;
		State.Kind = Kind;
		State.Room = Room;
		State.Wave = Wave;
		// The offset is applied once, from the mech's place at the time of the call. Moving the
		// mech later does not take the enemy along.
		State.Location = GameMode->Robot->GetActorLocation() + Offset;
		return GameMode->SpawnEnemy(State);
	}

	// Ranges are written as multiples of this unit, so a pair such as 6.9 and 7.1 stays on both
	// sides of its limit whatever the unit is.
	double H() const { return GameMode->GetHeightUnit(); }
};

// ---- Deployment refusals ---------------------------------------------------------------------------------------

struct FRefusalCase
{
	const char* Name;
	// Runs after the settled run has been saved but before the pictures are taken, so its own
	// edits belong to the state that must stay unchanged.
	std::function<void(FKVMissionTest&, UKVGameInstance&, AKVGameMode&)> Prepare;
	bool bTraining;
	// The design to preview; -1 asks for none, and -2 is replaced inside the test by the first
	// design whose recipe the profile lacks.
	int32 Preview;
	FString ExpectedNotice;
};

// Has to stand above RefusalCases: objects at namespace scope are initialised in their order
// within a file, and the table copies this text.
const FString PreviewText = TEXT("Solo se prueban recetas conocidas en un ensayo sin recompensas, desde la base.");

// Gives the lowest design index without a known recipe, or -1 when all are known; the caller
// asserts against -1, since that value would mean no preview.
int32 FirstLockedDesign(const UKVProfile& Profile)
{
	for (int32 Design = 0; Design < EKVPieceDesign::Num; ++Design)
	{
		if (!Profile.Recipes.Contains(Design))
		{
			return Design;
		}
	}
	return -1;
}

// The four preview rows share one notice, so the text cannot tell which condition refused. A new
// preview row should therefore break just the condition it is named after.
const FRefusalCase RefusalCases[] = {
	{"UndeployableLoadout",
		[](FKVMissionTest&, UKVGameInstance& GI, AKVGameMode&)
		{ GI.Profile->Loadout.Slots[3].PieceId = FGuid::NewGuid(); },
		false, -1, FKVArsenal::DeployPieceNotOwnedText},
	{"PreviewOutsideTraining", [](FKVMissionTest&, UKVGameInstance& GI, AKVGameMode&) {}, false, 0, PreviewText},
	{"PreviewOutsideTheBase", [](FKVMissionTest&, UKVGameInstance&, AKVGameMode& GM) { GM.bInBase = false; }, true, 0,
		PreviewText},
	{"PreviewIndex44", [](FKVMissionTest&, UKVGameInstance&, AKVGameMode&) {}, true, 44, PreviewText},
	{"PreviewRecipeMissing", [](FKVMissionTest&, UKVGameInstance&, AKVGameMode&) {}, true, -2, PreviewText},
	{"PriorityFamily6", [](FKVMissionTest&, UKVGameInstance& GI, AKVGameMode&) { GI.PriorityObjectiveCycle = 6; },
		false, -1, TEXT("Contrato invalido; no se desplego ni gasto nada.")},
	{"ShortRoute",
		[](FKVMissionTest&, UKVGameInstance&, AKVGameMode& GM)
		{
			GM.RouteGeneratorOverride = [](int32 Seed, float HeightUnit, bool& bOutFallback, int32 Budget)
			{
				TArray<FKVChunk> Route = GenerateRoute(Seed, HeightUnit, bOutFallback, Budget);
				// Cuts a real route from its end down to nine chunks: one of 12 loses three. The
				// chunks that remain are genuine, so the length is what the row puts to the test.
				while (Route.Num() > 9)
				{
					Route.RemoveAt(Route.Num() - 1);
				}
				return Route;
			};
		},
		false, -1, TEXT("No se pudo generar una ruta valida; no se gasto nada.")},
};

// gtest builds a new fixture object for each row, so SetUp runs again and one row's edits to the
// game do not carry over into the next.
class FKVMissionRefusalTest : public FKVMissionTest, public testing::WithParamInterface<FRefusalCase>
{
};

TEST_P(FKVMissionRefusalTest, ARefusalChangesNothingInMemoryOrOnDisk)
{
	const FRefusalCase& Case = GetParam();
	// A settled run that the report page shows, saved, and a loot stream in some state.
	Run().Id = FGuid::NewGuid();
	// These values differ from those of a fresh run, so a refusal that had already begun to reset
	// the run would show up in the comparison with Before.
	Run().Resolution = TEXT("EXTRACTED");
	Run().Seed = 4242;
	Run().Loot = MakeCost(1, 2, 3, 4, 5, 6);
	ASSERT_TRUE(GameMode->SaveRun(true));
	GameMode->LootStream.Initialize(777);
	// One draw moves the current seed away from the initial one. Without it, a stream initialised
	// again with 777 would look untouched.
	static_cast<void>(GameMode->LootStream.GetFraction());
	const FGuid Resumed = FGuid::NewGuid();
	Instance->ResumedRunId = Resumed;
	Case.Prepare(*this, *Instance, *GameMode);
	const int32 Preview = Case.Preview == -2 ? FirstLockedDesign(*Instance->Profile) : Case.Preview;
	ASSERT_TRUE(Case.Preview != -2 || Preview >= 0);
	// A copy, because Run() refers to the very object that StartExpedition could change.
	const FKVRun Before = Run();
	const auto Files = ReadFolderPicture(SaveRoot);
	const int32 Saves = Instance->SaveCount;

	EXPECT_FALSE(GameMode->StartExpedition(Case.bTraining, Preview));
	EXPECT_EQ(Instance->Notice, Case.ExpectedNotice);
	EXPECT_TRUE(Run() == Before);
	EXPECT_EQ(Instance->ResumedRunId, Resumed);
	EXPECT_EQ(GameMode->LootStream.GetInitialSeed(), 777);
	// Repeats the setup, 777 and a single draw, to learn the current seed the untouched stream
	// must still have.
	FRandomStream Expected(777);
	static_cast<void>(Expected.GetFraction());
	EXPECT_EQ(GameMode->LootStream.GetCurrentSeed(), Expected.GetCurrentSeed());
	EXPECT_EQ(Instance->SaveCount, Saves);
	EXPECT_EQ(ReadFolderPicture(SaveRoot), Files);
}

// The case name becomes part of the test's name, so gtest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FKVMissionRefusalTest, testing::ValuesIn(RefusalCases),
	[](const testing::TestParamInfo<FRefusalCase>& Info) { return std::string(Info.param.Name); });

// ---- Deployment ------------------------------------------------------------------------------------------------

TEST_F(FKVMissionTest, AFixedContractSeedGivesTheSameRunTwice)
{
	// Holds copies of what is compared, since both deployments use the same run object in the
	// profile and the second one replaces the first one's values.
	struct FPicked
	{
		int32 Seed, LootSeed, Hazards;
		std::vector<int32> Families;
		FString Fingerprint;
		FVector Start;
	};
	std::vector<FPicked> Runs;
	for (int32 Attempt = 0; Attempt < 2; ++Attempt)
	{
		StartFixed();
		const FKVRun& Started = Run();
		FPicked Picked{Started.Seed, Started.LootSeed, Started.Hazards, {}, RouteFingerprint(Started.Chunks),
			Started.Player.Location};
		for (const FKVObjective& Objective : Started.Objectives)
		{
			Picked.Families.push_back(Objective.Family);
		}
		Runs.push_back(Picked);
		EXPECT_TRUE(Started.Active);
		EXPECT_FALSE(GameMode->bInBase);
		EXPECT_EQ(Started.Loot.Num(), 6);
		// The loot seed is the run seed with a constant mixed in by exclusive or: 73129 ^ 1479511
		// = 1543934. Different run seeds therefore always give different loot seeds.
		EXPECT_EQ(GameMode->LootStream.GetInitialSeed(), FixedSeed ^ 1479511);
		// Ends the run so that the second attempt, like the first, deploys without an active one.
		GameMode->AbandonExpedition();
		EXPECT_FALSE(Run().Active);
	}
	EXPECT_EQ(Runs[0].Seed, FixedSeed);
	EXPECT_EQ(Runs[0].LootSeed, FixedSeed ^ 1479511);
	EXPECT_EQ(Runs[1].Seed, Runs[0].Seed);
	EXPECT_EQ(Runs[1].LootSeed, Runs[0].LootSeed);
	EXPECT_EQ(Runs[1].Families, Runs[0].Families);
	EXPECT_EQ(Runs[1].Hazards, Runs[0].Hazards);
	EXPECT_EQ(Runs[1].Fingerprint, Runs[0].Fingerprint);
	EXPECT_EQ(Runs[1].Start, Runs[0].Start);
	// The plan is the contract stream's: families, then the hazard draws.
	const FKVContractPlan Plan = PlanContract(FixedSeed, Instance->PriorityObjectiveCycle);
	EXPECT_EQ(Runs[0].Hazards, Plan.Hazards);
	ASSERT_EQ(Plan.Families.Num(), 3);
	// The vectors are compared element by element, so the order of the families counts as well as
	// the choice.
	EXPECT_EQ(Runs[0].Families, std::vector<int32>(Plan.Families.begin(), Plan.Families.end()));

	// Zero lifts the pin: each deployment then draws its own seed, which has to be non-negative
	// and differ between the two attempts.
	GameMode->ContractSeed = 0;
	std::vector<int32> Drawn;
	for (int32 Attempt = 0; Attempt < 2; ++Attempt)
	{
		ASSERT_TRUE(GameMode->StartExpedition(false, -1)) << Instance->Notice.ToUtf8();
		Drawn.push_back(Run().Seed);
		EXPECT_GE(Run().Seed, 0);
		GameMode->AbandonExpedition();
	}
	EXPECT_NE(Drawn[0], Drawn[1]);
}

TEST_F(FKVMissionTest, DeploymentSavesLogsAndClosesTheMenu)
{
	// Checked first so that the closed menu further down is proved to be a change made by the
	// deployment.
	ASSERT_TRUE(GetController()->bMenuOpen);
	const int32 Saves = Instance->SaveCount;
	const int64 Epoch = Instance->Profile->CriticalEpoch;
	StartFixed();
	EXPECT_EQ(Instance->SaveCount, Saves + 1);
	// The epoch rises with a critical save, so together with the save count this shows that
	// deploying makes exactly one save and that it is critical.
	EXPECT_EQ(Instance->Profile->CriticalEpoch, Epoch + 1);
	EXPECT_FALSE(GetController()->bMenuOpen);
	EXPECT_EQ(Run().Player.Rotation, FRotator(-10.0, 0.0, 0.0));
	// The mech starts 5 H before the first chunk's centre along X and half a unit plus 10 above it
	// in Z. With a unit of 350 that is -1750 and +185.
	const FVector Expected = Run().Chunks[0].Center + FVector(-5.0 * H(), 0.0, 0.5 * H() + 10.0);
	EXPECT_NEAR(Run().Player.Location.X, Expected.X, 1e-3);
	EXPECT_NEAR(Run().Player.Location.Z, Expected.Z, 1e-3);
	EXPECT_FALSE(Instance->ResumedRunId.IsValid());
	const std::string Events = ReadFolderPicture(SaveRoot)["Player/events.jsonl"];
	EXPECT_NE(Events.find("mission_start"), std::string::npos);
	// The expected text stops after "chunks=" because the number that follows depends on the
	// generated route.
	EXPECT_NE(Events.find("seed=73129 priority=0 focus=0 chunks="), std::string::npos) << Events;
}

TEST_F(FKVMissionTest, TrainingKeepsItsSeedAndStillHasARoute)
{
	Instance->TrialSceneCycle = 2;
	ASSERT_TRUE(GameMode->StartExpedition(true, -1)) << Instance->Notice.ToUtf8();
	EXPECT_TRUE(Run().Lab);
	EXPECT_EQ(Run().TrialScene, 2);
	EXPECT_EQ(Run().Seed, 42002);
	EXPECT_EQ(Run().GeneratorRevision, 0);
	EXPECT_EQ(Run().RouteVariant, 0);
	// Training is held to the same lower bound as a contract: the ShortRoute row shows a route of
	// nine chunks being refused.
	EXPECT_GE(Run().Chunks.Num(), 10);
}

struct FVariantCase
{
	const char* Name;
	const char* Switches;
	int32 ExpectedVariant;
	int32 ExpectedRevision;
};

// A variant counts only as a whole number from 0 to 2 given together with -KRVLAutoTest. Row Two
// yields variant 2 and revision 2; 5, -1, a word, or a valid 1 without the automation switch all
// end where NoSwitch does, at 0.
const FVariantCase VariantCases[] = {
	{"NoSwitch", "-KRVLAutoTest", 0, 0},
	{"Two", "-KRVLAutoTest -KRVLVariant=2", 2, 2},
	{"Five", "-KRVLAutoTest -KRVLVariant=5", 0, 0},
	{"Negative", "-KRVLAutoTest -KRVLVariant=-1", 0, 0},
	{"Text", "-KRVLAutoTest -KRVLVariant=one", 0, 0},
	{"WithoutAutomation", "-KRVLVariant=1", 0, 0},
};

// Built on the game mode fixture and not on FKVMissionTest, whose SetUp would already have started
// the game without the row's switches.
class FKVMissionVariantTest : public FKVGameModeFixture, public testing::WithParamInterface<FVariantCase>
{
};

TEST_P(FKVMissionVariantTest, OnlyAVariantOfZeroToTwoReplacesThePreference)
{
	const FVariantCase& Case = GetParam();
	StartGameInBase(Case.Switches);
	GameMode->ContractSeed = FixedSeed;
	ASSERT_TRUE(GameMode->StartExpedition(false, -1)) << Instance->Notice.ToUtf8();
	EXPECT_EQ(Instance->Profile->Run.RouteVariant, Case.ExpectedVariant);
	EXPECT_EQ(Instance->Profile->Run.GeneratorRevision, Case.ExpectedRevision);
	// The run saves: a refused variant never reaches validation.
	EXPECT_FALSE(Instance->bSaveBlocked);
}

INSTANTIATE_TEST_SUITE_P(Table, FKVMissionVariantTest, testing::ValuesIn(VariantCases),
	[](const testing::TestParamInfo<FVariantCase>& Info) { return std::string(Info.param.Name); });

// ---- Impacts ---------------------------------------------------------------------------------------------------

TEST_F(FKVMissionTest, TwoFailuresInOneBlastSettleOnceWithTheFirstMessage)
{
	StartFixed();
	const FGuid RunId = Run().Id;
	const int32 Settled = Instance->Profile->ResolvedRuns.Num();
	// Depth trace: this call opens level 1 and the first failure is only noted; the second
	// BeginImpact makes it 2 and the later failure is ignored. The first EndImpact goes back to 1
	// and settles nothing, the second reaches 0 and settles the run.
	GameMode->BeginImpact();
	GameMode->FailExpedition(TEXT("Primero."));
	// A noted failure ends play at once, yet the run stays active until the outermost impact
	// closes. Code running in between must not take one for the other.
	EXPECT_FALSE(GameMode->IsInExpedition());
	EXPECT_TRUE(Run().Active);
	GameMode->BeginImpact();
	GameMode->FailExpedition(TEXT("Segundo."));
	GameMode->EndImpact();
	EXPECT_TRUE(Run().Active);
	GameMode->EndImpact();
	EXPECT_FALSE(Run().Active);
	EXPECT_EQ(Instance->Profile->ResolvedRuns.Num(), Settled + 1);
	// The id was copied before the blast and is checked here with the count, so the run is known
	// to be listed once and under its own id.
	EXPECT_EQ(Instance->Profile->ResolvedRuns.Last(), RunId);
	EXPECT_TRUE(Instance->Notice.StartsWith(TEXT("Primero.\n"), ESearchCase::CaseSensitive));
	EXPECT_FALSE(Instance->Notice.Contains(TEXT("Segundo.")));
	EXPECT_TRUE(GameMode->bInBase);
	EXPECT_TRUE(GameMode->PendingFailure.IsEmpty());
	EXPECT_TRUE(GetController()->bMenuOpen);
}

TEST_F(FKVMissionTest, SavesAskedDuringABlastBecomeOneCriticalSave)
{
	StartFixed();
	const int32 Saves = Instance->SaveCount;
	const int64 Epoch = Instance->Profile->CriticalEpoch;
	GameMode->BeginImpact();
	// Inside an impact SaveRun answers true although nothing is written yet. The critical request
	// in the middle is not weakened by the ordinary one after it, so three requests end as one
	// save that raises the epoch.
	EXPECT_TRUE(GameMode->SaveRun(false));
	EXPECT_TRUE(GameMode->SaveRun(true));
	EXPECT_TRUE(GameMode->SaveRun(false));
	EXPECT_EQ(Instance->SaveCount, Saves);
	GameMode->EndImpact();
	EXPECT_EQ(Instance->SaveCount, Saves + 1);
	EXPECT_EQ(Instance->Profile->CriticalEpoch, Epoch + 1);
	EXPECT_FALSE(GameMode->bPendingSave);
	EXPECT_FALSE(GameMode->bPendingCritical);
}

TEST_F(FKVMissionTest, AKillMidBlastDropsItsLootAtOnceAndSavesAtTheEnd)
{
	StartFixed();
	AKVEnemy* Enemy = SpawnNear(FVector(200.0, 0.0, 0.0));
	ASSERT_NE(Enemy, nullptr);
	const int32 Saves = Instance->SaveCount;
	const int32 PropsBefore = GameMode->Props.Num();
	GameMode->BeginImpact();
	GameMode->OnEnemyKilled(Enemy, false);
	// Only the writing is put off: the loot prop exists before the impact ends, so later steps of
	// the same blast already find it in the list.
	EXPECT_EQ(GameMode->Props.Num(), PropsBefore + 1);
	EXPECT_EQ(Instance->SaveCount, Saves);
	GameMode->EndImpact();
	EXPECT_EQ(Instance->SaveCount, Saves + 1);
	// Reads the run's record and not the actor, to show that the save at the end took in the prop
	// spawned during the blast.
	EXPECT_EQ(Run().Props.Last().Kind, PropKindLoot);
}

using FKVMissionDeathTest = FKVMissionTest;

// gtest runs suites whose names end in DeathTest before the others, which is the reason for the
// alias.
TEST_F(FKVMissionDeathTest, ALoneEndImpactIsABug)
{
	// This style runs the test program afresh for the child process instead of relying on a bare
	// fork, which is unreliable once a process has several threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The optional spaces in the pattern accept the asserted condition with or without blanks
	// around the comparison.
	EXPECT_DEATH(GameMode->EndImpact(), "ImpactDepth ?> ?0");
}

// ---- Saving the run --------------------------------------------------------------------------------------------

TEST_F(FKVMissionTest, SaveRunKeepsDeadEnemiesLeavesResolvedShotsAndKeepsACarriedCargoInPlace)
{
	StartFixed();
	AKVEnemy* Dead = SpawnNear(FVector(300.0, 0.0, 0.0));
	Dead->State.Dead = true;
	Dead->State.Health = 0.0f;
	FKVPropState Cargo;
	Cargo.Id = Run().NextId++;
	Cargo.Kind = PropKindCargo;
	Cargo.Objective = 0;
	Cargo.Location = FVector(10.0, 20.0, 30.0);
	AKVProp* CargoProp = GameMode->SpawnProp(Cargo);
	// The actor is moved away from its record on purpose: (10, 20, 30) against (500, 500, 500)
	// tells which of the two places a save has used.
	CargoProp->SetActorLocation(FVector(500.0, 500.0, 500.0));
	FKVPropState Loot;
	Loot.Id = Run().NextId++;
	Loot.Kind = PropKindLoot;
	Loot.Resources = ZeroCost();
	AKVProp* LootProp = GameMode->SpawnProp(Loot);
	LootProp->SetActorLocation(FVector(-5.0, -6.0, -7.0));
	FKVShotState Flying;
	Flying.Id = Run().NextId++;
	GameMode->SpawnProjectile(Flying)->SetActorLocation(FVector(1.0, 2.0, 3.0));
	FKVShotState Spent;
	Spent.Id = Run().NextId++;
	// A resolved shot has already had its effect, so the save must leave it out; of the two shots
	// spawned here just the flying one is expected.
	GameMode->SpawnProjectile(Spent)->bResolved = true;
	Run().Carrying = true;
	GameMode->LootStream.Initialize(99);
	// After this draw the current seed is no longer 99, so the check on LootSeed can tell the
	// stream's present state from its initial seed.
	static_cast<void>(GameMode->LootStream.GetFraction());

	const int32 ListedEnemies = GameMode->Enemies.Num();
	const int32 ListedProps = GameMode->Props.Num();
	ASSERT_TRUE(GameMode->SaveRun(false)) << Instance->SaveError.ToUtf8();
	ASSERT_EQ(Run().Enemies.Num(), ListedEnemies);
	const FKVEnemyState& SavedDead = Run().Enemies.Last();
	EXPECT_EQ(SavedDead.Id, Dead->State.Id);
	EXPECT_TRUE(SavedDead.Dead);
	EXPECT_EQ(SavedDead.Location, Dead->GetActorLocation());
	ASSERT_EQ(Run().Props.Num(), ListedProps);
	// The cargo and then the loot were the last props spawned, so they sit at the last two
	// indices. While coupled, the cargo keeps its stored place; the loot takes its actor's.
	EXPECT_EQ(Run().Props[ListedProps - 2].Location, FVector(10.0, 20.0, 30.0));
	EXPECT_EQ(Run().Props[ListedProps - 1].Location, FVector(-5.0, -6.0, -7.0));
	ASSERT_EQ(Run().Shots.Num(), 1);
	EXPECT_EQ(Run().Shots[0].Id, Flying.Id);
	EXPECT_EQ(Run().Shots[0].Location, FVector(1.0, 2.0, 3.0));
	EXPECT_EQ(Run().LootSeed, GameMode->LootStream.GetCurrentSeed());
	EXPECT_EQ(GameMode->AutosaveSeconds, 0.0f);

	// Without the cargo coupled its actor's place is saved.
	Run().Carrying = false;
	ASSERT_TRUE(GameMode->SaveRun(false)) << Instance->SaveError.ToUtf8();
	EXPECT_EQ(Run().Props[ListedProps - 2].Location, FVector(500.0, 500.0, 500.0));
}

TEST_F(FKVMissionTest, AnActorWithoutAFinitePlaceKeepsItsSavedOneAndTheSaveSucceeds)
{
	StartFixed();
	AKVEnemy* Lost = SpawnNear(FVector(300.0, 0.0, 0.0));
	const FVector Stored = Lost->State.Location;
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	// A place that is not finite is not copied into the record, so the enemy stays saved at 300
	// from the mech and the bad value does not block the save.
	Lost->SetActorLocation(FVector(NaN, NaN, NaN));
	ASSERT_TRUE(GameMode->SaveRun(true)) << Instance->SaveError.ToUtf8();
	EXPECT_EQ(Run().Enemies.Last().Location, Stored);
	EXPECT_FALSE(Instance->bSaveBlocked);
}

TEST_F(FKVMissionTest, ASkippedSaveIsFalseAndWritesNothing)
{
	Instance->bSaveBlocked = true;
	const auto Files = ReadFolderPicture(SaveRoot);
	EXPECT_FALSE(GameMode->SaveRun(true));
	EXPECT_EQ(ReadFolderPicture(SaveRoot), Files);
	Instance->bSaveBlocked = false;
}

// ---- Kills and loot --------------------------------------------------------------------------------------------

struct FLootExpectation
{
	// Six amounts in the order of the run's resources: the four materials a kill can drop come
	// first and Marks stand last, at index 5.
	std::vector<int32> Resources;
	std::vector<int32> Mods;
};

// The loot a kill gives for a stream state, drawn from the independent model.
FLootExpectation ModelLoot(int32 State)
{
	FStreamModel Model{static_cast<uint32_t>(State)};
	// Every ordinary kill gives one Mark without a draw. The draws below must keep their order and
	// conditions, because each one shifts the fractions that all later ones receive.
	FLootExpectation Loot{{0, 0, 0, 0, 0, 1}, {}};
	if (Model.Next() < 0.5f)
	{
		const int32 M = Model.Trunc(100.0f);
		// Splits rolls of 0 to 99 into shares of 40, 25, 20 and 15. The bounds are inclusive: 39
		// still gives material 0, 40 gives 1, 64 gives 1 and 65 gives 2.
		Loot.Resources[M <= 39 ? 0 : M <= 64 ? 1 : M <= 84 ? 2 : 3] += 1;
	}
	// Drawn whether or not a material fell, so a mod is decided by the second draw after a failed
	// first roll and by the third after a successful one.
	if (Model.Next() < 0.03f)
	{
		Loot.Mods.push_back(Model.Trunc(12.0f));
	}
	return Loot;
}

TEST_F(FKVMissionTest, KillsDropExactLootForPinnedStreamStates)
{
	StartFixed();
	// One state for each branch: nothing extra, each material, a mod.
	std::vector<int32> States;
	bool bSeen[4] = {false, false, false, false};
	bool bNothing = false;
	bool bMod = false;
	// Tries states in rising order until six are picked; the upper bound ends the search if a
	// branch never turns up, and the assertion after the loop reports it.
	for (int32 State = 1; State < 200000 && States.size() < 6; ++State)
	{
		const FLootExpectation Loot = ModelLoot(State);
		const int32 Extra = Loot.Resources[0] + Loot.Resources[1] + Loot.Resources[2] + Loot.Resources[3];
		int32 Material = -1;
		for (int32 Index = 0; Index < 4; ++Index)
		{
			// A kill gives at most one material, so this ends as that material's index, or stays
			// -1 when none fell.
			Material = Loot.Resources[Index] > 0 ? Index : Material;
		}
		if (Extra == 0 && !bNothing)
		{
			bNothing = true;
			States.push_back(State);
		}
		else if (Material >= 0 && !bSeen[Material] && Loot.Mods.empty())
		{
			bSeen[Material] = true;
			States.push_back(State);
		}
		else if (!Loot.Mods.empty() && !bMod && States.size() >= 5)
		{
			bMod = true;
			States.push_back(State);
		}
	}
	ASSERT_EQ(States.size(), 6u);
	for (const int32 State : States)
	{
		SCOPED_TRACE(State);
		AKVEnemy* Enemy = SpawnNear(FVector(250.0, 0.0, 0.0), EKVEnemyKind::ShockVanguard);
		const FVector Where = Enemy->GetActorLocation();
		// Read after the spawn, which takes an id itself, so that this is the id the drop must
		// receive.
		const int32 NextId = Run().NextId;
		// Set directly before the kill, so the drop's first draw is also the model's first draw.
		GameMode->LootStream.SetCurrentSeed(State);
		GameMode->OnEnemyKilled(Enemy, false);
		const FKVPropState& Drop = GameMode->Props.Last()->State;
		const FLootExpectation Expected = ModelLoot(State);
		EXPECT_EQ(Drop.Kind, PropKindLoot);
		EXPECT_EQ(Drop.Id, NextId);
		EXPECT_EQ(Run().NextId, NextId + 1);
		EXPECT_EQ(Drop.Objective, -1);
		EXPECT_EQ(Drop.Health, 100.0f);
		EXPECT_TRUE(Drop.Active);
		EXPECT_FALSE(Drop.Used);
		// The loot lies 0.15 H below the enemy's own place, which is 52.5 for a unit of 350.
		EXPECT_NEAR(Drop.Location.Z, Where.Z - 0.15 * H(), 1e-3);
		EXPECT_EQ(std::vector<int32>(Drop.Resources.begin(), Drop.Resources.end()), Expected.Resources);
		EXPECT_EQ(std::vector<int32>(Drop.Mods.begin(), Drop.Mods.end()), Expected.Mods);
	}
}

TEST_F(FKVMissionTest, AGuardianMeleeKillGrantsItsLootAndModWithoutASave)
{
	StartFixed();
	Run().Stage = 3;
	AKVEnemy* Guardian = SpawnNear(FVector(400.0, 0.0, 0.0), EKVEnemyKind::Guardian, 8);
	GameMode->LootStream.SetCurrentSeed(12345);
	FStreamModel Model{12345u};
	// The guardian's mod is the first draw, with no chance roll before it. State 12345 gives a
	// fraction of about 0.476, and 0.476 * 12 cut down is mod 5.
	const int32 ExpectedMod = Model.Trunc(12.0f);
	const int32 Saves = Instance->SaveCount;
	const int32 Marks = Run().Loot[EKVResource::Marks];
	const int32 Cores = Run().Loot[EKVResource::Cores];
	GameMode->OnEnemyKilled(Guardian, true);
	EXPECT_EQ(Instance->SaveCount, Saves);
	EXPECT_TRUE(Run().BossDead);
	EXPECT_EQ(Run().Stage, 4);
	EXPECT_EQ(Run().MeleeKills, 1);
	EXPECT_EQ(Run().Loot[EKVResource::Marks], Marks + 150);
	EXPECT_EQ(Run().Loot[EKVResource::Cores], Cores + 1);
	ASSERT_EQ(Run().Mods.Num(), 1);
	EXPECT_EQ(Run().Mods[0], ExpectedMod);
	EXPECT_EQ(GameMode->StatusText,
		FString(TEXT("GUARDIAN DERROTADO. Llega a extraccion y pulsa [E]: confirmacion de 10 s.")));
	EXPECT_EQ(GameMode->StatusSeconds, 7.0f);
}

TEST_F(FKVMissionTest, CompletingTheFirstObjectiveBanksPendingLootAndTheFocusMod)
{
	// Set before deploying. The mod is granted with the first objective only, so the list still
	// holds one entry after all three are complete.
	Instance->GuaranteedModCycle = 7;
	StartFixed();
	// 12.25 has an exact binary form, so the finishing time can be compared for equality.
	Run().Elapsed = 12.25f;
	const int32 Saves = Instance->SaveCount;
	GameMode->CompleteObjective(1); // not the current one
	EXPECT_FALSE(Run().Objectives[1].Complete);
	GameMode->CompleteObjective(0);
	EXPECT_TRUE(Run().Objectives[0].Complete);
	EXPECT_EQ(Run().Objectives[0].FinishedAt, 12.25f);
	EXPECT_EQ(Run().Stage, 1);
	EXPECT_EQ(std::vector<int32>(Run().Loot.begin(), Run().Loot.end()), (std::vector<int32>{20, 12, 10, 8, 0, 100}));
	ASSERT_EQ(Run().Mods.Num(), 1);
	EXPECT_EQ(Run().Mods[0], 7);
	EXPECT_EQ(GameMode->StatusText,
		FString(TEXT("OBJETIVO 1 COMPLETADO. +100 Marcas pendientes. Sigue las balizas hacia el siguiente sector.")));
	// One save for two calls so far: the refused call for objective 1 did not ask for any.
	EXPECT_EQ(Instance->SaveCount, Saves + 1);
	GameMode->CompleteObjective(0); // already complete
	EXPECT_EQ(Run().Stage, 1);
	GameMode->CompleteObjective(1);
	GameMode->CompleteObjective(2);
	EXPECT_EQ(GameMode->StatusText,
		FString(TEXT("OBJETIVO 3 COMPLETADO. +100 Marcas pendientes. Siguiente: guardian.")));
	EXPECT_EQ(Run().Mods.Num(), 1);
}

// ---- Participation ---------------------------------------------------------------------------------------------

struct FActiveCase
{
	const char* Name;
	int32 Kind;
	int32 Room;
	int32 Wave;
	double DistanceH; // horizontal distance from the mech
	// Applied after the run has started and the enemy has been spawned, so a row changes a live
	// expedition.
	std::function<void(FKVRun&, AKVGameMode&)> Prepare;
	bool bExpectActive;
};

// Fills the rows that need no change; calling an empty std::function would throw.
const auto Nothing = [](FKVRun&, AKVGameMode&) {};

// Rows in pairs stand on both sides of a limit: 7 H for ordinary enemies and 10 H for the
// guardian. Escorts in room 8 have to wait for stage 3 and then take part even at 30 H. Wave
// enemies need the objective of their room started, room 2 belonging to objective 0, and their
// wave to be the current one.
const FActiveCase ActiveCases[] = {
	{"OrdinaryNear", 0, 1, -1, 6.9, Nothing, true},
	{"OrdinaryFar", 0, 1, -1, 7.1, Nothing, false},
	{"InTheBase", 0, 1, -1, 1.0, [](FKVRun&, AKVGameMode& GM) { GM.bInBase = true; }, false},
	{"RunInactive", 0, 1, -1, 1.0, [](FKVRun& Run, AKVGameMode&) { Run.Active = false; }, false},
	{"TrainingRoom0", 0, 0, -1, 20.0,
		[](FKVRun& Run, AKVGameMode&)
		{
			// In training the room decides and not the distance: an enemy of room 0 takes part at
			// 20 H, while one of room 1 stays out at 1 H.
			Run.Lab = true;
			Run.TrialScene = 1;
		},
		true},
	{"TrainingOtherRoom", 0, 1, -1, 1.0,
		[](FKVRun& Run, AKVGameMode&)
		{
			Run.Lab = true;
			Run.TrialScene = 0;
		},
		false},
	{"GuardianBeforeItsStage", 5, 8, -1, 1.0, Nothing, false},
	{"GuardianInRange", 5, 8, -1, 9.9, [](FKVRun& Run, AKVGameMode&) { Run.Stage = 3; }, true},
	{"GuardianOutOfRange", 5, 8, -1, 10.1, [](FKVRun& Run, AKVGameMode&) { Run.Stage = 3; }, false},
	{"GuardianDead", 5, 8, -1, 1.0,
		[](FKVRun& Run, AKVGameMode&)
		{
			Run.Stage = 3;
			Run.BossDead = true;
		},
		false},
	{"EscortBeforeStage3", 0, 8, -1, 1.0, Nothing, false},
	{"EscortFarAtStage3", 0, 8, -1, 30.0, [](FKVRun& Run, AKVGameMode&) { Run.Stage = 3; }, true},
	{"WaveNotStarted", 0, 2, 0, 1.0, Nothing, false},
	{"WaveCurrent", 0, 2, 0, 1.0, [](FKVRun& Run, AKVGameMode&) { Run.Objectives[0].Started = true; }, true},
	{"WaveLater", 0, 2, 1, 1.0, [](FKVRun& Run, AKVGameMode&) { Run.Objectives[0].Started = true; }, false},
	{"WaveOfAnotherObjective", 0, 4, 0, 1.0, [](FKVRun& Run, AKVGameMode&) { Run.Objectives[1].Started = true; },
		false},
};

class FKVMissionActiveTest : public FKVMissionTest, public testing::WithParamInterface<FActiveCase>
{
};

TEST_P(FKVMissionActiveTest, DecidesParticipationByItsRules)
{
	const FActiveCase& Case = GetParam();
	StartFixed();
	AKVEnemy* Enemy = SpawnNear(FVector(Case.DistanceH * H(), 0.0, 0.0), Case.Kind, Case.Room, Case.Wave);
	Case.Prepare(Run(), *GameMode);
	EXPECT_EQ(GameMode->IsEnemyActive(Enemy), Case.bExpectActive);
	// Death overrides every row, including those that expected an active enemy.
	Enemy->State.Dead = true;
	EXPECT_FALSE(GameMode->IsEnemyActive(Enemy));
}

INSTANTIATE_TEST_SUITE_P(Table, FKVMissionActiveTest, testing::ValuesIn(ActiveCases),
	[](const testing::TestParamInfo<FActiveCase>& Info) { return std::string(Info.param.Name); });

TEST_F(FKVMissionTest, GuardianStageQuietsOthersNearTheArena)
{
	StartFixed();
	Run().Stage = 3;
	const FVector Arena = Run().Chunks[8].Center;
	// 7.9 H and, further down, 8.1 H lie on both sides of the 8 H around the arena within which
	// other enemies stay quiet. The enemy is kept 1 H from the mech, so its own range is never the
	// reason.
	GameMode->Robot->SetActorLocation(Arena + FVector(0.0, 7.9 * H(), 0.0));
	AKVEnemy* Enemy = SpawnNear(FVector(H(), 0.0, 0.0));
	EXPECT_FALSE(GameMode->IsEnemyActive(Enemy));
	GameMode->Robot->SetActorLocation(Arena + FVector(0.0, 8.1 * H(), 0.0));
	Enemy->SetActorLocation(GameMode->Robot->GetActorLocation() + FVector(H(), 0.0, 0.0));
	EXPECT_TRUE(GameMode->IsEnemyActive(Enemy));
}

TEST_F(FKVMissionTest, NineNearEnemiesGiveEightActiveTiesBrokenById)
{
	StartFixed();
	// Eight at distinct distances plus one tied with the farthest: the tie goes to the smaller id.
	std::vector<AKVEnemy*> Near;
	for (int32 Index = 0; Index < 8; ++Index)
	{
		// The distances run from 1.0 H to 4.5 H in steps of 0.5, all within the ordinary range, so
		// the limit of eight is what shuts an enemy out.
		Near.push_back(SpawnNear(FVector((1.0 + 0.5 * Index) * H(), 0.0, 0.0)));
	}
	AKVEnemy* Tied = SpawnNear(FVector(0.0, 4.5 * H(), 0.0));
	ASSERT_GT(Tied->State.Id, Near.back()->State.Id);
	int32 Active = 0;
	for (AKVEnemy* Enemy : GameMode->Enemies)
	{
		Active += GameMode->IsEnemyActive(Enemy) ? 1 : 0;
	}
	EXPECT_EQ(Active, 8);
	EXPECT_TRUE(GameMode->IsEnemyActive(Near.back()));
	EXPECT_FALSE(GameMode->IsEnemyActive(Tied));
	// One of the eight dies: the ninth takes part.
	Near[0]->State.Dead = true;
	// Nothing is called between the death and this check, so participation must follow from the
	// enemies' present state and a dead one must not hold a place.
	EXPECT_TRUE(GameMode->IsEnemyActive(Tied));
}

TEST_F(FKVMissionTest, WindupsOfInactiveEnemiesAreCancelled)
{
	StartFixed();
	AKVEnemy* Near = SpawnNear(FVector(H(), 0.0, 0.0));
	// At 9 H this enemy is beyond the ordinary range of 7 H, so its windup is neither counted nor
	// kept.
	AKVEnemy* Far = SpawnNear(FVector(9.0 * H(), 0.0, 0.0));
	Near->State.Windup = 0.4f;
	Far->State.Windup = 0.4f;
	EXPECT_EQ(GameMode->CountWindingUpEnemies(), 1);
	GameMode->CancelInactiveWindups();
	EXPECT_EQ(Near->State.Windup, 0.4f);
	EXPECT_EQ(Far->State.Windup, 0.0f);
}

// ---- Hazards ---------------------------------------------------------------------------------------------------

struct FHazardCase
{
	const char* Name;
	float ColdProtection;
	bool bMud;
	float ExpectedFactor;
};

// Cold takes a tenth of the acceleration and protection gives back its share: 1 - 0.1 * (1 - 0.25)
// = 0.925. Mud multiplies the result by 0.85, so the same protection in mud gives 0.78625.
const FHazardCase HazardCases[] = {
	{"Bare", 0.0f, false, 0.9f},
	{"Quarter", 0.25f, false, 0.925f},
	{"Half", 0.5f, false, 0.95f},
	{"BareMud", 0.0f, true, 0.765f},
	{"QuarterMud", 0.25f, true, 0.78625f},
	{"HalfMud", 0.5f, true, 0.8075f},
};

class FKVMissionHazardTest : public FKVMissionTest, public testing::WithParamInterface<FHazardCase>
{
};

TEST_P(FKVMissionHazardTest, ColdAndMudSlowTheMech)
{
	const FHazardCase& Case = GetParam();
	EXPECT_EQ(GameMode->GetHazardAccelerationFactor(), 1.0f);
	StartFixed();
	// Rows without mud carry interference instead, which shows that another hazard bit leaves the
	// factor alone.
	Run().Hazards = EKVHazard::Cold | (Case.bMud ? EKVHazard::Mud : EKVHazard::Interference);
	GameMode->Robot->Stats.Protections[0] = Case.ColdProtection;
	EXPECT_NEAR(GameMode->GetHazardAccelerationFactor(), Case.ExpectedFactor, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Table, FKVMissionHazardTest, testing::ValuesIn(HazardCases),
	[](const testing::TestParamInfo<FHazardCase>& Info) { return std::string(Info.param.Name); });

// ---- Resume and end of play ------------------------------------------------------------------------------------

TEST_F(FKVMissionTest, ResumeThenSaveGivesTheSameRun)
{
	StartFixed();
	AKVEnemy* Enemy = SpawnNear(FVector(2.0 * H(), 0.0, 0.0));
	Enemy->State.Dead = true;
	Enemy->State.Health = 0.0f;
	GameMode->OnEnemyKilled(Enemy, false);
	ASSERT_TRUE(GameMode->SaveRun(true)) << Instance->SaveError.ToUtf8();
	const FKVRun Saved = Run();
	// Set so that the resume has something to clear: an extraction under way must not survive the
	// restoring of the run.
	GameMode->bExtracting = true;
	GameMode->ReturnToBase();
	GameMode->ResumeExpedition();
	EXPECT_FALSE(GameMode->bExtracting);
	EXPECT_EQ(Instance->ResumedRunId, Saved.Id);
	EXPECT_EQ(GameMode->Enemies.Num(), Saved.Enemies.Num());
	EXPECT_EQ(GameMode->StatusText,
		FString(TEXT("Expedicion restaurada. La extraccion debe confirmarse de nuevo si estaba en marcha.")));
	ASSERT_TRUE(GameMode->SaveRun(false));
	// Saving straight after the resume rebuilds the run from the respawned actors, so an enemy, a
	// prop, an id or a seed lost on the way would break the equality. The dead enemy and its loot
	// are there to be part of it.
	EXPECT_TRUE(Run() == Saved);
}

TEST_F(FKVMissionTest, EndOfPlaySavesTheRun)
{
	StartFixed();
	const int32 Saves = Instance->SaveCount;
	Run().Elapsed = 3.5f;
	// Shutting the engine down ends play, and that alone must save the run; the test asks for no
	// save itself.
	Engine->Shutdown();
	EXPECT_EQ(Instance->SaveCount, Saves + 1);
	// The shutdown has already taken place, so the pointer is cleared and no longer stands for a
	// running engine.
	Engine = nullptr;
}
} // namespace
