// The game mode: BuildBase from an empty world and after an expedition-sized level (300 blocks and 40 enemies,
// whose clearing is part of the build), one headless frame of the base, the world capture of a run save (60
// enemies, 60 props, 20 shots; the store left out) and 60 participation queries.

#include "Core/Logging.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include "KVHeadlessGame.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
constexpr int32 LevelBlocks = 300;
constexpr int32 LevelEnemies = 40;
constexpr double BlockSpacingCm = 400.0;
constexpr int32 RunEnemies = 60;
constexpr int32 RunProps = 60;
constexpr int32 RunShots = 20;

// A headless game on a fresh profile root, in the base after its first frame.
class FBenchGame
{
public:
	FBenchGame()
	{
		const char* Tmp = std::getenv("TMPDIR");
		std::string Template = std::string(Tmp != nullptr && *Tmp != '\0' ? Tmp : "/tmp") + "/kv-gm-bench-XXXXXX";
		if (mkdtemp(Template.data()) != nullptr)
		{
			Root = Template;
		}
		FLog::SetStdoutEnabled(false);
		std::string Why;
		GameMode = Game.Start(Root, 0.0f, Why) ? Game.GetMode() : nullptr;
	}
	~FBenchGame()
	{
		Game.Stop();
		std::error_code Ignored;
		std::filesystem::remove_all(Root, Ignored);
	}

	// An expedition-sized level in the four lists.
	void FillLevel()
	{
		for (int32 Index = 0; Index < LevelBlocks; ++Index)
		{
			GameMode->SpawnBlock(FVector(BlockSpacingCm * (Index % 20), BlockSpacingCm * (Index / 20), 0.0),
				FVector(300.0, 300.0, 100.0), FLinearColor(0.2f, 0.3f, 0.3f, 1.0f), FRotator::ZeroRotator, true);
		}
		for (int32 Index = 0; Index < LevelEnemies; ++Index)
		{
			GameMode->Enemies.Add(GameMode->GetWorld()->SpawnActor<AKVEnemy>(
				FVector(BlockSpacingCm * Index, -2000.0, 200.0), FRotator::ZeroRotator));
		}
	}

	// A deployed run with RunEnemies enemies around the mech (a ring within 12 H, so some are near and some
	// far), RunProps loot props and RunShots shots in flight. False when the deployment is refused.
	bool DeployCrowdedRun()
	{
		GameMode->ContractSeed = 73129;
		if (!GameMode->StartExpedition(false, -1))
		{
			return false;
		}
		FKVRun& Run = GameMode->GI->Profile->Run;
		const FVector Center = GameMode->Robot->GetActorLocation();
		const double H = GameMode->GetHeightUnit();
		for (int32 Index = 0; Index < RunEnemies; ++Index)
		{
			FKVEnemyState Enemy;
			Enemy.Id = Run.NextId++;
			Enemy.Room = 1;
			const double Angle = 0.37 * Index;
			const double Radius = H * (1.0 + 0.2 * Index);
			Enemy.Location = Center + FVector(Radius * std::cos(Angle), Radius * std::sin(Angle), 0.0);
			GameMode->SpawnEnemy(Enemy);
		}
		for (int32 Index = 0; Index < RunProps; ++Index)
		{
			FKVPropState Prop;
			Prop.Id = Run.NextId++;
			Prop.Kind = 7;
			Prop.Resources = ZeroCost();
			Prop.Location = Center + FVector(50.0 * Index, 100.0, 0.0);
			GameMode->SpawnProp(Prop);
		}
		for (int32 Index = 0; Index < RunShots; ++Index)
		{
			FKVShotState Shot;
			Shot.Id = Run.NextId++;
			Shot.Location = Center + FVector(0.0, 30.0 * Index, 100.0);
			GameMode->SpawnProjectile(Shot);
		}
		return true;
	}

	std::string Root;
	FKVHeadlessGame Game;
	AKVGameMode* GameMode = nullptr; // null when the game did not start
};

// Arg 0: from an empty world; arg 1: after an expedition-sized level, whose clearing is measured too.
void BM_AKVGameMode_BuildBase(benchmark::State& State)
{
	FBenchGame Game;
	if (Game.GameMode == nullptr)
	{
		State.SkipWithError("the game did not start");
		return;
	}
	const bool bAfterLevel = State.range(0) != 0;
	for (auto _ : State)
	{
		State.PauseTiming();
		Game.GameMode->ClearWorld();
		Game.Game.Tick(1);
		if (bAfterLevel)
		{
			Game.FillLevel();
		}
		State.ResumeTiming();
		Game.GameMode->BuildBase();
		benchmark::DoNotOptimize(Game.GameMode->Scenery.Num());
	}
}
BENCHMARK(BM_AKVGameMode_BuildBase)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AKVGameMode_HeadlessBaseFrame(benchmark::State& State)
{
	FBenchGame Game;
	if (Game.GameMode == nullptr)
	{
		State.SkipWithError("the game did not start");
		return;
	}
	for (auto _ : State)
	{
		Game.Game.Tick(1);
	}
	State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_AKVGameMode_HeadlessBaseFrame)->Unit(benchmark::kMicrosecond);
