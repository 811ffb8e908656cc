#pragma once

// FScopedClockOverride: installs a clock for FPlatformTime and FDateTime for the life of the object and puts
// the previous one back when it ends. The clock must outlive the guard.

#include "Core/PlatformClock.h"
#include "Core/PlatformTime.h"

class FScopedClockOverride
{
public:
	explicit FScopedClockOverride(const IPlatformClock& Clock)
		: Previous(FPlatformTime::SetClockOverride(&Clock))
	{
	}
	~FScopedClockOverride() { FPlatformTime::SetClockOverride(Previous); }
	FScopedClockOverride(const FScopedClockOverride&) = delete;
	FScopedClockOverride& operator=(const FScopedClockOverride&) = delete;

private:
	const IPlatformClock* Previous = nullptr;
};
