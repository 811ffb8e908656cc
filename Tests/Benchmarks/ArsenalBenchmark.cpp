// The factory operations on a laboratory profile with a long history (2048 closed orders, 1024 settled runs), on
// the real disk. Every operation ends with a critical save of the whole profile, so each iteration times the
// operation and, right after it, the bare durable write of the same file bytes (write, fsync, rename, folder
// fsync) in the same folder: Ratio = operation / bare write. The state each operation needs (an open or finished
// order) is put in place in memory before the timed call and taken back after it, untimed, so every iteration
// sees the same profile. The endurance variants give the laboratory profile the endurance check's long history
// instead: m new pieces, 2 x m mod copies, m synthetic orders (each third naming an upgrade), m / 2 settled runs.

#include "Core/Array.h"
#include "Core/Guid.h"
#include "Core/Logging.h"
#include "CoreUObject/GarbageCollection.h"

#include "Korvanthel/Automation/KVEnduranceCheck.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVProfileValidation.h"
#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVInitialInventory.h"

#include "Benchmarks/BenchmarkDisk.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
constexpr double HistoryStartUtc = 1600000000.0;
constexpr double SecondsPerDay = 86400.0;
constexpr double MillisecondsPerSecond = 1000.0;
constexpr int32 CraftDesign = EKVPieceDesign::HandLeftFan; // a laboratory recipe with a 600 s build
constexpr int32 UpgradeSlot = 19;                          // its equipped base piece has a T1 design

using FClock = std::chrono::steady_clock;

// The three history sizes of the endurance check, timed by hand, in milliseconds.
void EnduranceCounts(benchmark::internal::Benchmark* Benchmark)
{
	Benchmark->ArgName("Orders")->Arg(128)->Arg(512)->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
}

double SecondsBetween(FClock::time_point From, FClock::time_point To)
{
	return std::chrono::duration<double>(To - From).count();
}

FGuid IdOf(uint32 Group, uint32 Number)
{
	return FGuid(Group, Number, 0xFAC7u, 1u);
}

// The laboratory starting inventory with OrderCount closed orders (one in four cancelled) and half as many
// settled runs, as the long synthetic histories of the checks have.
UKVProfile* NewLongHistoryProfile(UObject* Outer, int32 OrderCount)
{
	UKVProfile* const Profile = NewProfileObject(Outer);
	FKVInitialInventory::Grant(*Profile, true);
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	for (int32 Index = 0; Index < OrderCount; ++Index)
	{
		FKVOrder& Order = Profile->Orders.AddDefaulted_GetRef();
		const int32 Design = Index % Designs.Num();
		Order.Id = IdOf(2, Index);
		Order.Design = Design;
		Order.StartUtc = HistoryStartUtc + Index * SecondsPerDay;
		Order.EndUtc = Order.StartUtc + Designs[Design].BuildSeconds;
		Order.Cost = Designs[Design].Cost;
		Order.Cancelled = Index % 4 == 0;
		Order.Delivered = !Order.Cancelled;
	}
	for (int32 Index = 0; Index < OrderCount / 2; ++Index)
	{
		Profile->ResolvedRuns.Add(IdOf(3, Index));
	}
	return Profile;
}

// How one factory operation is measured: Prepare puts its precondition in memory (untimed), Run is the timed
// operation, Undo restores the profile to what Prepare found (untimed).
struct FFactoryStep
{
	void (*Prepare)(UKVGameInstance& Store);
	bool (*Run)(UKVGameInstance& Store);
	void (*Undo)(UKVGameInstance& Store);
};

// An open craft of CraftDesign that ends EndOffsetSeconds after the profile clock (before it when negative).
FKVOrder OpenOrder(const UKVGameInstance& Store, double EndOffsetSeconds)
{
	FKVOrder Order;
	Order.Id = FGuid::NewGuid();
	Order.Design = CraftDesign;
	Order.EndUtc = Store.GetProfileClock() + EndOffsetSeconds;
	Order.StartUtc = Order.EndUtc - GetPieceDesigns()[CraftDesign].BuildSeconds;
	Order.Cost = ZeroCost();
	return Order;
}

void NoPreparation(UKVGameInstance&) {}

// Drops the order the step appended and gives back what it paid, so resources never run out.
void DropLastOrderAndRefund(UKVGameInstance& Store)
{
	const FKVOrder Last = Store.Profile->Orders.Last();
	Store.Profile->Orders.Pop();
	for (int32 Resource = 0; Resource < EKVResource::Num; ++Resource)
	{
		Store.Profile->Resources[Resource] += Last.Cost[Resource];
	}
}

const FFactoryStep CraftStep = {NoPreparation, [](UKVGameInstance& Store) { return Store.StartCraft(CraftDesign); },
	DropLastOrderAndRefund};

const FFactoryStep UpgradeStep = {NoPreparation,
	[](UKVGameInstance& Store) { return Store.StartUpgrade(Store.Profile->Loadout.Slots[UpgradeSlot].PieceId); },
	DropLastOrderAndRefund};

