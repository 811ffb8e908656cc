#include "Collision/CollisionScene.h"

#include "Core/RandomStream.h"
#include "Core/Rotator.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int32 PawnChannel = 2;
constexpr int32 VisibilityChannel = 3;
constexpr int32 LevelBoxes = 400;
constexpr int32 LevelPawns = 60;
constexpr int32 QueriesPerIteration = 100000;
constexpr double SweepLengthCm = 200.0;

// A level like an expedition's over 60 x 60 m: 100 floor slabs (top face at Z = 0), 250 yawed walls and blocks,
// 50 pitched ramps, plus 60 pawns standing on the floor. Spread scales the level's plan (and the slabs with it):
// 2 lays the same shapes over 120 x 120 m.
void BuildLevel(FCollisionScene& Scene, double Spread = 1.0)
{
	FRandomStream Stream(4242);
	constexpr int32 SlabsPerSide = 10;
	constexpr double SlabSizeCm = 600.0;
	for (int32 X = 0; X < SlabsPerSide; ++X)
	{
		for (int32 Y = 0; Y < SlabsPerSide; ++Y)
		{
			const FVector Center(Spread * (-3000.0 + SlabSizeCm * (X + 0.5)),
				Spread * (-3000.0 + SlabSizeCm * (Y + 0.5)), -20.0);
			Scene.AddBox(FCollisionOwner(), Center, FQuat(FRotator(0.0, 0.0, 0.0)),
				FVector(300.0 * Spread, 300.0 * Spread, 20.0));
		}
	}
	for (int32 Index = SlabsPerSide * SlabsPerSide; Index < LevelBoxes; ++Index)
	{
		const bool bRamp = Index % 6 == 0;
		const double Pitch = bRamp ? (Index % 12 == 0 ? 5.36 : -10.62) : 0.0;
		const FRotator Rotation(Pitch, Stream.FRandRange(-180.0f, 180.0f), 0.0);
		const FVector Half = bRamp ? FVector(300.0, 150.0, 15.0)
								   : FVector(Stream.FRandRange(20.0f, 250.0f), Stream.FRandRange(20.0f, 60.0f),
									   Stream.FRandRange(50.0f, 200.0f));
		// Both draws stay inside the one call, as they always were: the order of a call's arguments is the
		// compiler's, and moving them into statements would change it and so the level.
		const FVector Center(Spread * Stream.FRandRange(-3000.0f, 3000.0f),
			Spread * Stream.FRandRange(-3000.0f, 3000.0f), bRamp ? 30.0 : Half.Z);
		Scene.AddBox(FCollisionOwner(), Center, Rotation.Quaternion(), Half);
	}
	for (int32 Index = 0; Index < LevelPawns; ++Index)
	{
		FCollisionOwner Pawn;
		Pawn.bIsPawn = true;
		Scene.AddCapsule(Pawn,
			FVector(Spread * Stream.FRandRange(-3000.0f, 3000.0f), Spread * Stream.FRandRange(-3000.0f, 3000.0f),
				151.0),
			60.0, 150.0);
	}
}

struct FQuery
{
	FVector Start;
	FVector End;
};

std::vector<FQuery> MakeQueries(double Length, double Spread = 1.0)
{
	FRandomStream Stream(99);
	std::vector<FQuery> Queries;
	Queries.reserve(QueriesPerIteration);
	for (int32 Index = 0; Index < QueriesPerIteration; ++Index)
	{
		// Capsule centres just above the floor (half height 140), moving mostly horizontally as steering does.
		const FVector Start(Spread * Stream.FRandRange(-3000.0f, 3000.0f),
			Spread * Stream.FRandRange(-3000.0f, 3000.0f), 142.0);
		const FRotator Direction(Stream.FRandRange(-5.0f, 5.0f), Stream.FRandRange(-180.0f, 180.0f), 0.0);
		Queries.push_back({Start, Start + Direction.Vector() * Length});
	}
	return Queries;
}

void RunCapsuleSweeps(benchmark::State& State, double Spread)
{
	FCollisionScene Scene;
	BuildLevel(Scene, Spread);
	const std::vector<FQuery> Queries = MakeQueries(SweepLengthCm, Spread);
	FCollisionQueryFilter Filter;
	int32 Hits = 0;
	int32 StartPenetrations = 0;
	for (auto _ : State)
	{
		Hits = 0;
		StartPenetrations = 0;
		for (const FQuery& Query : Queries)
		{
			FCollisionHit Hit;
			Hits += Scene.SweepCapsuleSingle(Query.Start, Query.End, 55.0, 140.0, PawnChannel, Filter, Hit) ? 1 : 0;
			StartPenetrations += Hit.bStartPenetrating ? 1 : 0;
		}
		benchmark::DoNotOptimize(Hits);
	}
	State.SetItemsProcessed(State.iterations() * QueriesPerIteration);
	State.counters["Hits"] = Hits;
	State.counters["StartPenetrations"] = StartPenetrations;
}

void BM_FCollisionScene_CapsuleSweeps(benchmark::State& State)
{
	RunCapsuleSweeps(State, 1.0);
}
BENCHMARK(BM_FCollisionScene_CapsuleSweeps)->Unit(benchmark::kMillisecond);

// The same shapes over four times the area, so a sweep meets fewer of them (and starts inside one less often):
// closer to the open stretches of a level than the dense reference above.
void BM_FCollisionScene_CapsuleSweepsSparseLevel(benchmark::State& State)
{
	RunCapsuleSweeps(State, 2.0);
}
BENCHMARK(BM_FCollisionScene_CapsuleSweepsSparseLevel)->Unit(benchmark::kMillisecond);

void BM_FCollisionScene_LineTraces(benchmark::State& State)
{
	FCollisionScene Scene;
	BuildLevel(Scene);
	const std::vector<FQuery> Queries = MakeQueries(static_cast<double>(State.range(0)));
	FCollisionQueryFilter Filter;
	Filter.bIgnorePawns = true;
	for (auto _ : State)
	{
		int32 Hits = 0;
		for (const FQuery& Query : Queries)
		{
			FCollisionHit Hit;
			Hits += Scene.LineTraceSingle(Query.Start, Query.End, VisibilityChannel, Filter, Hit) ? 1 : 0;
		}
		benchmark::DoNotOptimize(Hits);
	}
	State.SetItemsProcessed(State.iterations() * QueriesPerIteration);
}
BENCHMARK(BM_FCollisionScene_LineTraces)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_FCollisionScene_CapsuleOverlaps(benchmark::State& State)
{
	FCollisionScene Scene;
	BuildLevel(Scene);
	const std::vector<FQuery> Queries = MakeQueries(0.0);
	FCollisionQueryFilter Filter;
	for (auto _ : State)
	{
		int32 Hits = 0;
		for (const FQuery& Query : Queries)
		{
			Hits += Scene.OverlapBlockingCapsule(Query.Start, 50.0, 130.0, PawnChannel, Filter) ? 1 : 0;
		}
		benchmark::DoNotOptimize(Hits);
	}
	State.SetItemsProcessed(State.iterations() * QueriesPerIteration);
}
BENCHMARK(BM_FCollisionScene_CapsuleOverlaps)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
