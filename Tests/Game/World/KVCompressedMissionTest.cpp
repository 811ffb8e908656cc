// A whole expedition played in compressed time through the game's own operations only: the mech
// is placed at each objective, enemies are held still and killed with lethal damage, objective props are damaged
// and used through Interact, and mission time passes through the game mode's own update with chosen deltas.
// Nothing of the run's state is written by the test.

#include "Korvanthel/World/KVGameMode.h"

#include "Core/MathUtility.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVCatalogue.h"

#include "Game/Support/KVGameModeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr int32 GuaranteedMarks = 450; // the guardian's guaranteed pending Marcas
constexpr int32 GuaranteedMods = 2;    // and its two pending mods

class FKVCompressedMissionTest : public FKVGameModeFixture, public testing::WithParamInterface<int32>
{
protected:
	FKVRun& Run() { return Instance->Profile->Run; }
	AKVPawn* Mech() { return GameMode->Robot; }

	// Teleports the mech without sweeping and stops its movement at once.
	void PlaceMech(const FVector& Location)
	{
		Mech()->SetActorLocation(Location);
		Mech()->GetCharacterMovement()->StopMovementImmediately();
	}

	// Beside a prop, on the side its objective's first room faces.
	void PlaceMechNearProp(const AKVProp* Prop)
	{
		const double Yaw = FMath::DegreesToRadians(Run().Chunks[2 * Prop->State.Objective + 2].Yaw);
		PlaceMech(Prop->GetActorLocation() + FVector(0.8 * H * std::cos(Yaw), 0.8 * H * std::sin(Yaw), 0.2 * H));
	}

	// Every live wave enemy of objective o and wave w made visible and given lethal damage; false when one of them
	// was not active or refused the damage.
	bool KillWave(int32 Objective, int32 Wave)
	{
		bool bOk = true;
		for (AKVEnemy* Enemy : GameMode->Enemies)
		{
			if (!IsValid(Enemy) || Enemy->State.Dead || Enemy->State.Room <= 1
				|| (Enemy->State.Room - 2) / 2 != Objective || Enemy->State.Wave != Wave)
			{
				continue;
			}
			bOk = bOk && GameMode->IsEnemyActive(Enemy);
			Enemy->SetActorHiddenInGame(false);
			bOk = Enemy->ApplyDamage(100000.0f, 0, 0, false, nullptr) && bOk;
		}
		return bOk;
	}

	TArray<AKVProp*> PropsOf(int32 Objective, int32 Kind, int32 Index = INDEX_NONE)
	{
		TArray<AKVProp*> Found;
		for (AKVProp* Prop : GameMode->Props)
		{
			if (IsValid(Prop) && Prop->State.Objective == Objective && Prop->State.Kind == Kind
				&& (Index == INDEX_NONE || Prop->State.Index == Index))
			{
				Found.Add(Prop);
			}
		}
		return Found;
	}

