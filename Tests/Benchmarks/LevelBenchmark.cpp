/*
 * Times building an expedition level anew, rebuilding it from captured records, and running one
 * engine frame with the built level in place. FLevelBench starts the headless game and fills the
 * profile's run by hand, which has to happen before BuildExpedition is called. The restore case
 * also needs a finished new build whose actor states are copied back into the run. Each benchmark
 * function makes its own bench outside the timed loop, so no level carries over from one to
 * another.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/World/KVObjectivePlan.h"
#include "Korvanthel/World/KVRoute.h"

#include "KVPlayFieldBench.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int32 ContractSeed = 73129;

// Seed 73129 at H 350 with route variant 2 and technical samples, as a deployment fills the run.
struct FLevelBench : FKVPlayFieldBench
{
	FLevelBench()
	{
		FKVRun& Run = Instance->Profile->Run;
		Run = FKVRun();
		Run.Active = true;
		Run.Seed = ContractSeed;
		Run.LootSeed = ContractSeed ^ 0x169357;
		Run.RouteVariant = 2;
		Run.GeneratorRevision = 2;
		Run.TechnicalSamples = true;
		Run.Loadout = Instance->Profile->Loadout;
		// Must follow the loadout copy, which would otherwise overwrite it.
		Run.Loadout.ReferenceHeight = 200.0f;
		bool bFallback = false;
		Run.Chunks = GenerateRoute(GetRouteSeed(ContractSeed, 2), 350.0f, bFallback, KVRoute::MaxAttemptBudget);
		for (const int32 Family : PlanContract(ContractSeed, -1).Families)
		{
			FKVObjective Objective;
			Objective.Family = Family;
			Run.Objectives.Add(Objective);
		}
		Run.Loot = {0, 0, 0, 0, 0, 0};
		// Places the player relative to the first chunk, so the route has to be generated first.
		// At H 350 the offset is 1750 back along X and 185 up.
		Run.Player.Location = Run.Chunks[0].Center + FVector(-5.0 * 350.0, 0.0, 0.5 * 350.0 + 10.0);
	}

	// The run's records as a save would write them.
	void CaptureRecords()
	{
		// Copies the live actors' states, so it is called after a build. The lists are reset
		// first, so a second capture replaces the records and does not append to them.
		FKVRun& Run = Instance->Profile->Run;
		Run.Enemies.Reset();
		Run.Props.Reset();
		for (const AKVEnemy* Enemy : GameMode->Enemies)
		{
			Run.Enemies.Add(Enemy->State);
		}
		for (const AKVProp* Prop : GameMode->Props)
		{
			Run.Props.Add(Prop->State);
		}
	}
};

void BM_KVLevel_BuildNew(benchmark::State& State)
{
	FLevelBench Bench;
	FKVRun& Run = Bench.Instance->Profile->Run;
	const int32 FirstId = Run.NextId;
	for (auto _ : State)
	{
		// Puts the counters back before every build, so each pass starts from the same ids and
		// spawn count as the first.
		Run.NextId = FirstId;
		Run.Spawned = 0;
		Bench.GameMode->BuildExpedition(false);
	}
	State.counters["Blocks"] = static_cast<double>(Bench.GameMode->Scenery.Num());
	State.counters["Enemies"] = static_cast<double>(Bench.GameMode->Enemies.Num());
}
BENCHMARK(BM_KVLevel_BuildNew)->Unit(benchmark::kMillisecond);

void BM_KVLevel_BuildRestore(benchmark::State& State)
{
	FLevelBench Bench;
	// One untimed new build supplies the enemies and props whose records the timed restores start
	// from.
	Bench.GameMode->BuildExpedition(false);
	Bench.CaptureRecords();
	for (auto _ : State)
	{
		Bench.GameMode->BuildExpedition(true);
	}
}
BENCHMARK(BM_KVLevel_BuildRestore)->Unit(benchmark::kMillisecond);

// One headless 1/60-s frame of the whole world with the level's enemies standing in it.
void BM_KVLevel_WorldFrame(benchmark::State& State)
{
	FLevelBench Bench;
	Bench.GameMode->BuildExpedition(false);
	// The first frame after the build runs untimed, so its one-off work does not count.
	Bench.Engine->Tick();
	for (auto _ : State)
	{
		Bench.Engine->Tick();
	}
	State.counters["Enemies"] = static_cast<double>(Bench.GameMode->Enemies.Num());
}
BENCHMARK(BM_KVLevel_WorldFrame)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