void BM_AKVGameMode_CaptureWorldIntoRun(benchmark::State& State)
{
	FBenchGame Game;
	if (Game.GameMode == nullptr || !Game.DeployCrowdedRun())
	{
		State.SkipWithError("the run did not deploy");
		return;
	}
	for (auto _ : State)
	{
		Game.GameMode->CaptureWorldIntoRun();
		benchmark::DoNotOptimize(Game.GameMode->GI->Profile->Run.Enemies.Num());
	}
	State.counters["Enemies"] = RunEnemies;
	State.counters["Props"] = RunProps;
	State.counters["Shots"] = RunShots;
}
BENCHMARK(BM_AKVGameMode_CaptureWorldIntoRun)->Unit(benchmark::kMicrosecond);

void BM_AKVGameMode_IsEnemyActiveForEveryEnemy(benchmark::State& State)
{
	FBenchGame Game;
	if (Game.GameMode == nullptr || !Game.DeployCrowdedRun())
	{
		State.SkipWithError("the run did not deploy");
		return;
	}
	int32 Active = 0;
	for (auto _ : State)
	{
		Active = 0;
		for (const AKVEnemy* Enemy : Game.GameMode->Enemies)
		{
			Active += Game.GameMode->IsEnemyActive(Enemy) ? 1 : 0;
		}
		benchmark::DoNotOptimize(Active);
	}
	State.counters["Active"] = Active;
	State.SetItemsProcessed(State.iterations() * Game.GameMode->Enemies.Num());
}
BENCHMARK(BM_AKVGameMode_IsEnemyActiveForEveryEnemy)->Unit(benchmark::kMicrosecond);
// One tick of the mission rules on a started Control objective: 60 enemies (8 of them near enough to take part,
// 4 of those at the relay), 60 props and 300 extra blocks; the game mode's tick with the rules only.
void BM_AKVGameMode_RulesTick(benchmark::State& State)
{
	FBenchGame Game;
	if (Game.GameMode == nullptr || !Game.DeployCrowdedRun())
	{
		State.SkipWithError("the run did not deploy");
		return;
	}
	AKVGameMode& GameMode = *Game.GameMode;
	FKVRun& Run = GameMode.GI->Profile->Run;
	GameMode.CheckSelection = FKVCheckSelection();
	Run.Objectives[0].Family = 2;
	Run.Objectives[0].Started = true;
	Run.Objectives[0].Wave = 3;
	const double H = GameMode.GetHeightUnit();
	const FVector Relay = GameMode.Robot->GetActorLocation() + FVector(3.0 * H, 0.0, 0.0);
	FKVPropState RelayState;
	RelayState.Id = Run.NextId++;
	RelayState.Kind = 3;
	RelayState.Objective = 0;
	RelayState.Location = Relay;
	GameMode.SpawnProp(RelayState);
	for (int32 Index = 0; Index < 4; ++Index)
	{
		GameMode.Enemies[Index]->SetActorLocation(Relay + FVector(0.0, 0.2 * H * (Index + 1), 0.0));
	}
	for (int32 Index = 0; Index < LevelBlocks; ++Index)
	{
		GameMode.SpawnBlock(FVector(BlockSpacingCm * (Index % 20), -5000.0 - BlockSpacingCm * (Index / 20), 0.0),
			FVector(300.0, 300.0, 100.0), FLinearColor(0.2f, 0.3f, 0.3f, 1.0f), FRotator::ZeroRotator, true);
	}
	GameMode.AutosaveSeconds = -1.0e9f; // no save inside the measured ticks
	for (auto _ : State)
	{
		GameMode.RunMissionRules(1.0f / 60.0f);
		Run.Objectives[0].Capture = 0.0f;
	}
	int32 Active = 0;
	for (const AKVEnemy* Enemy : GameMode.Enemies)
	{
		Active += GameMode.IsEnemyActive(Enemy) ? 1 : 0;
	}
	State.counters["Active"] = Active;
}
BENCHMARK(BM_AKVGameMode_RulesTick)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