	// Plays objective o by its family; false when a step of the objective's contract did not hold.
	bool PlayObjective(int32 Objective)
	{
		const FVector Above(0.9 * H, 0.0, 0.5 * H + 8.0);
		PlaceMech(GameMode->GetObjectivePoint(Objective) + Above);
		GameMode->Tick(0.01f);
		bool bOk = Run().Objectives[Objective].Started;
		switch (Run().Objectives[Objective].Family)
		{
			case EKVObjectiveFamily::Destruction:
			{
				const TArray<AKVProp*> Cores = PropsOf(Objective, EKVPropKind::Core);
				if (Cores.IsEmpty())
				{
					return false;
				}
				AKVProp* Core = Cores.Last();
				const float Before = Core->State.Health;
				Core->ReceiveDamage(100000.0f);
				// The core is protected while its couplers stand.
				bOk = bOk && Core->State.Health == Before;
				for (AKVProp* Coupler : PropsOf(Objective, EKVPropKind::Coupler))
				{
					Coupler->ReceiveDamage(100000.0f);
				}
				Core->ReceiveDamage(100000.0f);
				break;
			}
			case EKVObjectiveFamily::Defense:
			case EKVObjectiveFamily::Survival:
				for (int32 Wave = 0; Wave < 3 && Run().Active; ++Wave)
				{
					const bool bSecondRoom =
						Run().Objectives[Objective].Family == EKVObjectiveFamily::Survival && Wave == 1;
					PlaceMech(
						GameMode->GetSectorPoint(2 * Objective + (bSecondRoom ? 3 : 2), FVector::ZeroVector) + Above);
					bOk = KillWave(Objective, Wave) && bOk;
					GameMode->Tick(0.01f);
					if (Run().Objectives[Objective].Family == EKVObjectiveFamily::Defense)
					{
						for (AKVProp* Station : PropsOf(Objective, EKVPropKind::Station))
						{
							Station->ReceiveDamage(25.0f);
							PlaceMechNearProp(Station);
							GameMode->Interact();
							bOk = bOk && Station->State.Health == 250.0f;
						}
					}
					GameMode->Tick(5.01f);
				}
				break;
			case EKVObjectiveFamily::Control:
				bOk = KillWave(Objective, 0) && bOk;
				for (int32 Relay = 0; Relay < 2; ++Relay)
				{
					for (AKVProp* Prop : PropsOf(Objective, EKVPropKind::Relay, Relay))
					{
						PlaceMechNearProp(Prop);
						GameMode->Tick(4.01f);
					}
				}
				break;
			case EKVObjectiveFamily::Transport:
			{
				const TArray<AKVProp*> Cargo = PropsOf(Objective, EKVPropKind::Cargo);
				const TArray<AKVProp*> Drop = PropsOf(Objective, EKVPropKind::Delivery);
				if (Cargo.IsEmpty() || Drop.IsEmpty())
				{
					return false;
				}
				PlaceMechNearProp(Cargo.Last());
				GameMode->Interact();
				bOk = bOk && Run().Carrying;
				Cargo.Last()->Tick(0.0f);
				PlaceMechNearProp(Drop.Last());
				GameMode->Interact();
				bOk = bOk && !Run().Carrying;
				break;
			}
			case EKVObjectiveFamily::Exploration:
				for (AKVProp* Signal : PropsOf(Objective, EKVPropKind::Signal))
				{
					PlaceMechNearProp(Signal);
					GameMode->Interact();
				}
				break;
			default:
				return false;
		}
		return bOk;
	}

	double H = 350.0;
};

// Seed 73129 plays Exploracion, Defensa and Destruccion; seed 1 adds Control, seed 3 Supervivencia and Transporte.
INSTANTIATE_TEST_SUITE_P(Seeds, FKVCompressedMissionTest, testing::Values(73129, 1, 3));

