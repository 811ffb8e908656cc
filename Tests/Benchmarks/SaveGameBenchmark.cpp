// Save-game throughput over a profile-shaped graph of about 300 KB: thousands of small structures with arrays
// (slots with mod lists, enemies, shots with hit records, props with resource lists). Compare against the memcpy
// baseline of the same bytes.

#include "Core/Guid.h"
#include "Core/Rotator.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "CoreUObject/GarbageCollection.h"
#include "CoreUObject/ObjectDuplication.h"
#include "CoreUObject/Reflection.h"
#include "CoreUObject/SaveGame.h"
#include "CoreUObject/SaveGameSystem.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// A small record with a nested array of GUIDs, so saving a slot also covers array handling inside
// a structure.
struct FBenchSlot
{
	int32 Part = 0;
	FGuid PieceId;
	TArray<FGuid> Mods;
};

struct FBenchHit
{
	int32 Id = 0;
	float Amount = 0.0f;
};

// Holds an array of structures within a structure that is itself an array element, the deepest
// nesting in the graph.
struct FBenchShot
{
	int32 Id = 0;
	bool Hostile = false;
	FVector Location;
	FVector Velocity;
	float Damage = 1.0f;
	float Remaining = 1.0f;
	TArray<FBenchHit> Hits;
};

struct FBenchEnemy
{
	int32 Id = 0;
	int32 Kind = 0;
	// MakeGraph leaves this at -1 for all enemies, along with the other fields it does not set.
	int32 Wave = -1;
	FVector Location;
	FRotator Rotation;
	float Health = 60.0f;
	float Cooldown = 1.0f;
	float Windup = 0.0f;
	FVector Aim;
	bool Dead = false;
};

// Mixes plain values with two integer arrays per element, so 180 props add 360 small arrays to the
// graph.
struct FBenchProp
{
	FRotator Rotation;
	int32 Id = 0;
	int32 Kind = 0;
	FVector Location;
	float Progress = 0.0f;
	bool Active = true;
	TArray<int32> Resources;
	TArray<int32> Mods;
};

// Root of the saved graph: the save, load and duplicate benchmarks work on this one object and
// reach everything else through its arrays.
class UBenchSave : public USaveGame
{
	DECLARE_CLASS(UBenchSave, USaveGame)

public:
	int32 Format = 1;
	FString BalanceVersion = TEXT("prototype-0.1");
	int64 Sequence = 0;
	TArray<FBenchSlot> Slots;
	TArray<FBenchEnemy> Enemies;
	TArray<FBenchShot> Shots;
	TArray<FBenchProp> Props;
	TArray<int32> Resources;
	double MaxObservedUtc = 0.0;
};

// These blocks describe the members to the reflection system. All members are listed; one added to
// a type needs an entry here as well to take part in reflection.
BEGIN_STRUCT(FBenchSlot, "BenchSlot")
FIELD(Part)
FIELD(PieceId)
FIELD(Mods)
END_STRUCT()

BEGIN_STRUCT(FBenchHit, "BenchHit")
FIELD(Id)
FIELD(Amount)
END_STRUCT()

BEGIN_STRUCT(FBenchShot, "BenchShot")
FIELD(Id)
FIELD(Hostile)
FIELD(Location)
FIELD(Velocity)
FIELD(Damage)
FIELD(Remaining)
FIELD(Hits)
END_STRUCT()

BEGIN_STRUCT(FBenchEnemy, "BenchEnemy")
FIELD(Id)
FIELD(Kind)
FIELD(Wave)
FIELD(Location)
FIELD(Rotation)
FIELD(Health)
FIELD(Cooldown)
FIELD(Windup)
FIELD(Aim)
FIELD(Dead)
END_STRUCT()

BEGIN_STRUCT(FBenchProp, "BenchProp")
FIELD(Rotation)
FIELD(Id)
FIELD(Kind)
FIELD(Location)
FIELD(Progress)
FIELD(Active)
FIELD(Resources)
FIELD(Mods)
END_STRUCT()

BEGIN_CLASS(UBenchSave, "/Script/KVBenchmarks")
FIELD(Format)
FIELD(BalanceVersion)
FIELD(Sequence)
FIELD(Slots)
FIELD(Enemies)
FIELD(Shots)
FIELD(Props)
FIELD(Resources)
FIELD(MaxObservedUtc)
END_CLASS()

