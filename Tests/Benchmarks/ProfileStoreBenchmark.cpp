// The profile store's save and load of a profile in the middle of an expedition (30 enemies, 60 props, 20 shots)
// with 128, 512 and 2048 closed factory orders, on the real disk. Each iteration of a save benchmark times
// UKVGameInstance::SaveProfile and, right after it, the bare durable write of the same file bytes (write, fsync,
// rename, folder fsync) in the same folder, so both see the same disk in the same run. Counters: the four phase
// times the store measures itself, the bare write, Ratio = save / bare, PublicationRatio and ReportRatio = that
// phase / bare. The load benchmark compares LoadProfile with the bare read of the three generations (each file
// opened, sized, read with one read and closed) right after it. The endurance variants add the
// endurance check's long history to the same profile: m new pieces, 2 x m mod copies, m synthetic orders (each
// third naming an upgrade) and m / 2 settled runs.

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

#include "Benchmarks/BenchmarkDisk.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace
{
constexpr int32 EnemyCount = 30;
constexpr int32 PropCount = 60;
constexpr int32 ShotCount = 20;
constexpr int32 ChunkCount = 10;
constexpr double HistoryStartUtc = 1600000000.0;
constexpr double SecondsPerDay = 86400.0;
constexpr double MillisecondsPerSecond = 1000.0;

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
	return FGuid(Group, Number, 0x5EEDu, 1u);
}

// A sound profile: 25 owned base pieces equipped in their slots, an active run with the entity counts above and
// OrderCount closed orders (one in four cancelled), as the long synthetic histories of the checks have.
UKVProfile* NewLargeActiveProfile(UObject* Outer, int32 OrderCount)
{
	UKVProfile* const Profile = NewProfileObject(Outer);
	Profile->InitialGranted = true;
	Profile->Resources = MakeCost(100, 200, 300, 400, 5, 20000);
	Profile->Loadout.BalanceRevision = 3;
	Profile->Loadout.Slots.SetNum(EKVBodySlot::Num);
	for (int32 Slot = 0; Slot < EKVBodySlot::Num; ++Slot)
	{
		Profile->Pieces.Add(FKVPiece{IdOf(1, Slot), Slot});
		Profile->Loadout.Slots[Slot].Part = Slot;
		Profile->Loadout.Slots[Slot].PieceId = IdOf(1, Slot);
	}
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	for (int32 Index = 0; Index < OrderCount; ++Index)
	{
		FKVOrder& Order = Profile->Orders.AddDefaulted_GetRef();
		const FKVPieceDesign& Design = Designs[Index % Designs.Num()];
		Order.Id = IdOf(2, Index);
		Order.Design = Index % Designs.Num();
		Order.StartUtc = HistoryStartUtc + Index * SecondsPerDay;
		Order.EndUtc = Order.StartUtc + Design.BuildSeconds;
		Order.Cost = Design.Cost;
		Order.Cancelled = Index % 4 == 0;
		Order.Delivered = !Order.Cancelled;
	}

	FKVRun& Run = Profile->Run;
	Run.Id = IdOf(3, 1);
	Run.Active = true;
	Run.Seed = 73129;
	Run.Stage = 1;
	Run.Loadout = Profile->Loadout;
	Run.Loot = ZeroCost();
	Run.Player.Location = FVector(1200.0, -40.0, 110.0);
	Run.Player.Health = 80.0f;
	Run.Chunks.SetNum(ChunkCount);
	for (int32 Index = 0; Index < ChunkCount; ++Index)
	{
		Run.Chunks[Index].Center = FVector(Index * 2400.0, Index * 100.0, Index * 35.0);
		Run.Chunks[Index].Style = Index % 3;
	}
	Run.Objectives.SetNum(3);
	for (int32 Index = 0; Index < 3; ++Index)
	{
		Run.Objectives[Index].Family = Index;
	}
	int32 NextId = 1;
	for (int32 Index = 0; Index < EnemyCount; ++Index)
	{
		FKVEnemyState& Enemy = Run.Enemies.AddDefaulted_GetRef();
		Enemy.Id = NextId++;
		Enemy.Kind = Index % 5;
		Enemy.Room = Index % ChunkCount;
		Enemy.Wave = Index % 3;
		Enemy.Location = FVector(2400.0 * (Index % ChunkCount), 50.0 * Index, 100.0);
		Enemy.Health = 50.0f;
		Enemy.Aim = Run.Player.Location;
	}
	for (int32 Index = 0; Index < PropCount; ++Index)
	{
		FKVPropState& Prop = Run.Props.AddDefaulted_GetRef();
		Prop.Id = NextId++;
		Prop.Kind = 0;
		Prop.Objective = Index % 3;
		Prop.Index = Index;
		Prop.Location = FVector(100.0 * Index, 0.0, 0.0);
		Prop.Health = 40.0f;
	}
	for (int32 Index = 0; Index < ShotCount; ++Index)
	{
		FKVShotState& Shot = Run.Shots.AddDefaulted_GetRef();
		Shot.Id = NextId++;
		Shot.Location = FVector(1300.0 + Index, -40.0, 150.0);
		Shot.Velocity = FVector(4000.0, 0.0, 0.0);
		Shot.Damage = 36.0f;
		Shot.Remaining = 900.0f;
		Shot.Hits = {FKVHitRecord{1 + Index % EnemyCount, 12.0f}};
	}
	Run.NextId = NextId;
	return Profile;
}

