// A whole gameplay frame, headless on one core: the seed-73129 expedition with an arena raised above its first
// sector (a floor, low pillars and walls, a wall across each near enemy's way: the level holds more than 300
// blocks), 60 enemies of which the 8 nearest take part, 60 props, 20 mech shots in flight, the mech walking and
// the game mode's rules running. The whole engine frame is measured, then its parts one by one on the same
// scene: rules, enemy behaviour (which includes navigation), navigation alone, character movement and
// projectiles; and the worst frame, in which all eight active enemies replan.

#include "Korvanthel/World/KVGameMode.h"

#include "Core/MathUtility.h"
#include "Core/RandomStream.h"
#include "CoreUObject/GarbageCollection.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/DebugDrawList.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/World/KVNavigation.h"

#include "KVPlayFieldBench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int32 ContractSeed = 73129;
constexpr float FrameSeconds = 1.0f / 60.0f;
constexpr int32 SceneEnemies = 60;
constexpr int32 NearEnemies = 8;
constexpr int32 SceneProps = 60;
constexpr int32 MechShots = 20;
constexpr int32 MinimumBlocks = 320;
constexpr int32 FramesPerWalk = 120; // the mech is put back at the arena's start this often

struct FGameplayFrame : FKVPlayFieldBench
{
	FGameplayFrame()
	{
		GameMode->ContractSeed = ContractSeed;
		if (!GameMode->StartExpedition(false, -1))
		{
			std::abort();
		}
		Engine->Tick();
		H = GameMode->GetHeightUnit();
		FKVRun& Run = Instance->Profile->Run;
		// The arena floats 40 H above the first sector, clear of the route's own blocks.
		Center = Run.Chunks[0].Center + FVector(0.0, 0.0, 40.0 * H);
		const FLinearColor Grey(0.4f, 0.4f, 0.4f, 1.0f);
		GameMode->SpawnBlock(Center - FVector(0.0, 0.0, 50.0), FVector(60.0 * H, 60.0 * H, 100.0), Grey,
			FRotator::ZeroRotator, true);
		FRandomStream Stream(31337);
		// Low pillars and short walls between the mech and the enemies, out of the mech's lane along +X.
		while (GameMode->Scenery.Num() < MinimumBlocks)
		{
			const FVector At(Stream.FRandRange(-25.0f * H, 25.0f * H), Stream.FRandRange(-25.0f * H, 25.0f * H), 0.0);
			if (At.Size2D() < 2.0 * H || (At.X > -3.0 * H && std::abs(At.Y) < 1.2 * H))
			{
				continue;
			}
			const bool bWall = GameMode->Scenery.Num() % 4 == 0;
			const FVector Size = bWall ? FVector(1.5 * H, 40.0, 200.0) : FVector(40.0, 40.0, 60.0);
			GameMode->SpawnBlock(Center + At + FVector(0.0, 0.0, 0.5 * Size.Z), Size, Grey,
				FRotator(0.0, Stream.FRandRange(-180.0f, 180.0f), 0.0), true);
		}

		for (AKVEnemy* Enemy : GameMode->Enemies)
		{
			Enemy->Destroy();
		}
		GameMode->Enemies.Reset();
		for (int32 Index = 0; Index < SceneEnemies; ++Index)
		{
			const double Angle = Index * 2.399963; // the golden angle spreads them round the arena
			const double Radius = (Index < NearEnemies ? 4.0 : 10.0 + 0.25 * (Index - NearEnemies)) * H;
			FKVEnemyState Record;
			Record.Id = Run.NextId++;
			Record.Kind = Index % EKVEnemyKind::Guardian;
			Record.Room = 0;
			Record.Health = 1.0e9f;
			Record.Location = Center + FVector(Radius * std::cos(Angle), Radius * std::sin(Angle), 0.3 * H + 5.0);
			GameMode->SpawnEnemy(Record);
			if (Index < NearEnemies)
			{
				// A wall across each near enemy's straight way to the mech, so each has a path to plan.
				GameMode->SpawnBlock(Center + FVector(2.5 * H * std::cos(Angle), 2.5 * H * std::sin(Angle), 100.0),
					FVector(40.0, 1.5 * H, 200.0), Grey, FRotator(0.0, FMath::RadiansToDegrees(Angle), 0.0), true);
			}
		}
		for (int32 Index = GameMode->Props.Num(); Index < SceneProps; ++Index)
		{
			const double Angle = Index * 2.399963 + 1.0;
			FKVPropState Record;
			Record.Id = Run.NextId++;
			Record.Kind = Index % 2 == 0 ? EKVPropKind::Station : EKVPropKind::Cover;
			Record.Objective = -1;
			Record.Health = 1.0e9f;
			Record.Progress = 1.0e9f;
			Record.Location = Center + FVector(6.0 * H * std::cos(Angle), 6.0 * H * std::sin(Angle), 0.3 * H);
			GameMode->SpawnProp(Record);
		}
		Start = Center + FVector(-1.5 * H, 0.0, 0.5 * H + 10.0);
		PutMechBack();
		GameMode->AutosaveSeconds = -1.0e9f; // no save inside the measured frames
		for (int32 Frame = 0; Frame < 30; ++Frame)
		{
			PrepareFrame();
			Engine->Tick();
		}
	}