TEST_P(FKVCompressedMissionTest, SettlesAsExtractedWithTheLootBanked)
{
	StartGameInBase();
	H = GameMode->GetHeightUnit();
	GameMode->ContractSeed = GetParam();
	ASSERT_TRUE(GameMode->StartExpedition(false, -1)) << Instance->Notice.ToUtf8();
	ASSERT_TRUE(Run().Active);
	const TArray<int32> StartBank = Instance->Profile->Resources;
	const int32 StartMods = Instance->Profile->Mods.Num();
	const int32 StartResolved = Instance->Profile->ResolvedRuns.Num();
	const FGuid RunId = Run().Id;

	// The enemies hold still and out of sight; they are only ever killed.
	for (AKVEnemy* Enemy : GameMode->Enemies)
	{
		Enemy->SetActorTickEnabled(false);
		Enemy->GetCharacterMovement()->StopMovementImmediately();
		Enemy->SetActorHiddenInGame(true);
		Enemy->SetActorEnableCollision(false);
	}

	for (int32 Objective = 0; Objective < 3 && Run().Active; ++Objective)
	{
		SCOPED_TRACE(
			"objective " + std::to_string(Objective) + " family " + std::to_string(Run().Objectives[Objective].Family));
		EXPECT_TRUE(PlayObjective(Objective)) << GameMode->StatusText.ToUtf8();
		EXPECT_TRUE(Run().Active) << Instance->Notice.ToUtf8();
		EXPECT_EQ(Run().Stage, Objective + 1);
		EXPECT_TRUE(Run().Objectives[Objective].Complete);
		EXPECT_EQ(Instance->Profile->Resources, StartBank);
	}
	ASSERT_EQ(Run().Stage, 3);

	// The guardian takes part only now; its defeat leaves the guaranteed rewards pending, not banked.
	AKVEnemy* Guardian = nullptr;
	for (AKVEnemy* Enemy : GameMode->Enemies)
	{
		if (IsValid(Enemy) && Enemy->State.Kind == EKVEnemyKind::Guardian)
		{
			Guardian = Enemy;
		}
	}
	ASSERT_NE(Guardian, nullptr);
	EXPECT_FALSE(Guardian->State.Dead);
	PlaceMech(GameMode->GetSectorPoint(8, FVector::ZeroVector) + FVector(-2.0 * H, 0.0, 0.5 * H + 8.0));
	Guardian->SetActorHiddenInGame(false);
	EXPECT_TRUE(Guardian->ApplyDamage(100000.0f, 0, 0, false, nullptr));
	EXPECT_EQ(Run().Stage, 4);
	EXPECT_TRUE(Run().BossDead);
	ASSERT_EQ(Run().Loot.Num(), 6);
	EXPECT_EQ(Run().Loot[5], GuaranteedMarks);
	EXPECT_EQ(Instance->Profile->Resources, StartBank);
	EXPECT_EQ(Instance->Profile->Mods.Num(), StartMods);
	const TArray<int32> Pending = Run().Loot;

	// The ten-second extraction banks them exactly once.
	PlaceMech(GameMode->GetSectorPoint(9, FVector::ZeroVector) + FVector(0.0, 0.0, 0.5 * H + 8.0));
	GameMode->Interact();
	EXPECT_TRUE(GameMode->bExtracting) << GameMode->StatusText.ToUtf8();
	GameMode->Tick(10.01f);
	EXPECT_TRUE(GameMode->bInBase);
	EXPECT_FALSE(Run().Active);
	EXPECT_EQ(Run().Resolution, FString(TEXT("EXTRACTED")));
	ASSERT_EQ(Instance->Profile->Resources.Num(), 6);
	EXPECT_EQ(Instance->Profile->Resources[5], StartBank[5] + GuaranteedMarks);
	for (int32 Resource = 0; Resource < 6; ++Resource)
	{
		EXPECT_EQ(Instance->Profile->Resources[Resource], StartBank[Resource] + Pending[Resource]) << Resource;
	}
	EXPECT_EQ(Instance->Profile->Mods.Num(), StartMods + GuaranteedMods);
	EXPECT_EQ(Instance->Profile->ResolvedRuns.Num(), StartResolved + 1);
	EXPECT_TRUE(Instance->Profile->ResolvedRuns.Contains(RunId));
	EXPECT_FALSE(Instance->ResolveRun(true, TEXT("FAILED")));
	EXPECT_EQ(Instance->Profile->Resources[5], StartBank[5] + GuaranteedMarks);
	EXPECT_EQ(Instance->Profile->Mods.Num(), StartMods + GuaranteedMods);
}

// Seed 73129 places the third wave of its second objective (Defensa, rooms 4 and 5) exactly where the first wave
// stands. The frame the first wave takes part, its enemies must stay finite beside the later wave's capsules,
// which are still in the collision scene until their own first update turns them off.
TEST_F(FKVGameModeFixture, AFirstWaveStandingOnItsLaterWaveStaysFinite)
{
	StartGameInBase();
	const double H = GameMode->GetHeightUnit();
	GameMode->ContractSeed = 73129;
	ASSERT_TRUE(GameMode->StartExpedition(false, -1)) << Instance->Notice.ToUtf8();
	FKVRun& Run = Instance->Profile->Run;
	ASSERT_EQ(Run.Objectives[1].Family, EKVObjectiveFamily::Defense);
	int32 Shared = 0;
	for (const AKVEnemy* First : GameMode->Enemies)
	{
		for (const AKVEnemy* Third : GameMode->Enemies)
		{
			Shared += First->State.Room == 4 && First->State.Wave == 0 && Third->State.Wave == 2
					&& First->GetActorLocation() == Third->GetActorLocation()
				? 1
				: 0;
		}
	}
	ASSERT_GT(Shared, 0) << "the level no longer stacks the waves; this case needs another seed";
	GameMode->CompleteObjective(0);
	GameMode->Robot->SetActorLocation(GameMode->GetObjectivePoint(1) + FVector(0.9 * H, 0.0, 0.5 * H + 8.0));
	for (int32 Frame = 0; Frame < 60; ++Frame)
	{
		RunFrames(1);
		for (const AKVEnemy* Enemy : GameMode->Enemies)
		{
			ASSERT_FALSE(Enemy->GetActorLocation().ContainsNaN())
				<< "frame " << Frame << ", enemy " << Enemy->State.Id << " of room " << Enemy->State.Room;
		}
	}
	ASSERT_TRUE(GameMode->SaveRun(true));
	for (const std::string& Line : Log->Lines())
	{
		EXPECT_EQ(Line.find("has no finite place"), std::string::npos) << Line;
	}
}
} // namespace
