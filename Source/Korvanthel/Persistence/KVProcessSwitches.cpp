#include "Korvanthel/Persistence/KVProcessSwitches.h"

#include "Core/CommandLine.h"
#include "Core/Parse.h"

#include "Korvanthel/Persistence/KVSaveFaultCheckpoint.h"

FKVProcessSwitches FKVProcessSwitches::Parse(const TCHAR* CommandLine)
{
	FKVProcessSwitches Switches;
	Switches.bAutoTest = FParse::Param(CommandLine, TEXT("KRVLAutoTest"));
	// Commas are kept: the token is written unchanged into the fault checkpoint's ready file.
	static_cast<void>(FParse::Value(CommandLine, KVFaultTokenOption, Switches.FaultToken, false));
	return Switches;
}

const FKVProcessSwitches& FKVProcessSwitches::Get()
{
	// Game thread only, like the command line itself.
	static FKVProcessSwitches Cached;
	static uint32 CachedRevision = 0;
	static bool bParsed = false;
	const uint32 Revision = FCommandLine::GetRevision();
	if (!bParsed || Revision != CachedRevision)
	{
		Cached = Parse(FCommandLine::Get());
		CachedRevision = Revision;
		bParsed = true;
	}
	return Cached;
}
