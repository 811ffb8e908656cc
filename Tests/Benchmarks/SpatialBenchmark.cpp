/*
 * Measures the game's visibility and reach queries against a plain line trace in the same kind of
 * level. Each benchmark builds a level from a fixed seed and prepares its questions before the
 * timed loop, so that the loop holds only the queries and the counting of their answers. Most run
 * 1,000 questions per iteration at lengths of 200 and 2,000 cm; the HUD case asks 30. Results are
 * summed and handed to DoNotOptimize so that the calls are not removed.
 */
#include "Korvanthel/World/KVSpatial.h"

#include "Core/RandomStream.h"
#include "Core/Rotator.h"
#include "Engine/World.h"
#include "Game/Support/KVCollisionWorld.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int32 LevelBoxes = 400;
constexpr int32 LevelPawns = 60;
constexpr int32 QueriesPerIteration = 1000;
constexpr int32 HudLabelsPerFrame = 30;
constexpr float HeightUnitCm = KVCollisionWorld::HeightUnitCm;

// The collision benchmark's level, made of world actors: 100 floor slabs (top at Z = 0), 250 yawed walls and
// blocks, 50 pitched ramps, and 60 characters whose capsules block visibility, standing on the floor.
struct FSpatialLevel
{
	KVCollisionWorld::FWorld World;
	// Plain pointers to actors that belong to the world above; MakeQuestions picks sources and
	// targets from them.
	std::vector<AActor*> Pawns;

	FSpatialLevel()
	{
		// The collision scene is attached before the first actor is spawned, as the blocks and
		// characters are to end up in it.
		World.World->SetWorldCollision(&World.Collision);
		FRandomStream Stream(4242);
		constexpr int32 SlabsPerSide = 10;
		constexpr double SlabSizeCm = 600.0;
		for (int32 X = 0; X < SlabsPerSide; ++X)
		{
			for (int32 Y = 0; Y < SlabsPerSide; ++Y)
			{
				const FVector Center(-3000.0 + SlabSizeCm * (X + 0.5), -3000.0 + SlabSizeCm * (Y + 0.5), -20.0);
				World.SpawnBlock(nullptr, Center, FVector(600.0, 600.0, 40.0));
			}
		}
		for (int32 Index = SlabsPerSide * SlabsPerSide; Index < LevelBoxes; ++Index)
		{
			// Indices 102, 108 and so on to 396 become ramps, 50 in all. Those divisible by 12
			// tilt by 5.36 degrees and the others by -10.62, 25 of each.
			const bool bRamp = Index % 6 == 0;
			const double Pitch = bRamp ? (Index % 12 == 0 ? 5.36 : -10.62) : 0.0;
			const FRotator Rotation(Pitch, Stream.FRandRange(-180.0f, 180.0f), 0.0);
			// These are half extents and are doubled for SpawnBlock. A wall draws three sizes here
			// and a ramp none, so changing which indices are ramps shifts the random values of all
			// later objects.
			const FVector Half = bRamp ? FVector(300.0, 150.0, 15.0)
									   : FVector(Stream.FRandRange(20.0f, 250.0f), Stream.FRandRange(20.0f, 60.0f),
										   Stream.FRandRange(50.0f, 200.0f));
			const double CenterX = Stream.FRandRange(-3000.0f, 3000.0f);
			const double CenterY = Stream.FRandRange(-3000.0f, 3000.0f);
			// Raising a wall by its half height rests it on the floor: a half height of 80 spans Z
			// 0 to 160. Ramps sit at a fixed centre of 30.
			World.SpawnBlock(nullptr, FVector(CenterX, CenterY, bRamp ? 30.0 : Half.Z), Half * 2.0, Rotation);
		}
		for (int32 Index = 0; Index < LevelPawns; ++Index)
		{
			const double X = Stream.FRandRange(-3000.0f, 3000.0f);
			const double Y = Stream.FRandRange(-3000.0f, 3000.0f);
			// With a half height of 150, a centre at 151 leaves the capsule 1 cm above the floor.
			Pawns.push_back(World.SpawnCharacter(nullptr, FVector(X, Y, 151.0), 60.0f, 150.0f));
		}
	}
};