// The store under test; with bEndurance its profile carries the endurance check's history of OrderCount instead
// of the plain closed orders.
UKVGameInstance* NewBenchStore(const std::string& Folder, int32 OrderCount, benchmark::State& State,
	bool bEndurance = false)
{
	KVRegisterModule();
	FLog::SetStdoutEnabled(false);
	UKVGameInstance* const Store = NewGameInstanceObject(nullptr);
	Store->AddToRoot();
	Store->SaveDir = FString::FromUtf8(Folder);
	Store->Profile = NewLargeActiveProfile(Store, bEndurance ? 0 : OrderCount);
	if (bEndurance)
	{
		KVEndurance::AddLongHistory(*Store->Profile, OrderCount);
	}
	FString Reason;
	if (!ValidateProfileStructure(Store->Profile, Reason))
	{
		State.SkipWithError("the benchmark profile does not validate");
		return Store;
	}
	// Three saves first, so every measured save rotates three generations as in play.
	for (int32 Warmup = 0; Warmup < 3; ++Warmup)
	{
		if (!Store->SaveProfile(true))
		{
			State.SkipWithError("a warm-up save failed");
		}
	}
	return Store;
}

void ReleaseBenchStore(UKVGameInstance* Store)
{
	Store->RemoveFromRoot();
	CollectGarbage();
	FLog::SetStdoutEnabled(true);
}

void RunSaveBenchmark(benchmark::State& State, bool bCritical, bool bEndurance)
{
	const int32 OrderCount = static_cast<int32>(State.range(0));
	FBenchFolder Folder("kv-store-bench");
	UKVGameInstance* const Store = NewBenchStore(Folder.Path, OrderCount, State, bEndurance);
	double SaveSeconds = 0.0;
	double BareSeconds = 0.0;
	double ValidationMs = 0.0;
	double SerializationMs = 0.0;
	double PublicationMs = 0.0;
	double ReportMs = 0.0;
	for (auto _ : State)
	{
		const FClock::time_point Start = FClock::now();
		const bool bSaved = Store->SaveProfile(bCritical);
		const FClock::time_point Saved = FClock::now();
		const bool bBare = BareDurableWrite(Folder.Path, Store->FileBuffer);
		const FClock::time_point End = FClock::now();
		if (!bSaved || !bBare)
		{
			State.SkipWithError("a save or the bare write failed");
			break;
		}
		State.SetIterationTime(SecondsBetween(Start, Saved));
		SaveSeconds += SecondsBetween(Start, Saved);
		BareSeconds += SecondsBetween(Saved, End);
		ValidationMs += Store->LastValidationMs;
		SerializationMs += Store->LastSerializationMs;
		PublicationMs += Store->LastPublicationMs;
		ReportMs += Store->LastReportMs;
	}
	const double Iterations = static_cast<double>(State.iterations() > 0 ? State.iterations() : 1);
	State.counters["FileBytes"] = Store->FileBuffer.Num();
	State.counters["ValidationMs"] = ValidationMs / Iterations;
	State.counters["SerializationMs"] = SerializationMs / Iterations;
	State.counters["PublicationMs"] = PublicationMs / Iterations;
	State.counters["ReportMs"] = ReportMs / Iterations;
	State.counters["BareWriteMs"] = BareSeconds * MillisecondsPerSecond / Iterations;
	State.counters["Ratio"] = BareSeconds > 0.0 ? SaveSeconds / BareSeconds : 0.0;
	State.counters["PublicationRatio"] =
		BareSeconds > 0.0 ? PublicationMs / (BareSeconds * MillisecondsPerSecond) : 0.0;
	State.counters["ReportRatio"] = BareSeconds > 0.0 ? ReportMs / (BareSeconds * MillisecondsPerSecond) : 0.0;
	ReleaseBenchStore(Store);
}

void BM_ProfileStore_Save(benchmark::State& State)
{
	RunSaveBenchmark(State, State.range(1) != 0, false);
}
BENCHMARK(BM_ProfileStore_Save)
	->ArgNames({"Orders", "Critical"})
	->ArgsProduct({{128, 512, 2048}, {0, 1}})
	->UseManualTime()
	->Unit(benchmark::kMillisecond);

