#pragma once

// The clock the frame loop reads and sleeps on. Seconds are monotonic and only differences matter.
// The engine owns one; tests hand in a scripted clock so no test reads the wall clock or sleeps.

#include "Core/CoreTypes.h"

class IFrameClock
{
public:
	virtual ~IFrameClock() = default;

	// Monotonic seconds since an arbitrary origin.
	virtual double GetSeconds() = 0;
	// Blocks for about Seconds (never called with a value at or below 0).
	virtual void SleepSeconds(double Seconds) = 0;
};

// The process's monotonic clock (FPlatformTime::Seconds, so a clock override applies to it); sleeps with the
// operating system, then spins the last fraction of a millisecond so paced frames land close to their target.
class FPlatformFrameClock final : public IFrameClock
{
public:
	double GetSeconds() override;
	void SleepSeconds(double Seconds) override;
};
