// The harness fingerprints of a profile in the middle of an expedition (the active-run fixture) with 128, 512 and
// 2048 closed factory orders: ProfilePayloadCrc (duplicate, save-game blob, CRC after the header; the live check
// takes it every frame) with and without the run, and ProfileFingerprint (duplicate, full serialisation, CRC).
// Beside them the bare CRC-32 of the same blob, so the cost of duplicating and serialising stands out.

#include "Core/Array.h"
#include "Core/Crc.h"
#include "Core/Guid.h"
#include "CoreUObject/GarbageCollection.h"
#include "CoreUObject/SaveGameSystem.h"

#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"

#include "Game/Support/KVActiveRunFixture.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double HistoryStartUtc = 1600000000.0;
constexpr double SecondsPerDay = 86400.0;
// Duplicates pile up for the collector; collecting every so often keeps memory flat, as the frame loop does.
constexpr int32 IterationsPerCollection = 64;

UKVProfile* NewProfileWithOrders(int32 OrderCount)
{
	UKVProfile* const Profile = KVActiveRunFixture::NewActiveRunProfile();
	Profile->AddToRoot();
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	for (int32 Index = 0; Index < OrderCount; ++Index)
	{
		FKVOrder& Order = Profile->Orders.AddDefaulted_GetRef();
		const FKVPieceDesign& Design = Designs[Index % Designs.Num()];
		Order.Id = FGuid(0x0D0u, static_cast<uint32>(Index), 1u, 1u);
		Order.Design = Index % Designs.Num();
		Order.StartUtc = HistoryStartUtc + Index * SecondsPerDay;
		Order.EndUtc = Order.StartUtc + Design.BuildSeconds;
		Order.Cost = Design.Cost;
		Order.Delivered = true;
	}
	return Profile;
}

template <typename FMeasure>
void RunFingerprint(benchmark::State& State, FMeasure Measure)
{
	UKVProfile* const Profile = NewProfileWithOrders(static_cast<int32>(State.range(0)));
	int32 SinceCollection = 0;
	for (auto _ : State)
	{
		benchmark::DoNotOptimize(Measure(Profile));
		if (++SinceCollection == IterationsPerCollection)
		{
			State.PauseTiming();
			CollectGarbage();
			SinceCollection = 0;
			State.ResumeTiming();
		}
	}
	TArray<uint8> Blob;
	if (FSaveGameSystem::SaveGameToMemory(Profile, Blob))
	{
		State.counters["BlobBytes"] = static_cast<double>(Blob.Num());
		State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * Blob.Num());
	}
	Profile->RemoveFromRoot();
	CollectGarbage();
}

void BM_Harness_ProfilePayloadCrc(benchmark::State& State)
{
	const bool bResetRun = State.range(1) != 0;
	RunFingerprint(State, [bResetRun](UKVProfile* Profile) { return ProfilePayloadCrc(Profile, bResetRun, nullptr); });
}
BENCHMARK(BM_Harness_ProfilePayloadCrc)
	->ArgNames({"Orders", "ResetRun"})
	->ArgsProduct({{128, 512, 2048}, {0, 1}})
	->Unit(benchmark::kMicrosecond);

void BM_Harness_ProfileFingerprint(benchmark::State& State)
{
	RunFingerprint(State, [](UKVProfile* Profile) { return ProfileFingerprintCrc(Profile, nullptr); });
}
BENCHMARK(BM_Harness_ProfileFingerprint)
	->ArgName("Orders")
	->Arg(128)
	->Arg(512)
	->Arg(2048)
	->Unit(benchmark::kMicrosecond);

// The baseline: the CRC alone of a blob made once.
void BM_Harness_BareCrc(benchmark::State& State)
{
	UKVProfile* const Profile = NewProfileWithOrders(static_cast<int32>(State.range(0)));
	TArray<uint8> Blob;
	if (!FSaveGameSystem::SaveGameToMemory(Profile, Blob))
	{
		State.SkipWithError("the profile did not serialise");
	}
	for (auto _ : State)
	{
		benchmark::DoNotOptimize(FCrc::MemCrc32(Blob.GetData(), Blob.Num()));
	}
	State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * Blob.Num());
	Profile->RemoveFromRoot();
	CollectGarbage();
}
BENCHMARK(BM_Harness_BareCrc)->ArgName("Orders")->Arg(128)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
