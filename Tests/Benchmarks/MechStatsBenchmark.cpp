#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVMechStats.h"

#include <benchmark/benchmark.h>

namespace
{
// A revision-2 build (10 mods per slot allowed) with MountedCopies mods spread over their allowed slots, plus
// SpareCopies owned copies that no slot mounts, as in a profile that has collected many mods.
void MakeBuild(int32 MountedCopies, int32 SpareCopies, FKVLoadout& OutLoadout, TArray<FKVModCopy>& OutCopies)
{
	OutLoadout = FKVLoadout();
	OutLoadout.BalanceRevision = 2;
	for (int32 Slot = 0; Slot < EKVBodySlot::Num; ++Slot)
	{
		OutLoadout.Slots.AddDefaulted_GetRef().Part = Slot;
	}
	OutCopies.Reset();
	const TArray<FKVModDesign>& Mods = GetModDesigns();
	uint32 Number = 1;
	for (int32 Index = 0; Index < MountedCopies + SpareCopies; ++Index)
	{
		const int32 Kind = Index % EKVModKind::Num;
		FKVModCopy& Copy = OutCopies.AddDefaulted_GetRef();
		// Scattered ids so the index does real work.
		Copy.Id = FGuid(Number * 2654435761u, Number, 0, 1);
		Copy.Kind = Kind;
		++Number;
		if (Index < MountedCopies)
		{
			const TArray<int32>& Allowed = Mods[Kind].AllowedSlots;
			OutLoadout.Slots[Allowed[(Index / EKVModKind::Num) % Allowed.Num()]].Mods.Add(Copy.Id);
		}
	}
}

void BM_KVMechStats_Compute(benchmark::State& State)
{
	FKVLoadout Loadout;
	TArray<FKVModCopy> Copies;
	MakeBuild(static_cast<int32>(State.range(0)), static_cast<int32>(State.range(1)), Loadout, Copies);
	for (auto _ : State)
	{
		FKVMechStats Stats = ComputeMechStats(Loadout, Copies);
		benchmark::DoNotOptimize(Stats);
	}
	State.SetItemsProcessed(State.iterations());
}
// Args: mounted copies, spare owned copies.
BENCHMARK(BM_KVMechStats_Compute)->Args({0, 0})->Args({24, 0})->Args({0, 200})->Args({24, 200})->Args({96, 200});

// Baseline: copying the result record, the least any caller of the computation pays.
void BM_KVMechStats_CopyRecord(benchmark::State& State)
{
	FKVLoadout Loadout;
	TArray<FKVModCopy> Copies;
	MakeBuild(0, 0, Loadout, Copies);
	const FKVMechStats Source = ComputeMechStats(Loadout, Copies);
	for (auto _ : State)
	{
		FKVMechStats Copy = Source;
		benchmark::DoNotOptimize(Copy);
	}
	State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_KVMechStats_CopyRecord);
} // namespace

BENCHMARK_MAIN();
