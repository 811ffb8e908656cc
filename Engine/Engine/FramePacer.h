#pragma once

// Decides each frame's delta and waits for the frame-rate limit. Seconds throughout.
// Precedence: the application's fixed time step (delta fixed, never waits), then the engine's fixed frame
// rate (delta exactly 1 / rate; waits so real time keeps up unless unpaced), then the frame-rate limit
// (waits until 1 / limit has passed unless unpaced), else the measured time since the previous frame.

#include "Core/CoreTypes.h"

class IFrameClock;

struct FFrameRateSettings
{
	bool bUseFixedTimeStep = false;        // application fixed step: every delta is FixedDeltaSeconds
	double FixedDeltaSeconds = 1.0 / 30.0; // > 0 when used
	bool bUseFixedFrameRate = false;       // engine fixed frame rate: every delta is 1 / FixedFrameRate
	float FixedFrameRate = 30.0f;          // frames per second, > 0 when used
	float MaxFPS = 0.0f;                   // frame-rate limit in frames per second, 0 = none
	bool bUnpaced = false;                 // never wait between frames
};

struct FFrameTiming
{
	double DeltaSeconds = 0.0;    // the frame's delta for the world and the application (>= 0)
	double MeasuredSeconds = 0.0; // clock time from the previous frame's start to this one's, waits included
	double WaitSeconds = 0.0;     // time spent waiting for the limit before this frame
};

class FFramePacer
{
public:
	// The next frame measures from the clock's present reading.
	void Reset(IFrameClock& Clock);
	// Waits as the settings ask, then returns this frame's timing. A first call without Reset measures from
	// itself (delta 0 unless a fixed delta applies).
	FFrameTiming BeginFrame(IFrameClock& Clock, const FFrameRateSettings& Settings);

	// The fixed delta the settings give, or 0 when the delta is measured.
	static double GetFixedDeltaSeconds(const FFrameRateSettings& Settings);

private:
	double LastFrameStartSeconds = 0.0;
	bool bStarted = false;
};