	void PutMechBack()
	{
		AKVPawn* Mech = GameMode->Robot;
		Mech->SetActorLocationAndRotation(Start, FRotator::ZeroRotator);
		Mech->GetCharacterMovement()->StopMovementImmediately();
		Walked = 0;
	}

	// Between frames: the mech keeps walking and cannot be downed, and 20 of its shots are in flight.
	void PrepareFrame()
	{
		AKVPawn* Mech = GameMode->Robot;
		if (++Walked >= FramesPerWalk)
		{
			PutMechBack();
		}
		Mech->State.Protection = 1.0e6f;
		Mech->State.Health = 1.0e6f;
		Mech->AddMovementInput(FVector(1.0, 0.0, 0.0), 1.0f);
		int32 Flying = 0;
		for (const AKVProjectile* Shot : GameMode->Shots)
		{
			Flying += IsValid(Shot) && !Shot->State.Hostile ? 1 : 0;
		}
		FKVRun& Run = Instance->Profile->Run;
		for (; Flying < MechShots; ++Flying)
		{
			FKVShotState Record;
			Record.Id = Run.NextId++;
			Record.Geometry = Flying % 3;
			Record.Behavior = Flying % 2;
			Record.Damage = 10.0f;
			Record.Radius = static_cast<float>(0.6 * H);
			Record.Remaining = static_cast<float>(30.0 * H);
			Record.Location = Mech->GetActorLocation() + FVector(0.0, 0.0, 0.2 * H);
			Record.Velocity = FRotator(0.0, Flying * 18.0, 0.0).Vector() * (12.0 * H);
			GameMode->SpawnProjectile(Record);
		}
	}

	// The enemies' own shots leave, so a part measured without the projectiles' update keeps a steady scene.
	void DropHostileShots()
	{
		for (AKVProjectile* Shot : GameMode->Shots)
		{
			if (IsValid(Shot) && Shot->State.Hostile)
			{
				Shot->Destroy();
			}
		}
		GameMode->Shots.RemoveAll([](const AKVProjectile* Shot) { return !IsValid(Shot); });
	}

	TArray<AKVEnemy*> ActiveEnemies() const
	{
		TArray<AKVEnemy*> Active;
		for (AKVEnemy* Enemy : GameMode->Enemies)
		{
			if (GameMode->IsEnemyActive(Enemy))
			{
				Active.Add(Enemy);
			}
		}
		return Active;
	}

	void Report(benchmark::State& State) const
	{
		State.counters["Blocks"] = GameMode->Scenery.Num();
		State.counters["Enemies"] = GameMode->Enemies.Num();
		State.counters["Active"] = ActiveEnemies().Num();
		State.counters["Props"] = GameMode->Props.Num();
		State.counters["Shots"] = GameMode->Shots.Num();
		State.counters["InRun"] = GameMode->IsInExpedition() ? 1 : 0;
	}

	double H = 350.0;
	FVector Center;
	FVector Start;
	int32 Walked = 0;
};

// The whole engine frame: actors (mech, enemies with navigation, props, shots), movement, the game mode's tick.
void BM_GameplayFrame_Whole(benchmark::State& State)
{
	FGameplayFrame Scene;
	for (auto _ : State)
	{
		State.PauseTiming();
		Scene.PrepareFrame();
		State.ResumeTiming();
		Scene.Engine->Tick();
	}
	Scene.Report(State);
}
BENCHMARK(BM_GameplayFrame_Whole)->Unit(benchmark::kMicrosecond);

// The worst frame: every active enemy's replan timer has run out, so all eight plan a new path in it.
void BM_GameplayFrame_WorstEightReplan(benchmark::State& State)
{
	FGameplayFrame Scene;
	int64 Replans = 0;
	for (auto _ : State)
	{
		State.PauseTiming();
		Scene.PrepareFrame();
		const TArray<AKVEnemy*> Active = Scene.ActiveEnemies();
		for (AKVEnemy* Enemy : Active)
		{
			Enemy->ReplanSeconds = 0.0f;
			Enemy->NavPath.Reset();
		}
		State.ResumeTiming();
		Scene.Engine->Tick();
		State.PauseTiming();
		// A plan sets the timer to its full interval; a clear straight line or no walking leaves it at 0.
		for (const AKVEnemy* Enemy : Active)
		{
			Replans += Enemy->ReplanSeconds > 0.0f ? 1 : 0;
		}
		State.ResumeTiming();
	}
	State.counters["ReplansPerFrame"] =
		State.iterations() > 0 ? static_cast<double>(Replans) / static_cast<double>(State.iterations()) : 0.0;
	Scene.Report(State);
}
BENCHMARK(BM_GameplayFrame_WorstEightReplan)->Unit(benchmark::kMicrosecond);