// One question: a source pawn, a target pawn and a point Length away from the target, near its height.
struct FQuestion
{
	const AActor* Source = nullptr;
	const AActor* Target = nullptr;
	FVector Point;
	// Stored in advance so that the timed loops need not ask the actor for it.
	FVector TargetLocation;
};

// Needs a level with pawns, as it takes indices modulo their number. The fixed seed gives the same
// questions to each benchmark that uses the same length.
std::vector<FQuestion> MakeQuestions(const FSpatialLevel& Level, double Length)
{
	FRandomStream Stream(99);
	std::vector<FQuestion> Questions;
	for (int32 Index = 0; Index < QueriesPerIteration; ++Index)
	{
		FQuestion Question;
		Question.Source = Level.Pawns[static_cast<size_t>(Index) % Level.Pawns.size()];
		// Source and target always differ: the indices are 6 * Index + 3 apart, an odd number,
		// which cannot be a multiple of 60. Index 10 pairs pawn 10 with pawn 73 % 60 = 13.
		Question.Target = Level.Pawns[static_cast<size_t>(Index * 7 + 3) % Level.Pawns.size()];
		Question.TargetLocation = Question.Target->GetActorLocation();
		// At most 5 degrees of pitch keeps the point near the target's height: about 17 cm off at
		// length 200 and 174 cm at length 2,000.
		const FRotator Direction(Stream.FRandRange(-5.0f, 5.0f), Stream.FRandRange(-180.0f, 180.0f), 0.0);
		Question.Point = Question.TargetLocation + Direction.Vector() * Length;
		Questions.push_back(Question);
	}
	return Questions;
}

// The baseline for the query benchmarks below: one trace per question, with pawns ignored by a
// flag.
void BM_KVSpatial_BareLineTrace(benchmark::State& State)
{
	FSpatialLevel Level;
	const std::vector<FQuestion> Questions = MakeQuestions(Level, static_cast<double>(State.range(0)));
	FCollisionQueryParams Params;
	Params.bIgnorePawns = true;
	for (auto _ : State)
	{
		int32 Clear = 0;
		for (const FQuestion& Question : Questions)
		{
			FHitResult Hit;
			// A hit means the line is blocked, so it counts 0 and a free line counts 1.
			Clear += Level.World.World->LineTraceSingleByChannel(Hit, Question.Point, Question.TargetLocation,
						 ECC_Visibility, Params)
				? 0
				: 1;
		}
		benchmark::DoNotOptimize(Clear);
	}
	State.SetItemsProcessed(State.iterations() * QueriesPerIteration);
}
BENCHMARK(BM_KVSpatial_BareLineTrace)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Shared body for the two filter benchmarks, so that they differ in nothing but the filter passed
// in.
void RunHasClearLine(benchmark::State& State, KVSpatial::EPawnFilter Filter)
{
	FSpatialLevel Level;
	const std::vector<FQuestion> Questions = MakeQuestions(Level, static_cast<double>(State.range(0)));
	// Lives outside the loop so the last count can be reported, and is reset at each iteration.
	// The counter lets the answers of both filters be compared as well as their times.
	int32 Clear = 0;
	for (auto _ : State)
	{
		Clear = 0;
		for (const FQuestion& Question : Questions)
		{
			Clear += KVSpatial::HasClearLineFiltered(Filter, Question.Source, Question.Point, Question.TargetLocation,
						 Question.Target, true)
				? 1
				: 0;
		}
		benchmark::DoNotOptimize(Clear);
	}
	State.SetItemsProcessed(State.iterations() * QueriesPerIteration);
	State.counters["Clear"] = Clear;
}