namespace
{
constexpr int32 NumSlots = 25;
constexpr int32 NumEnemies = 260;
constexpr int32 NumShots = 240;
constexpr int32 NumProps = 180;
// Load and duplicate leave one unreferenced object per iteration; collecting every 64 bounds
// memory without pausing the timer each time.
constexpr int32 CollectEveryIterations = 64;

// Builds the graph with fixed values, so its content is the same in each run. Types are registered
// first, before the first object of the class is created.
UBenchSave* MakeGraph()
{
	RegisterStructs<FBenchSlot, FBenchHit, FBenchShot, FBenchEnemy, FBenchProp>();
	RegisterClasses<UBenchSave>();
	UBenchSave* const Save = NewObject<UBenchSave>();
	// Rooting keeps the graph alive through the collections that the load and duplicate benchmarks
	// run.
	Save->AddToRoot();
	for (int32 Index = 0; Index < NumSlots; ++Index)
	{
		FBenchSlot& Slot = Save->Slots.AddDefaulted_GetRef();
		Slot.Part = Index;
		Slot.PieceId = FGuid(1, 2, 3, static_cast<uint32>(Index));
		for (int32 Mod = 0; Mod < 5; ++Mod)
		{
			Slot.Mods.Add(FGuid(9, 9, static_cast<uint32>(Index), static_cast<uint32>(Mod)));
		}
	}
	for (int32 Index = 0; Index < NumEnemies; ++Index)
	{
		FBenchEnemy& Enemy = Save->Enemies.AddDefaulted_GetRef();
		Enemy.Id = Index + 1;
		Enemy.Kind = Index % 6;
		Enemy.Location = FVector(Index * 10.0, Index * -3.5, 120.0);
		Enemy.Rotation = FRotator(0.0, Index * 1.5, 0.0);
		Enemy.Aim = FVector(1.0, 2.0, 3.0);
	}
	for (int32 Index = 0; Index < NumShots; ++Index)
	{
		FBenchShot& Shot = Save->Shots.AddDefaulted_GetRef();
		// Enemies use ids 1 to 260, shots 261 to 500 and props 2000 to 2179, so no id occurs twice
		// among them.
		Shot.Id = NumEnemies + Index + 1;
		Shot.Location = FVector(Index, Index, Index);
		Shot.Velocity = FVector(3000.0, 0.0, 0.0);
		// Shots get 0, 1 or 2 hits in turn, so empty arrays are covered too; 80 shots of each kind
		// make 240 hits in total.
		for (int32 Hit = 0; Hit < Index % 3; ++Hit)
		{
			Shot.Hits.Add(FBenchHit{Hit + 1, 12.5f});
		}
	}
	for (int32 Index = 0; Index < NumProps; ++Index)
	{
		FBenchProp& Prop = Save->Props.AddDefaulted_GetRef();
		Prop.Id = Index + 2000;
		Prop.Kind = Index % 9;
		Prop.Location = FVector(Index * 2.0, 0.0, 0.0);
		Prop.Resources = {1, 2, 3, 4, 5, 6};
		Prop.Mods = {Index % 12};
	}
	Save->Resources = {100, 200, 300, 400, 500, 600};
	return Save;
}

// Built on the first call and then shared by all benchmarks in this program, whichever runs first.
// They must only read it, or later results would depend on the order. The first call also
// registers the types that loading needs.
UBenchSave* GetGraph()
{
	static UBenchSave* const Graph = MakeGraph();
	return Graph;
}

void BM_SaveGame_SaveToMemory(benchmark::State& State)
{
	UBenchSave* const Save = GetGraph();
	// Declared outside the loop so that its storage can be reused between iterations.
	TArray<uint8> Bytes;
	for (auto _ : State)
	{
		const bool bSaved = FSaveGameSystem::SaveGameToMemory(Save, Bytes);
		benchmark::DoNotOptimize(bSaved);
		benchmark::DoNotOptimize(Bytes.GetData());
	}
	// The graph does not change during the loop, so the size of the last blob stands for every
	// iteration.
	State.SetBytesProcessed(State.iterations() * Bytes.Num());
	State.counters["BlobBytes"] = static_cast<double>(Bytes.Num());
}
BENCHMARK(BM_SaveGame_SaveToMemory)->Unit(benchmark::kMicrosecond);

void BM_SaveGame_LoadFromMemory(benchmark::State& State)
{
	TArray<uint8> Bytes;
	// One save before the timed loop supplies the input, so only loading is measured.
	if (!FSaveGameSystem::SaveGameToMemory(GetGraph(), Bytes))
	{
		State.SkipWithError("save failed");
		return;
	}
	int64 Iteration = 0;
	for (auto _ : State)
	{
		USaveGame* const Loaded = FSaveGameSystem::LoadGameFromMemory(Bytes);
		benchmark::DoNotOptimize(Loaded);
		// Iteration 64 is the first to collect, with the timer paused so that the collector's cost
		// is not counted as loading.
		if (++Iteration % CollectEveryIterations == 0)
		{
			State.PauseTiming();
			static_cast<void>(CollectGarbage());
			State.ResumeTiming();
		}
	}
	State.SetBytesProcessed(State.iterations() * Bytes.Num());
	// Reclaims the objects left since the last collection, at most 63, before another benchmark
	// starts.
	static_cast<void>(CollectGarbage());
}
BENCHMARK(BM_SaveGame_LoadFromMemory)->Unit(benchmark::kMicrosecond);

void BM_SaveGame_Duplicate(benchmark::State& State)
{
	UBenchSave* const Save = GetGraph();
	int64 Iteration = 0;
	for (auto _ : State)
	{
		UBenchSave* const Copy = DuplicateObject(Save, nullptr);
		benchmark::DoNotOptimize(Copy);
		if (++Iteration % CollectEveryIterations == 0)
		{
			State.PauseTiming();
			static_cast<void>(CollectGarbage());
			State.ResumeTiming();
		}
	}
	// Counts copies and not bytes, because duplication yields an object and no blob whose size
	// could be used.
	State.SetItemsProcessed(State.iterations());
	static_cast<void>(CollectGarbage());
}
BENCHMARK(BM_SaveGame_Duplicate)->Unit(benchmark::kMicrosecond);

// The floor: copying the same number of bytes.
void BM_SaveGame_MemcpyBaseline(benchmark::State& State)
{
	TArray<uint8> Bytes;
	if (!FSaveGameSystem::SaveGameToMemory(GetGraph(), Bytes))
	{
		State.SkipWithError("save failed");
		return;
	}
	// Sized to the real blob and allocated before the loop, so only the copy is timed.
	std::vector<uint8> Target(static_cast<size_t>(Bytes.Num()));
	for (auto _ : State)
	{
		std::memcpy(Target.data(), Bytes.GetData(), Target.size());
		benchmark::DoNotOptimize(Target.data());
		// Makes the compiler treat the copied bytes as read, so the copy cannot be dropped as a
		// dead store.
		benchmark::ClobberMemory();
	}
	State.SetBytesProcessed(State.iterations() * Bytes.Num());
}
BENCHMARK(BM_SaveGame_MemcpyBaseline)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
