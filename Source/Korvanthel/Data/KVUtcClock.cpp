/*
 * Reads the engine's UTC clock afresh on each call, keeping no state.
 */
#include "Korvanthel/Data/KVUtcClock.h"

#include "Core/DateTime.h"

double NowUtcSeconds()
{
	return FDateTime::UtcNow().ToUnixSeconds();
}