void BM_KVSpatial_HasClearLine(benchmark::State& State)
{
	RunHasClearLine(State, KVSpatial::EPawnFilter::Flag);
}
BENCHMARK(BM_KVSpatial_HasClearLine)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The walk of every pawn into the ignore list on each call, for comparison.
void BM_KVSpatial_HasClearLineExplicitPawnList(benchmark::State& State)
{
	RunHasClearLine(State, KVSpatial::EPawnFilter::ExplicitList);
}
BENCHMARK(BM_KVSpatial_HasClearLineExplicitPawnList)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_KVSpatial_IsWithinRangeAndVisible(benchmark::State& State)
{
	FSpatialLevel Level;
	const double Length = static_cast<double>(State.range(0));
	const std::vector<FQuestion> Questions = MakeQuestions(Level, Length);
	// The point lies Length from the target, so a range of 1.5 times that, 300 for 200, leaves the
	// target well inside it.
	const float Range = static_cast<float>(Length * 1.5);
	for (auto _ : State)
	{
		int32 Visible = 0;
		for (const FQuestion& Question : Questions)
		{
			Visible += IsWithinRangeAndVisible(Question.Source, Question.Point, Question.Target, Range) ? 1 : 0;
		}
		benchmark::DoNotOptimize(Visible);
	}
	State.SetItemsProcessed(State.iterations() * QueriesPerIteration);
}
BENCHMARK(BM_KVSpatial_IsWithinRangeAndVisible)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The line runs from the source's location to the point: the target pawn asks about the point near it.
void BM_KVSpatial_IsReachableSameFloor(benchmark::State& State)
{
	FSpatialLevel Level;
	const double Length = static_cast<double>(State.range(0));
	const std::vector<FQuestion> Questions = MakeQuestions(Level, Length);
	// The same 1.5 margin expressed in height units: multiplied by HeightUnitCm it gives 1.5 *
	// Length again.
	const float Factor = static_cast<float>(Length * 1.5 / HeightUnitCm);
	for (auto _ : State)
	{
		int32 Reachable = 0;
		for (const FQuestion& Question : Questions)
		{
			Reachable += IsReachableSameFloor(Question.Target, Question.Point, HeightUnitCm, Factor, nullptr) ? 1 : 0;
		}
		benchmark::DoNotOptimize(Reachable);
	}
	State.SetItemsProcessed(State.iterations() * QueriesPerIteration);
}
BENCHMARK(BM_KVSpatial_IsReachableSameFloor)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A HUD frame: 30 prop labels, each asking whether the mech reaches it (radius H, scale 1.4).
void BM_KVSpatial_HudFrameOf30Labels(benchmark::State& State)
{
	FSpatialLevel Level;
	// The first pawn stands in for the mech, and label points are drawn around its location.
	const AActor* Mech = Level.Pawns.front();
	const FVector MechLocation = Mech->GetActorLocation();
	FRandomStream Stream(7);
	std::vector<FVector> Labels;
	for (int32 Index = 0; Index < HudLabelsPerFrame; ++Index)
	{
		// Points lie up to 800 cm away along each horizontal axis and up to 100 cm above or below.
		// They are fixed before timing, so each iteration asks the same 30 questions.
		Labels.push_back(MechLocation
			+ FVector(Stream.FRandRange(-800.0f, 800.0f), Stream.FRandRange(-800.0f, 800.0f),
				Stream.FRandRange(-100.0f, 100.0f)));
	}
	for (auto _ : State)
	{
		int32 Shown = 0;
		for (const FVector& Label : Labels)
		{
			Shown += IsReachableSameFloor(Mech, Label, HeightUnitCm, 1.4f, nullptr) ? 1 : 0;
		}
		benchmark::DoNotOptimize(Shown);
	}
	// The reported time is for a whole HUD frame, while the item rate is per label.
	State.SetItemsProcessed(State.iterations() * HudLabelsPerFrame);
}
BENCHMARK(BM_KVSpatial_HudFrameOf30Labels)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