const FFactoryStep CancelStep = {[](UKVGameInstance& Store) { Store.Profile->Orders.Add(OpenOrder(Store, 600.0)); },
	[](UKVGameInstance& Store) { return Store.CancelOrder(Store.Profile->Orders.Num() - 1); },
	[](UKVGameInstance& Store) { Store.Profile->Orders.Pop(); }};

const FFactoryStep CollectStep = {[](UKVGameInstance& Store) { Store.Profile->Orders.Add(OpenOrder(Store, -1.0)); },
	[](UKVGameInstance& Store) { return Store.CollectOrder(Store.Profile->Orders.Num() - 1); },
	[](UKVGameInstance& Store)
	{
		Store.Profile->Orders.Pop();
		Store.Profile->Pieces.Pop();
	}};

// The laboratory starting inventory with the endurance check's long history of OrderCount.
UKVProfile* NewEnduranceProfile(UObject* Outer, int32 OrderCount)
{
	UKVProfile* const Profile = NewProfileObject(Outer);
	FKVInitialInventory::Grant(*Profile, true);
	KVEndurance::AddLongHistory(*Profile, OrderCount);
	return Profile;
}

void RunFactoryBenchmark(benchmark::State& State, const FFactoryStep& Step, bool bEndurance = false)
{
	KVRegisterModule();
	FLog::SetStdoutEnabled(false);
	const int32 OrderCount = static_cast<int32>(State.range(0));
	FBenchFolder Folder("kv-arsenal-bench");
	UKVGameInstance* const Store = NewGameInstanceObject(nullptr);
	Store->AddToRoot();
	Store->SaveDir = FString::FromUtf8(Folder.Path);
	Store->bQaProfile = true;
	Store->Profile = bEndurance ? NewEnduranceProfile(Store, OrderCount) : NewLongHistoryProfile(Store, OrderCount);
	FString Reason;
	if (!ValidateProfileStructure(Store->Profile, Reason) || !Store->SaveProfile(true) || !Store->SaveProfile(true)
		|| !Store->SaveProfile(true))
	{
		State.SkipWithError("the benchmark profile does not save");
	}

	double OperationSeconds = 0.0;
	double BareSeconds = 0.0;
	for (auto _ : State)
	{
		Step.Prepare(*Store);
		const FClock::time_point Start = FClock::now();
		const bool bDone = Step.Run(*Store);
		const FClock::time_point Done = FClock::now();
		const bool bBare = BareDurableWrite(Folder.Path, Store->FileBuffer);
		const FClock::time_point End = FClock::now();
		if (!bDone || !bBare)
		{
			State.SkipWithError("the operation or the bare write failed");
			break;
		}
		Step.Undo(*Store);
		State.SetIterationTime(SecondsBetween(Start, Done));
		OperationSeconds += SecondsBetween(Start, Done);
		BareSeconds += SecondsBetween(Done, End);
	}
	const double Iterations = static_cast<double>(State.iterations() > 0 ? State.iterations() : 1);
	State.counters["Orders"] = Store->Profile->Orders.Num();
	State.counters["FileBytes"] = Store->FileBuffer.Num();
	State.counters["SaveMs"] = Store->LastSaveMs;
	State.counters["BareWriteMs"] = BareSeconds * MillisecondsPerSecond / Iterations;
	State.counters["Ratio"] = BareSeconds > 0.0 ? OperationSeconds / BareSeconds : 0.0;
	Store->RemoveFromRoot();
	CollectGarbage();
	FLog::SetStdoutEnabled(true);
}

void BM_Arsenal_StartCraft(benchmark::State& State)
{
	RunFactoryBenchmark(State, CraftStep);
}
void BM_Arsenal_StartUpgrade(benchmark::State& State)
{
	RunFactoryBenchmark(State, UpgradeStep);
}
void BM_Arsenal_CancelOrder(benchmark::State& State)
{
	RunFactoryBenchmark(State, CancelStep);
}
void BM_Arsenal_CollectOrder(benchmark::State& State)
{
	RunFactoryBenchmark(State, CollectStep);
}
void BM_Arsenal_EnduranceStartCraft(benchmark::State& State)
{
	RunFactoryBenchmark(State, CraftStep, true);
}
void BM_Arsenal_EnduranceCollectOrder(benchmark::State& State)
{
	RunFactoryBenchmark(State, CollectStep, true);
}

BENCHMARK(BM_Arsenal_StartCraft)->ArgName("Orders")->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Arsenal_StartUpgrade)->ArgName("Orders")->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Arsenal_CancelOrder)->ArgName("Orders")->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Arsenal_CollectOrder)->ArgName("Orders")->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Arsenal_EnduranceStartCraft)->Apply(EnduranceCounts);
BENCHMARK(BM_Arsenal_EnduranceCollectOrder)->Apply(EnduranceCounts);
} // namespace

BENCHMARK_MAIN();
