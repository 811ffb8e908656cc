#pragma once

// FKVProcessSwitches: the game's switches of this process that operations need long after start-up, read from the
// command line once into one value that every game instance sees, the running one and the checks' case stores
// that are never started up alike. The line is read again only when it is replaced (FCommandLine::Set or Reset,
// as tests do), never inside a save. The folder switches (-QAProfile, -KRVLSaveRoot=...) are the start-up's own
// (KVProfileFolder.h) and become members of the instance it starts.

#include "Core/CoreTypes.h"
#include "Core/String.h"

struct FKVProcessSwitches
{
	bool bAutoTest = false; // "-KRVLAutoTest": also makes every report of the process "AUTOMATED"
	FString FaultToken;     // the value of "-KRVLFaultToken=" (commas kept), empty when absent

	// The switches of CommandLine (whole words, any case, "-" or "/").
	static FKVProcessSwitches Parse(const TCHAR* CommandLine);
	// The switches of the process's current command line.
	static const FKVProcessSwitches& Get();
};
