// Route generation speed: the layout checks regenerate thousands of routes inside one frame.

#include "Core/RandomStream.h"

#include "Korvanthel/World/KVObjectivePlan.h"
#include "Korvanthel/World/KVRoute.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr float Scales[] = {262.5f, 350.0f, 525.0f};
constexpr int32 SeedCount = 1000;

// One route per iteration, cycling through the seeds 1..1000 of the layout sweep at the scale chosen by the
// argument (0, 1, 2); the budget 20 of a deployment, or 0 for the straight layout alone.
void BM_KVRoute_GenerateRoute(benchmark::State& State)
{
	const float H = Scales[State.range(0)];
	const int32 Budget = static_cast<int32>(State.range(1));
	int32 Seed = 0;
	int64 Sectors = 0;
	for (auto _ : State)
	{
		bool bFallback = false;
		TArray<FKVChunk> Chunks = GenerateRoute(Seed % SeedCount + 1, H, bFallback, Budget);
		Sectors += Chunks.Num();
		benchmark::DoNotOptimize(Chunks.GetData());
		benchmark::DoNotOptimize(bFallback);
		++Seed;
	}
	State.SetItemsProcessed(State.iterations());
	State.counters["SectorsPerRoute"] = static_cast<double>(Sectors) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_KVRoute_GenerateRoute)->Args({0, 20})->Args({1, 20})->Args({2, 20})->Args({1, 0});

// Generation plus fingerprint, the unit of work of the determinism checks.
void BM_KVRoute_GenerateAndFingerprint(benchmark::State& State)
{
	int32 Seed = 0;
	for (auto _ : State)
	{
		bool bFallback = false;
		const FString Fingerprint = RouteFingerprint(GenerateRoute(Seed % SeedCount + 1, 350.0f, bFallback, 20));
		benchmark::DoNotOptimize(Fingerprint.Len());
		++Seed;
	}
	State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_KVRoute_GenerateAndFingerprint);

void BM_KVObjectivePlan_PickObjectiveFamilies(benchmark::State& State)
{
	int32 Seed = 0;
	for (auto _ : State)
	{
		FRandomStream Stream(Seed % SeedCount + 1);
		TArray<int32> Families = PickObjectiveFamilies(Seed % 6, Stream);
		benchmark::DoNotOptimize(Families.GetData());
		++Seed;
	}
	State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_KVObjectivePlan_PickObjectiveFamilies);

// Baseline: the 14 stream draws a single-attempt route makes, without geometry or allocation.
void BM_KVRoute_BaselineStreamDraws(benchmark::State& State)
{
	constexpr int32 DrawsPerRoute = 14;
	int32 Seed = 0;
	for (auto _ : State)
	{
		FRandomStream Stream(Seed % SeedCount + 1);
		int32 Sum = 0;
		for (int32 Draw = 0; Draw < DrawsPerRoute; ++Draw)
		{
			Sum += Stream.RandHelper(3);
		}
		benchmark::DoNotOptimize(Sum);
		++Seed;
	}
	State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_KVRoute_BaselineStreamDraws);
} // namespace

BENCHMARK_MAIN();
