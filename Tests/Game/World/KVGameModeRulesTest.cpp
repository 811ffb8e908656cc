/*
 * Checks the game mode's rules for objectives, waves, relays, extraction, blocked saving, list
 * upkeep, training and the base terminals. The main fixture starts a seeded expedition and strips
 * it of enemies and props. Each case then writes the run's state directly and places the mech,
 * enemies or props where its rule needs them. Time passes through direct calls of the game mode's
 * Tick, so a case can choose many short ticks or one long one. Results are read back from the run,
 * the status text and the save counter.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVCatalogue.h"

#include "Game/Support/KVGameModeFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr float Step = 1.0f / 60.0f;

class FKVRulesTest : public FKVGameModeFixture
{
protected:
	void SetUp() override
	{
		StartGameInBase();
		GameMode->ContractSeed = 73129;
		// The seed has to be set before this call for the contract to be built from it. A refused
		// start ends the set-up and prints the notice.
		ASSERT_TRUE(GameMode->StartExpedition(false, -1)) << Instance->Notice.ToUtf8();
		// The level's own enemies and props leave, so each case sets up exactly what it tests; the floors stay.
		for (AKVEnemy* Enemy : GameMode->Enemies)
		{
			Enemy->Destroy();
		}
		// Without this the rules would still walk over the enemies destroyed above.
		GameMode->Enemies.Empty();
		for (AKVProp* Prop : GameMode->Props)
		{
			Prop->Destroy();
		}
		GameMode->Props.Empty();
		// The cases give their distances in this unit, so they keep their meaning if the mech's
		// reference height changes.
		H = GameMode->GetHeightUnit();
	}

	FKVRun& Run() { return Instance->Profile->Run; }
	AKVPawn* Mech() { return GameMode->Robot; }

	// The mech stands on the objective point's floor, Offset away from it.
	void PlaceMechNear(const FVector& Point, const FVector& Offset)
	{
		// The lift of half a height unit plus 5 cm is the same one the base uses to stand the mech
		// on its floor. With H at 350 it is 180 cm.
		Mech()->SetActorLocation(Point + Offset + FVector(0.0, 0.0, 0.5 * H + 5.0));
	}

	void TickFor(float Seconds)
	{
		// The half step absorbs float rounding in Done. For 0.2 s the loop stops after 12 ticks,
		// even if twelve additions of 1/60 land slightly below 0.2.
		for (float Done = 0.0f; Done + Step * 0.5f < Seconds; Done += Step)
		{
			GameMode->Tick(Step);
		}
	}

	// The id comes from the run's own counter, so it clashes with no other record that draws from
	// it. The default wave of -1 keeps the enemy out of the waves, which count from 0.
	AKVEnemy* SpawnEnemyAt(const FVector& Location, int32 Room = 1, int32 Wave = -1)
	{
		FKVEnemyState State;
		State.Id = Run().NextId++;
		State.Room = Room;
		State.Wave = Wave;
		State.Location = Location;
		return GameMode->SpawnEnemy(State);
	}

	AKVProp* SpawnPropAt(int32 Kind, const FVector& Location, int32 Objective, int32 Index = 0)
	{
		FKVPropState State;
		State.Id = Run().NextId++;
		State.Kind = Kind;
		State.Objective = Objective;
		State.Index = Index;
		State.Location = Location;
		return GameMode->SpawnProp(State);
	}

	// The first objective as a started objective of Family, with the mech at its point.
	FVector StartObjective(int32 Family)
	{
		// Writing Started here skips the start rule, so neither its message nor its save takes
		// part in the case.
		Run().Objectives[0].Family = Family;
		Run().Objectives[0].Started = true;
		const FVector Point = GameMode->GetObjectivePoint(0);
		PlaceMechNear(Point, FVector::ZeroVector);
		return Point;
	}

	double H = 350.0;
};

TEST_F(FKVRulesTest, AnObjectiveStartsWithinSevenHeightUnits)
{
	Run().Objectives[0].Family = EKVObjectiveFamily::Destruction;
	const FVector Point = GameMode->GetObjectivePoint(0);
	// With H at 350 the limit is 2450 cm. This spot is 2485 cm away, the later one 2415 cm, or
	// about 2422 cm with the mech's lift counted in.
	PlaceMechNear(Point, FVector(7.1 * H, 0.0, 0.0));
	GameMode->Tick(Step);
	EXPECT_FALSE(Run().Objectives[0].Started);
	// Counted after the first tick, so that the difference below belongs to the start of the
	// objective alone.
	const int32 Saves = Instance->SaveCount;
	PlaceMechNear(Point, FVector(6.9 * H, 0.0, 0.0));
	GameMode->Tick(Step);
	EXPECT_TRUE(Run().Objectives[0].Started);
	EXPECT_EQ(Instance->SaveCount, Saves + 1);
}

TEST_F(FKVRulesTest, AWaveObjectiveStartsWithItsFirstWaveMessage)
{
	Run().Objectives[0].Family = EKVObjectiveFamily::Defense;
	PlaceMechNear(GameMode->GetObjectivePoint(0), FVector(H, 0.0, 0.0));
	// A living enemy of wave 0 keeps the first wave from counting as cleared in the very tick that
	// starts it.
	SpawnEnemyAt(GameMode->GetObjectivePoint(0) + FVector(3.0 * H, 0.0, 100.0), 2, 0);
	GameMode->Tick(Step);
	EXPECT_TRUE(Run().Objectives[0].Started);
	EXPECT_EQ(GameMode->StatusText, FString(TEXT("Defensa // oleada 1 de 3")));
	// Exactly 5 after a whole tick: the tick that shows the message takes nothing off its time.
	EXPECT_EQ(GameMode->StatusSeconds, 5.0f);
}

TEST_F(FKVRulesTest, DefenseCompletesFiveSecondsAfterItsThirdWave)
{
	StartObjective(EKVObjectiveFamily::Defense);
	// Waves count from 0, so 2 is the third. No enemy of it lives, and the next tick therefore
	// begins the 5 s delay at its full length.
	Run().Objectives[0].Wave = 2;
	GameMode->Tick(Step);
	EXPECT_EQ(Run().Objectives[0].WaveDelay, 5.0f);
	TickFor(4.9f);
	EXPECT_FALSE(Run().Objectives[0].Complete);
	// 4.9 s leave 0.1 s of the delay, and these 0.2 s cross its end. Wave then moves past the last
	// one to 3 and the run's stage advances.
	TickFor(0.2f);
	EXPECT_TRUE(Run().Objectives[0].Complete);
	EXPECT_EQ(Run().Objectives[0].Wave, 3);
	EXPECT_EQ(Run().Stage, 1);
}

TEST_F(FKVRulesTest, ALiveWaveEnemyHoldsTheNextWave)
{
	StartObjective(EKVObjectiveFamily::Survival);
	AKVEnemy* Enemy = SpawnEnemyAt(GameMode->GetObjectivePoint(0) + FVector(3.0 * H, 0.0, 100.0), 2, 0);
	// Longer than the 5 s delay, so a countdown running in spite of the living enemy would show up
	// as a changed wave.
	TickFor(6.0f);
	EXPECT_EQ(Run().Objectives[0].Wave, 0);
	EXPECT_EQ(Run().Objectives[0].WaveDelay, 0.0f);
	// The wave rule goes by the enemy's state, so writing it is enough; the actor stays in the
	// list and no kill is reported.
	Enemy->State.Dead = true;
	Enemy->State.Health = 0.0f;
	GameMode->Tick(Step);
	EXPECT_EQ(Run().Objectives[0].WaveDelay, 5.0f);
	// One tick that crosses the whole delay brings the next wave.
	GameMode->Tick(5.01f);
	EXPECT_EQ(Run().Objectives[0].Wave, 1);
	// From revision 2 on the second wave waits in the connected sector, and the message says so.
	const bool bSplit = Run().Loadout.BalanceRevision > 1;
	EXPECT_EQ(GameMode->StatusText,
		FString(bSplit ? TEXT("Supervivencia // oleada 2 de 3 // avanza al sector conectado, sigue OBJETIVO")
					   : TEXT("Supervivencia // oleada 2 de 3")));
	// Switching to the other revision and showing the message again covers both texts, whichever
	// revision the run began with. The wave argument 1 counts from 0 and reads as "oleada 2".
	Run().Loadout.BalanceRevision = bSplit ? 1 : 2;
	GameMode->ShowWaveMessage(0, 1);
	EXPECT_EQ(GameMode->StatusText,
		FString(!bSplit ? TEXT("Supervivencia // oleada 2 de 3 // avanza al sector conectado, sigue OBJETIVO")
						: TEXT("Supervivencia // oleada 2 de 3")));
}

TEST_F(FKVRulesTest, ControlDoesNotCompleteThroughItsWaves)
{
	StartObjective(EKVObjectiveFamily::Control);
	// The same last wave that completes a defense. Here the counter still reaches 3, but the
	// objective stays open and the stage stays at 0, because control is decided by its relays.
	Run().Objectives[0].Wave = 2;
	GameMode->Tick(Step);
	GameMode->Tick(5.01f);
	EXPECT_EQ(Run().Objectives[0].Wave, 3);
	EXPECT_FALSE(Run().Objectives[0].Complete);
	EXPECT_EQ(Run().Stage, 0);
}

TEST_F(FKVRulesTest, AContestedRelayHoldsAndAnEnemyAloneTakesItBack)
{
	const FVector Point = StartObjective(EKVObjectiveFamily::Control);
	// All three waves are over, which leaves the relay as the only thing that can change the
	// objective.
	Run().Objectives[0].Wave = 3;
	const FVector RelayAt = Mech()->GetActorLocation() + FVector(0.6 * H, 0.0, 0.0);
	SpawnPropAt(EKVPropKind::Relay, RelayAt, 0, 0);
	// Mech and enemy each stand 0.6 height units from the relay, on different sides, so both reach
	// it and neither gains.
	AKVEnemy* Enemy = SpawnEnemyAt(RelayAt + FVector(0.0, 0.6 * H, 0.0));
	ASSERT_TRUE(GameMode->IsEnemyActive(Enemy));
	TickFor(1.0f);
	EXPECT_EQ(Run().Objectives[0].Capture, 0.0f);

	// The mech steps back out of reach but stays near enough for the enemy to take part.
	PlaceMechNear(Point, FVector(-3.0 * H, 0.0, 0.0));
	// The enemy alone pulls the capture down by 12.5 a second: 4 s give -50, and the 4.1 s after
	// that bring it to about -101, by which point the run is lost.
	TickFor(4.0f);
	EXPECT_NEAR(Run().Objectives[0].Capture, -50.0f, 0.5f);
	EXPECT_TRUE(Run().Active);
	TickFor(4.1f);
	EXPECT_FALSE(Run().Active);
	EXPECT_TRUE(GameMode->bInBase);
	EXPECT_TRUE(Instance->Notice.StartsWith(TEXT("El enemigo recupero el rele activo.\n"), ESearchCase::CaseSensitive))
		<< Instance->Notice.ToUtf8();
}

TEST_F(FKVRulesTest, OneLongTickCapturesARelay)
{
	StartObjective(EKVObjectiveFamily::Control);
	Run().Objectives[0].Wave = 3;
	AKVProp* First = SpawnPropAt(EKVPropKind::Relay, Mech()->GetActorLocation() + FVector(0.6 * H, 0.0, 0.0), 0, 0);
	const int32 Saves = Instance->SaveCount;
	// The capture must not depend on many small ticks. The surplus of a long one is dropped too:
	// the next relay starts from 0.
	GameMode->Tick(4.1f);
	EXPECT_EQ(Run().Objectives[0].Step, 1);
	EXPECT_EQ(Run().Objectives[0].Capture, 0.0f);
	// A captured relay is not destroyed; it is marked used, hidden and made passable.
	EXPECT_TRUE(First->State.Used);
	EXPECT_TRUE(First->IsHidden());
	EXPECT_FALSE(First->GetActorEnableCollision());
	EXPECT_GE(Instance->SaveCount, Saves + 1);
	// The second relay completes the objective.
	SpawnPropAt(EKVPropKind::Relay, Mech()->GetActorLocation() + FVector(0.0, 0.6 * H, 0.0), 0, 1);
	GameMode->Tick(4.1f);
	EXPECT_TRUE(Run().Objectives[0].Complete);
	EXPECT_EQ(Run().Stage, 1);
}

TEST_F(FKVRulesTest, ExtractionCountsInsideTheCircleAndSettlesTheRun)
{
	// Written directly to reach the extraction phase without playing the objectives.
	Run().Stage = 4;
	const FVector Circle = GameMode->GetSectorPoint(9, FVector::ZeroVector);
	PlaceMechNear(Circle, FVector(0.5 * H, 0.0, 0.0));
	GameMode->Interact();
	ASSERT_TRUE(GameMode->bExtracting) << GameMode->StatusText.ToUtf8();
	EXPECT_EQ(GameMode->StatusText,
		FString(TEXT("Extraccion iniciada. Permanece dentro del circulo 10 s; puedes moverte y combatir.")));
	TickFor(2.0f);
	GameMode->Interact();
	EXPECT_EQ(GameMode->StatusText, FString(TEXT("Extraccion ya en curso. El contador no se reinicia.")));
	// The counter runs upwards, and the second Interact left it alone. The tolerance is a little
	// more than one tick.
	EXPECT_NEAR(GameMode->ExtractionSeconds, 2.0f, 0.02f);

	// Leaving the circle stops it.
	PlaceMechNear(Circle, FVector(3.0 * H, 0.0, 0.0));
	GameMode->Tick(Step);
	EXPECT_FALSE(GameMode->bExtracting);
	EXPECT_EQ(GameMode->ExtractionSeconds, 0.0f);
	EXPECT_EQ(GameMode->StatusText, FString(TEXT("Extraccion interrumpida. Vuelve al circulo y confirma con [E].")));

	// So does going down.
	PlaceMechNear(Circle, FVector(0.5 * H, 0.0, 0.0));
	GameMode->Interact();
	Mech()->State.Downed = true;
	GameMode->Tick(Step);
	EXPECT_FALSE(GameMode->bExtracting);
	// The mech must be up again before the next Interact, or the extraction could not last.
	Mech()->State.Downed = false;

	// Ten seconds inside settle the run as extracted and bring the base back with the menu on "MISION".
	GameMode->Interact();
	ASSERT_TRUE(GameMode->bExtracting);
	// Copied while the run is active, to find it among the resolved runs after it has been
	// settled.
	const FGuid RunId = Run().Id;
	// Together with the 0.2 s below this brackets the limit: still active at 9.9 s, settled by
	// 10.1 s.
	TickFor(9.9f);
	EXPECT_TRUE(Run().Active);
	TickFor(0.2f);
	EXPECT_FALSE(Run().Active);
	EXPECT_EQ(Run().Resolution, FString(TEXT("EXTRACTED")));
	EXPECT_TRUE(Instance->Profile->ResolvedRuns.Contains(RunId));
	EXPECT_TRUE(GameMode->bInBase);
	EXPECT_EQ(GameMode->Scenery.Num(), 19);
	EXPECT_TRUE(GetController()->bMenuOpen);
	EXPECT_EQ(Instance->MenuPage, FString(TEXT("MISION")));
}

TEST_F(FKVRulesTest, WithSavingBlockedTheMenuReopensAndNoRuleRuns)
{
	ASSERT_FALSE(GetController()->bMenuOpen);
	Instance->bSaveBlocked = true;
	const float Elapsed = Run().Elapsed;
	TickFor(1.0f);
	EXPECT_TRUE(GetController()->bMenuOpen);
	EXPECT_EQ(Instance->MenuPage, FString(TEXT("MISION")));
	// Sixty ticks add nothing to the run's clock, so the whole rule step is skipped and not only
	// the saving.
	EXPECT_EQ(Run().Elapsed, Elapsed);
	Instance->bSaveBlocked = false;
}

TEST_F(FKVRulesTest, TheUpkeepDropsGoneShotsAndSpentCoverInOrder)
{
	FKVShotState Shot;
	Shot.Id = Run().NextId++;
	AKVProjectile* Kept = GameMode->SpawnProjectile(Shot);
	Shot.Id = Run().NextId++;
	// The middle shot goes, so the check afterwards can tell a removal that keeps the order from
	// one that swaps the last entry into the gap.
	GameMode->SpawnProjectile(Shot)->Destroy();
	Shot.Id = Run().NextId++;
	AKVProjectile* Last = GameMode->SpawnProjectile(Shot);
	AKVProp* Spent = SpawnPropAt(EKVPropKind::Cover, FVector(0.0, 0.0, -5000.0), -1);
	Spent->State.Active = false;
	AKVProp* Loot = SpawnPropAt(EKVPropKind::Loot, FVector(0.0, 0.0, -5000.0), -1);
	// Used loot stays in the list, unlike cover that is no longer active, which is both dropped
	// and destroyed.
	Loot->State.Used = true;
	GameMode->Tick(Step);
	ASSERT_EQ(GameMode->Shots.Num(), 2);
	EXPECT_EQ(GameMode->Shots[0], Kept);
	EXPECT_EQ(GameMode->Shots[1], Last);
	ASSERT_EQ(GameMode->Props.Num(), 1);
	EXPECT_EQ(GameMode->Props[0], Loot);
	EXPECT_FALSE(IsValid(Spent));
}

using FKVTrainingRulesTest = FKVGameModeFixture;

TEST_F(FKVTrainingRulesTest, TrainingOnlyAutosaves)
{
	StartGameInBase();
	ASSERT_TRUE(GameMode->StartExpedition(true, -1)) << Instance->Notice.ToUtf8();
	const int32 Saves = Instance->SaveCount;
	// 299 ticks make about 4.98 s, just short of the 5 s autosave.
	for (int32 Frame = 0; Frame < 299; ++Frame)
	{
		GameMode->Tick(Step);
	}
	EXPECT_EQ(Instance->SaveCount, Saves);
	GameMode->Tick(Step);
	// The sum of 300 float steps may fall just under 5 s, so one more tick makes sure the limit is
	// crossed. Exactly one save may result.
	GameMode->Tick(Step);
	EXPECT_EQ(Instance->SaveCount, Saves + 1);
	EXPECT_NEAR(Instance->Profile->Run.Elapsed, 301.0f / 60.0f, 1e-3f);
	EXPECT_FALSE(Instance->Profile->Run.Objectives[0].Started);
}

using FKVBaseInteractTest = FKVGameModeFixture;

TEST_F(FKVBaseInteractTest, ATerminalOpensItsPageBelowTwoHeightUnits)
{
	StartGameInBase();
	const double H = GameMode->GetHeightUnit();
	const char* Pages[] = {"MISION", "EQUIPO", "FABRICA", "OPCIONES"};
	for (int32 Index = 0; Index < 4; ++Index)
	{
		SCOPED_TRACE(Pages[Index]);
		// The terminals stand 3 height units apart, at -4.5, -1.5, 1.5 and 4.5. The point has the
		// mech's height, so the distances below run along Y alone.
		const FVector Terminal((Index - 1.5) * 3.0 * H, 2.0 * H, 0.5 * H);
		// A page that no terminal opens, so that a call which does nothing cannot pass for the
		// right page.
		Instance->MenuPage = TEXT("AYUDA");
		GameMode->Robot->SetActorLocation(Terminal - FVector(0.0, 1.9 * H, 0.0));
		GameMode->Interact();
		EXPECT_EQ(Instance->MenuPage, FString::FromUtf8(Pages[Index]));
		Instance->MenuPage = TEXT("AYUDA");
		// Exactly 2 units is already out of reach, and Interact falls back to the mission page.
		GameMode->Robot->SetActorLocation(Terminal - FVector(0.0, 2.0 * H, 0.0));
		GameMode->Interact();
		EXPECT_EQ(Instance->MenuPage, FString(TEXT("MISION")));
	}
}
} // namespace
