// CRC-32 throughput over the buffer sizes the profile store and the checks hash (1 KiB to 1 MiB), read against
// a memcpy of the same buffer, and the string CRC over texts the size of route fingerprints and epoch records.

#include "Core/Crc.h"
#include "Core/String.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
std::vector<uint8> MakeBuffer(int64 Size)
{
	std::vector<uint8> Buffer(static_cast<size_t>(Size));
	uint32 State = 12345u;
	for (uint8& Byte : Buffer)
	{
		State = State * 196314165u + 907633515u;
		Byte = static_cast<uint8>(State >> 24);
	}
	return Buffer;
}

void BM_FCrc_MemCrc32(benchmark::State& State)
{
	const std::vector<uint8> Buffer = MakeBuffer(State.range(0));
	for (auto _ : State)
	{
		benchmark::DoNotOptimize(FCrc::MemCrc32(Buffer.data(), static_cast<int64>(Buffer.size())));
	}
	State.SetBytesProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_FCrc_MemCrc32)->RangeMultiplier(4)->Range(1 << 10, 1 << 20);

void BM_Memcpy_Baseline(benchmark::State& State)
{
	const std::vector<uint8> Source = MakeBuffer(State.range(0));
	std::vector<uint8> Target(Source.size());
	for (auto _ : State)
	{
		std::memcpy(Target.data(), Source.data(), Source.size());
		benchmark::DoNotOptimize(Target.data());
		benchmark::ClobberMemory();
	}
	State.SetBytesProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_Memcpy_Baseline)->RangeMultiplier(4)->Range(1 << 10, 1 << 20);

void BM_FCrc_StrCrc32(benchmark::State& State)
{
	FString Text;
	for (int64 Index = 0; Index < State.range(0); ++Index)
	{
		Text += static_cast<TCHAR>(u'0' + Index % 10);
	}
	for (auto _ : State)
	{
		benchmark::DoNotOptimize(FCrc::StrCrc32(*Text));
	}
	// Units hashed; each is four bytes of CRC input.
	State.SetItemsProcessed(State.iterations() * State.range(0));
	State.SetBytesProcessed(State.iterations() * State.range(0) * 4);
}
BENCHMARK(BM_FCrc_StrCrc32)->Arg(8)->Arg(400)->Arg(16384);
} // namespace

BENCHMARK_MAIN();
