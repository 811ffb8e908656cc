/*
 * Reads time through one switchable clock: each reading asks GetClock, which picks the installed
 * override or else the clock built on clock_gettime. The override is a single atomic pointer
 * shared by all threads, so a swap takes effect at the next reading.
 */
#include "Core/PlatformTime.h"

#include "Core/PlatformClock.h"

#include <atomic>
#include <ctime>

namespace
{
constexpr int64 NanosecondsPerSecond = 1000000000;
constexpr int64 NanosecondsPerMillisecond = 1000000;
constexpr int64 MillisecondsPerSecond = 1000;

class FSystemClock final : public IPlatformClock
{
public:
	int64 GetUtcUnixMilliseconds() const override
	{
		timespec Now{};
		clock_gettime(CLOCK_REALTIME, &Now);
		// 5 s and 7900000 ns give 5007; the part below a millisecond is dropped.
		return static_cast<int64>(Now.tv_sec) * MillisecondsPerSecond
			+ static_cast<int64>(Now.tv_nsec) / NanosecondsPerMillisecond;
	}

	uint64 GetMonotonicNanoseconds() const override
	{
		timespec Now{};
		clock_gettime(CLOCK_MONOTONIC, &Now);
		return static_cast<uint64>(Now.tv_sec) * NanosecondsPerSecond + static_cast<uint64>(Now.tv_nsec);
	}
};

const FSystemClock& GetSystemClock()
{
	static const FSystemClock SystemClock;
	return SystemClock;
}

std::atomic<const IPlatformClock*>& GetOverrideSlot()
{
	static std::atomic<const IPlatformClock*> Slot{nullptr};
	return Slot;
}
} // namespace

double FPlatformTime::Seconds()
{
	return static_cast<double>(Cycles64()) * GetSecondsPerCycle64();
}

uint64 FPlatformTime::Cycles64()
{
	return GetClock().GetMonotonicNanoseconds();
}

double FPlatformTime::ToMilliseconds64(uint64 StartCycles, uint64 EndCycles)
{
	// Subtracts the smaller from the larger, since an unsigned difference would wrap: from 5 to 3
	// gives -2 cycles, not a value near 2^64.
	const double Cycles = EndCycles >= StartCycles ? static_cast<double>(EndCycles - StartCycles)
												   : -static_cast<double>(StartCycles - EndCycles);
	return Cycles * GetSecondsPerCycle64() * 1000.0;
}

int64 FPlatformTime::UtcUnixMilliseconds()
{
	return GetClock().GetUtcUnixMilliseconds();
}

const IPlatformClock* FPlatformTime::SetClockOverride(const IPlatformClock* Clock)
{
	return GetOverrideSlot().exchange(Clock);
}

const IPlatformClock& FPlatformTime::GetClock()
{
	// Loaded once, so the pointer tested is the one used even if another thread swaps the slot in
	// between.
	const IPlatformClock* Override = GetOverrideSlot().load();
	if (Override != nullptr)
	{
		return *Override;
	}
	return GetSystemClock();
}
