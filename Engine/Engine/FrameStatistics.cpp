/*
 * Converts seconds into cycle counts that fit 32 bits.
 */
#include "Engine/FrameStatistics.h"

#include <cmath>

uint32 FFrameStatistics::SecondsToCycles(double Seconds, double SecondsPerCycle)
{
	if (!std::isfinite(Seconds) || !(Seconds > 0.0) || !(SecondsPerCycle > 0.0))
	{
		return 0;
	}
	const double Cycles = Seconds / SecondsPerCycle;
	constexpr double MaxCycles = 4294967295.0;
	// Adding half a cycle makes the truncating cast round to nearest.
	return Cycles >= MaxCycles ? 0xffffffffu : static_cast<uint32>(Cycles + 0.5);
}
