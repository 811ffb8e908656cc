#pragma once

// The start-up probe of "-KRVLProbe=<name>" under automation: one verdict line for the outside harness,
// Evidence/probe-<name>.json of the profile folder, telling whether the start-up came out as the name expects
// ("Blocked", any case: saving blocked; any other name: unblocked and restored from an older snapshot).
// The name is the file's name and a JSON text, so only 1 to 64 characters of [A-Za-z0-9_-] are accepted.

#include "Core/CoreTypes.h"
#include "Core/String.h"

class UKVGameInstance;

struct FKVProbeOutcome
{
	bool bWritten = false; // the verdict file was written in full
	bool bPass = false;    // the verdict, when one was made (false for a refused name)
	FString FilePath;      // where the verdict went (empty for a refused name or a folder-less instance)
	FString LogLine;       // "KRVL_PROBE <name>: PASS|FAIL", the name JSON-escaped
	int32 ExitCode = 0;    // 0 once a verdict is written, pass or fail; ProbeFailedExitCode otherwise
};

namespace KVStartupProbe
{
constexpr int32 MaxNameChars = 64;
constexpr int32 ProbeFailedExitCode = 2; // 1 is the launcher's start-up failure
constexpr const TCHAR* BlockedName = TEXT("Blocked");
constexpr const TCHAR* RestoredNoticeText = TEXT("Recuperado respaldo");

// 1 to MaxNameChars characters, each a letter, a digit, '_' or '-'.
bool IsSafeName(const FString& Name);
// The verdict line with no whitespace and no line end: {"pass":..,"blocked":..,"probe":"<name>"}.
FString MakeVerdictLine(bool bPass, bool bBlocked, const FString& Name);
} // namespace KVStartupProbe

// Judges Instance's start-up against Name, writes the verdict (the folder is made when missing) and fills the
// outcome. Writes nothing for a refused name; a failed write leaves bWritten false and the failure exit code.
// Does not log and does not quit: the caller does both.
FKVProbeOutcome RunStartupProbe(const UKVGameInstance& Instance, const FString& Name);
