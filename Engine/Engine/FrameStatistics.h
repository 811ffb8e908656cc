#pragma once

// The engine's statistics of the last finished frame. Thread times are in cycles of SecondsPerCycle seconds
// (the game reads them that way); everything runs on one thread here, so the game-thread time is the frame's
// work outside the renderer and the render-thread time is the renderer's share. GPU time is what the renderer
// measured, 0 when it cannot.

#include "Core/CoreTypes.h"

struct FFrameStatistics
{
	static constexpr double DefaultSecondsPerCycle = 1.e-7; // 100 ns cycles: 32 bits hold about 7 minutes

	uint32 GameThreadCycles = 0;
	uint32 RenderThreadCycles = 0;
	uint32 GpuFrameCycles = 0;
	double SecondsPerCycle = DefaultSecondsPerCycle;
	double FrameSeconds = 0.0; // clock time of the whole frame, waits included
	double WaitSeconds = 0.0;  // time the frame-rate limit waited before the frame
	int64 FrameNumber = 0;     // the engine frame these figures describe

	double GetGameThreadMs() const { return static_cast<double>(GameThreadCycles) * SecondsPerCycle * 1000.0; }
	double GetRenderThreadMs() const { return static_cast<double>(RenderThreadCycles) * SecondsPerCycle * 1000.0; }
	double GetGpuMs() const { return static_cast<double>(GpuFrameCycles) * SecondsPerCycle * 1000.0; }

	// Seconds as cycles, saturating at the 32-bit limit; negative or not finite gives 0.
	static uint32 SecondsToCycles(double Seconds, double SecondsPerCycle = DefaultSecondsPerCycle);
};
