#include "Engine/FramePacer.h"

#include "Engine/FrameClock.h"

#include <cmath>

namespace
{
// A limit above this is treated as no limit; it keeps a mistyped "t.MaxFPS 1e9" from busy-waiting on nothing.
constexpr double MaxMeaningfulFPS = 10000.0;

bool IsUsableRate(double Rate)
{
	return std::isfinite(Rate) && Rate > 0.0;
}
} // namespace

void FFramePacer::Reset(IFrameClock& Clock)
{
	LastFrameStartSeconds = Clock.GetSeconds();
	bStarted = true;
}

double FFramePacer::GetFixedDeltaSeconds(const FFrameRateSettings& Settings)
{
	if (Settings.bUseFixedTimeStep && IsUsableRate(Settings.FixedDeltaSeconds))
	{
		return Settings.FixedDeltaSeconds;
	}
	if (Settings.bUseFixedFrameRate && IsUsableRate(Settings.FixedFrameRate))
	{
		// Computed in double from the float rate, so 1 / 60 is as close to a sixtieth as a double can be.
		return 1.0 / static_cast<double>(Settings.FixedFrameRate);
	}
	return 0.0;
}

FFrameTiming FFramePacer::BeginFrame(IFrameClock& Clock, const FFrameRateSettings& Settings)
{
	if (!bStarted)
	{
		Reset(Clock);
	}
	FFrameTiming Timing;
	const double FixedDelta = GetFixedDeltaSeconds(Settings);

	double TargetSeconds = 0.0;
	if (!Settings.bUnpaced)
	{
		if (Settings.bUseFixedTimeStep && FixedDelta > 0.0)
		{
			TargetSeconds = 0.0;
		}
		else if (FixedDelta > 0.0)
		{
			TargetSeconds = FixedDelta;
		}
		else if (IsUsableRate(Settings.MaxFPS) && Settings.MaxFPS <= MaxMeaningfulFPS)
		{
			TargetSeconds = 1.0 / static_cast<double>(Settings.MaxFPS);
		}
	}

	double Now = Clock.GetSeconds();
	const double Elapsed = Now - LastFrameStartSeconds;
	if (TargetSeconds > 0.0 && Elapsed < TargetSeconds)
	{
		Clock.SleepSeconds(TargetSeconds - Elapsed);
		const double AfterWait = Clock.GetSeconds();
		Timing.WaitSeconds = AfterWait - Now;
		Now = AfterWait;
	}

	Timing.MeasuredSeconds = Now - LastFrameStartSeconds;
	if (Timing.MeasuredSeconds < 0.0)
	{
		Timing.MeasuredSeconds = 0.0;
	}
	Timing.DeltaSeconds = FixedDelta > 0.0 ? FixedDelta : Timing.MeasuredSeconds;
	LastFrameStartSeconds = Now;
	return Timing;
}