// The parts, each on the scene as the frames left it.
void BM_GameplayFrame_PartRules(benchmark::State& State)
{
	FGameplayFrame Scene;
	for (auto _ : State)
	{
		Scene.GameMode->RunMissionRules(FrameSeconds);
	}
	Scene.Report(State);
}
BENCHMARK(BM_GameplayFrame_PartRules)->Unit(benchmark::kMicrosecond);

void BM_GameplayFrame_PartEnemyBehaviour(benchmark::State& State)
{
	FGameplayFrame Scene;
	const TArray<AKVEnemy*> Enemies = Scene.GameMode->Enemies;
	for (auto _ : State)
	{
		for (AKVEnemy* Enemy : Enemies)
		{
			Enemy->Tick(FrameSeconds);
		}
		State.PauseTiming();
		for (AKVEnemy* Enemy : Enemies)
		{
			Enemy->ConsumeMovementInputVector();
		}
		Scene.DropHostileShots();
		State.ResumeTiming();
	}
	Scene.Report(State);
}
BENCHMARK(BM_GameplayFrame_PartEnemyBehaviour)->Unit(benchmark::kMicrosecond);

void BM_GameplayFrame_PartNavigation(benchmark::State& State)
{
	FGameplayFrame Scene;
	const TArray<AKVEnemy*> Active = Scene.ActiveEnemies();
	const FVector Target = Scene.GameMode->Robot->GetActorLocation();
	for (auto _ : State)
	{
		for (AKVEnemy* Enemy : Active)
		{
			benchmark::DoNotOptimize(ComputeNavigationDirection(Enemy, Target, FrameSeconds));
		}
	}
	Scene.Report(State);
}
BENCHMARK(BM_GameplayFrame_PartNavigation)->Unit(benchmark::kMicrosecond);

// The character movement of the mech and of every enemy whose movement is on, with their last input held.
void BM_GameplayFrame_PartMovement(benchmark::State& State)
{
	FGameplayFrame Scene;
	std::vector<UCharacterMovementComponent*> Movements = {Scene.GameMode->Robot->GetCharacterMovement()};
	for (AKVEnemy* Enemy : Scene.GameMode->Enemies)
	{
		UCharacterMovementComponent* Movement = Enemy->GetCharacterMovement();
		if (Movement->IsActive() && Movement->IsComponentTickEnabled())
		{
			Movements.push_back(Movement);
		}
	}
	const FVector Start = Scene.GameMode->Robot->GetActorLocation();
	int32 Frame = 0;
	for (auto _ : State)
	{
		if (++Frame % FramesPerWalk == 0)
		{
			State.PauseTiming();
			Scene.GameMode->Robot->SetActorLocation(Start);
			State.ResumeTiming();
		}
		Scene.GameMode->Robot->AddMovementInput(FVector(1.0, 0.0, 0.0), 1.0f);
		for (UCharacterMovementComponent* Movement : Movements)
		{
			Movement->TickComponent(FrameSeconds);
		}
	}
	State.counters["Movements"] = static_cast<double>(Movements.size());
	Scene.Report(State);
}
BENCHMARK(BM_GameplayFrame_PartMovement)->Unit(benchmark::kMicrosecond);

void BM_GameplayFrame_PartProjectiles(benchmark::State& State)
{
	FGameplayFrame Scene;
	for (auto _ : State)
	{
		State.PauseTiming();
		Scene.PrepareFrame();
		const TArray<AKVProjectile*> Shots = Scene.GameMode->Shots;
		State.ResumeTiming();
		for (AKVProjectile* Shot : Shots)
		{
			if (IsValid(Shot))
			{
				Shot->Tick(FrameSeconds);
			}
		}
		State.PauseTiming();
		Scene.World->GetDebugDrawList().Clear();
		Scene.World->EndFrame();
		(void)CollectGarbage();
		Scene.GameMode->Shots.RemoveAll([](const AKVProjectile* Shot) { return !IsValid(Shot); });
		State.ResumeTiming();
	}
	Scene.Report(State);
}
BENCHMARK(BM_GameplayFrame_PartProjectiles)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
