#include "Korvanthel/World/KVNavigation.h"

#include "Core/RandomStream.h"
#include "Game/Support/KVNavArena.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using KVNavArena::H;

constexpr double StandZ = 104.0; // an enemy's centre over a floor whose top is at 0
constexpr float Frame = 1.0f / 60.0f;
constexpr int32 EnemiesPerWorstFrame = 8;

// The worst replan: low pillars (they block the walking capsule but leave long lines between their corners
// clear) and pitched ramps within 10 H fill the graph to 50 nodes, and the target stands on a platform 2 H
// high that no segment reaches, so the search settles every node. Enemies stand around the clutter's edge.
struct FWorstArena : KVNavArena::FArena
{
	FWorstArena()
	{
		AddFloor(FVector(0.0), 40.0 * H, 40.0 * H);
		FRandomStream Stream(31337);
		for (int32 Index = 0; Index < 24; ++Index)
		{
			const FVector At(Stream.FRandRange(-6.0f * H, 6.0f * H), Stream.FRandRange(-6.0f * H, 6.0f * H), 25.0);
			if (At.Size2D() < 1.5 * H)
			{
				continue;
			}
			AddBlock(nullptr, At, FVector(30.0, 30.0, 50.0));
		}
		for (int32 Index = 0; Index < 4; ++Index)
		{
			const double Angle = Index * 1.5707963;
			AddBlock(nullptr, FVector(std::cos(Angle) * 8.0 * H, std::sin(Angle) * 8.0 * H, 0.0),
				FVector(4.0 * H, 1.5 * H, 30.0), FRotator(8.0, Angle * 57.29578, 0.0));
		}
		AddBlock(TEXT("Platform"), FVector(0.0, 0.0, H), FVector(2.0 * H, 2.0 * H, 2.0 * H));
		Mech->SetActorLocation(FVector(0.0, 0.0, 2.0 * H + 180.0));
		for (int32 Index = 0; Index < EnemiesPerWorstFrame; ++Index)
		{
			const double Angle = Index * 0.7853982;
			Enemies8.Add(
				AddEnemy(nullptr, FVector(std::cos(Angle) * 6.5 * H, std::sin(Angle) * 6.5 * H, StandZ), Index + 1));
		}
	}
	TArray<AKVEnemy*> Enemies8;
	const FVector Target = FVector(0.0, 0.0, 2.0 * H + StandZ);
};

void ReportQueries(benchmark::State& State, const KVCollisionWorld::FCountingCollision& Counter, int64 Calls)
{
	const double PerCall = Calls > 0 ? 1.0 / static_cast<double>(Calls) : 0.0;
	State.counters["TracesPerCall"] = Counter.LineTraces * PerCall;
	State.counters["SweepsPerCall"] = Counter.Sweeps * PerCall;
	State.counters["OverlapsPerCall"] = Counter.Overlaps * PerCall;
}

void BM_KVNavigation_WorstCaseReplan(benchmark::State& State)
{
	FWorstArena Arena;
	AKVEnemy* Enemy = Arena.Enemies8[0];
	Arena.Counter.ResetCounts();
	for (auto _ : State)
	{
		Enemy->ReplanSeconds = 0.0f;
		benchmark::DoNotOptimize(ComputeNavigationDirection(Enemy, Arena.Target, Frame));
	}
	ReportQueries(State, Arena.Counter, State.iterations());
}
BENCHMARK(BM_KVNavigation_WorstCaseReplan)->Unit(benchmark::kMillisecond);

// Eight enemies that became active together replan in the same frame.
void BM_KVNavigation_WorstFrameEightReplans(benchmark::State& State)
{
	FWorstArena Arena;
	Arena.Counter.ResetCounts();
	for (auto _ : State)
	{
		for (AKVEnemy* Enemy : Arena.Enemies8)
		{
			Enemy->ReplanSeconds = 0.0f;
			benchmark::DoNotOptimize(ComputeNavigationDirection(Enemy, Arena.Target, Frame));
		}
	}
	ReportQueries(State, Arena.Counter, State.iterations() * EnemiesPerWorstFrame);
}
BENCHMARK(BM_KVNavigation_WorstFrameEightReplans)->Unit(benchmark::kMillisecond);

