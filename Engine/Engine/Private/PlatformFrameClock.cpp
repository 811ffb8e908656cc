#include "Engine/FrameClock.h"

#include "Core/PlatformTime.h"

#include <chrono>
#include <thread>

namespace
{
// The operating system's sleep overshoots by up to about a millisecond; the last stretch is spun instead.
constexpr double SpinTailSeconds = 0.0015;
} // namespace

double FPlatformFrameClock::GetSeconds()
{
	return FPlatformTime::Seconds();
}

void FPlatformFrameClock::SleepSeconds(double Seconds)
{
	if (!(Seconds > 0.0))
	{
		return;
	}
	const double Deadline = GetSeconds() + Seconds;
	if (Seconds > SpinTailSeconds)
	{
		std::this_thread::sleep_for(std::chrono::duration<double>(Seconds - SpinTailSeconds));
	}
	while (GetSeconds() < Deadline)
	{
		std::this_thread::yield();
	}
}