// The run report alone, as a save writes it after its publication (the orders snapshot of the whole history, the
// run's sections reused), beside the bare durable publish of the last snapshot's bytes.
void BM_ProfileStore_Report(benchmark::State& State)
{
	const int32 OrderCount = static_cast<int32>(State.range(0));
	FBenchFolder Folder("kv-store-bench");
	UKVGameInstance* const Store = NewBenchStore(Folder.Path, OrderCount, State);
	double ReportSeconds = 0.0;
	double BareSeconds = 0.0;
	for (auto _ : State)
	{
		++Store->Profile->Sequence;
		const FClock::time_point Start = FClock::now();
		const bool bReported = Store->WriteRunReport();
		const FClock::time_point Reported = FClock::now();
		const bool bBare = BareDurableWrite(Folder.Path, Store->FileBuffer);
		const FClock::time_point End = FClock::now();
		if (!bReported || !bBare)
		{
			State.SkipWithError("the report or the bare write failed");
			break;
		}
		State.SetIterationTime(SecondsBetween(Start, Reported));
		ReportSeconds += SecondsBetween(Start, Reported);
		BareSeconds += SecondsBetween(Reported, End);
	}
	const double Iterations = static_cast<double>(State.iterations() > 0 ? State.iterations() : 1);
	State.counters["BareWriteMs"] = BareSeconds * MillisecondsPerSecond / Iterations;
	State.counters["Ratio"] = BareSeconds > 0.0 ? ReportSeconds / BareSeconds : 0.0;
	ReleaseBenchStore(Store);
}
BENCHMARK(BM_ProfileStore_Report)->Apply(EnduranceCounts);

// The endurance check's critical save of its long profiles.
void BM_ProfileStore_EnduranceSave(benchmark::State& State)
{
	RunSaveBenchmark(State, true, true);
}
BENCHMARK(BM_ProfileStore_EnduranceSave)->Apply(EnduranceCounts);

// The least a load must do: open, size and read each of the three generations with one read, then close.
bool BareReadGenerations(const std::string& Folder, int64& OutBytes)
{
	OutBytes = 0;
	for (const char* Name : {"/current.kvs", "/previous.kvs", "/older.kvs"})
	{
		const int File = open((Folder + Name).c_str(), O_RDONLY | O_CLOEXEC);
		struct stat Info = {};
		if (File < 0 || fstat(File, &Info) != 0)
		{
			if (File >= 0)
			{
				close(File);
			}
			return false;
		}
		const size_t Size = static_cast<size_t>(Info.st_size);
		const std::unique_ptr<uint8[]> Bytes(new uint8[Size]);
		const ssize_t Got = read(File, Bytes.get(), Size);
		benchmark::DoNotOptimize(Bytes.get());
		close(File);
		if (Got != static_cast<ssize_t>(Size))
		{
			return false;
		}
		OutBytes += Got;
	}
	return true;
}

void RunLoadBenchmark(benchmark::State& State, bool bEndurance)
{
	const int32 OrderCount = static_cast<int32>(State.range(0));
	FBenchFolder Folder("kv-store-bench");
	UKVGameInstance* const Writer = NewBenchStore(Folder.Path, OrderCount, State, bEndurance);
	double LoadSeconds = 0.0;
	double BareSeconds = 0.0;
	int64 Loads = 0;
	int64 GenerationBytes = 0;
	for (auto _ : State)
	{
		UKVGameInstance* const Loader = NewGameInstanceObject(nullptr);
		Loader->SaveDir = Writer->SaveDir;
		const FClock::time_point Start = FClock::now();
		const bool bLoaded = Loader->LoadProfile();
		const FClock::time_point Loaded = FClock::now();
		const bool bBare = BareReadGenerations(Folder.Path, GenerationBytes);
		const FClock::time_point End = FClock::now();
		if (!bLoaded || !bBare)
		{
			State.SkipWithError("the load or the bare read failed");
			break;
		}
		State.SetIterationTime(SecondsBetween(Start, Loaded));
		LoadSeconds += SecondsBetween(Start, Loaded);
		BareSeconds += SecondsBetween(Loaded, End);
		if (++Loads % 16 == 0)
		{
			CollectGarbage();
		}
	}
	const double Iterations = static_cast<double>(State.iterations() > 0 ? State.iterations() : 1);
	State.counters["FileBytes"] = static_cast<double>(Writer->FileBuffer.Num());
	State.counters["GenerationBytes"] = static_cast<double>(GenerationBytes);
	State.counters["BareReadMs"] = BareSeconds * MillisecondsPerSecond / Iterations;
	State.counters["Ratio"] = BareSeconds > 0.0 ? LoadSeconds / BareSeconds : 0.0;
	ReleaseBenchStore(Writer);
}

void BM_ProfileStore_Load(benchmark::State& State)
{
	RunLoadBenchmark(State, false);
}
BENCHMARK(BM_ProfileStore_Load)->Apply(EnduranceCounts);

void BM_ProfileStore_EnduranceLoad(benchmark::State& State)
{
	RunLoadBenchmark(State, true);
}
BENCHMARK(BM_ProfileStore_EnduranceLoad)->Apply(EnduranceCounts);
} // namespace

BENCHMARK_MAIN();