// A typical replan: one cover wall and a few crates between the enemy and the mech, on an open sector floor.
void BM_KVNavigation_TypicalReplan(benchmark::State& State)
{
	KVNavArena::FArena Arena;
	Arena.AddFloor(FVector(0.0), 20.0 * H, 20.0 * H);
	Arena.AddBlock(TEXT("Cover"), FVector(0.0, 0.0, 0.6 * H), FVector(0.4 * H, 2.0 * H, 1.2 * H));
	Arena.AddBlock(TEXT("CrateA"), FVector(2.0 * H, 2.5 * H, 50.0), FVector(100.0));
	Arena.AddBlock(TEXT("CrateB"), FVector(-2.5 * H, -2.0 * H, 50.0), FVector(100.0));
	Arena.AddBlock(TEXT("Pillar"), FVector(1.0 * H, -3.0 * H, 200.0), FVector(80.0, 80.0, 400.0));
	Arena.Mech->SetActorLocation(FVector(2.7 * H, 0.0, 180.0));
	AKVEnemy* Enemy = Arena.AddEnemy(nullptr, FVector(-2.7 * H, 0.0, StandZ));
	const FVector Target(2.7 * H, 0.0, StandZ);
	Arena.Counter.ResetCounts();
	for (auto _ : State)
	{
		Enemy->ReplanSeconds = 0.0f;
		benchmark::DoNotOptimize(ComputeNavigationDirection(Enemy, Target, Frame));
	}
	ReportQueries(State, Arena.Counter, State.iterations());
}
BENCHMARK(BM_KVNavigation_TypicalReplan)->Unit(benchmark::kMicrosecond);

// The per-call direct route: one sweep and up to 39 floor samples (a segment of 40 x 0.6 H).
void BM_KVNavigation_DirectRoute(benchmark::State& State)
{
	KVNavArena::FArena Arena;
	Arena.AddFloor(FVector(0.0), 60.0 * H, 20.0 * H);
	const double Length = static_cast<double>(State.range(0));
	AKVEnemy* Enemy = Arena.AddEnemy(nullptr, FVector(-0.5 * Length, 0.0, StandZ));
	const FVector Target(0.5 * Length, 0.0, StandZ);
	Arena.Counter.ResetCounts();
	for (auto _ : State)
	{
		benchmark::DoNotOptimize(ComputeNavigationDirection(Enemy, Target, Frame));
	}
	ReportQueries(State, Arena.Counter, State.iterations());
}
BENCHMARK(BM_KVNavigation_DirectRoute)->Arg(2000)->Arg(8400)->Unit(benchmark::kMicrosecond);

// The search's bound: every one of the 1,225 node pairs of a full graph tested over a clear segment as long as
// two candidates 10 H apart on either side of the start can be (20 H: one sweep and 33 samples each), as
// direct routes of the same lengths in random directions.
void BM_KVNavigation_SearchBoundOf1225LongSegments(benchmark::State& State)
{
	KVNavArena::FArena Arena;
	Arena.AddFloor(FVector(0.0), 40.0 * H, 40.0 * H);
	constexpr int32 Pairs = 1225;
	FRandomStream Stream(5);
	TArray<AKVEnemy*> Starts;
	TArray<FVector> Ends;
	for (int32 Index = 0; Index < 16; ++Index)
	{
		const double Angle = Stream.FRandRange(0.0f, 6.2831853f);
		const FVector Offset(std::cos(Angle) * 10.0 * H, std::sin(Angle) * 10.0 * H, 0.0);
		Starts.Add(Arena.AddEnemy(nullptr, FVector(0.0, 0.0, StandZ) - Offset, Index + 1));
		Ends.Add(FVector(0.0, 0.0, StandZ) + Offset);
	}
	Arena.Counter.ResetCounts();
	for (auto _ : State)
	{
		for (int32 Index = 0; Index < Pairs; ++Index)
		{
			const int32 Which = Index % Starts.Num();
			benchmark::DoNotOptimize(ComputeNavigationDirection(Starts[Which], Ends[Which], Frame));
		}
	}
	ReportQueries(State, Arena.Counter, State.iterations() * Pairs);
}
BENCHMARK(BM_KVNavigation_SearchBoundOf1225LongSegments)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
