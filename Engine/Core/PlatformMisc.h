#pragma once

// FPlatformMisc: environment variables. Tests replace a variable for the process with an override instead of
// changing the real environment; overrides are kept by the engine and never passed to child processes.

#include "Core/CoreTypes.h"
#include "Core/String.h"

struct FPlatformMisc
{
	// The variable's value (UTF-8 decoded), or empty when unset. An override, when one exists, wins.
	static FString GetEnvironmentVariable(const TCHAR* Name);
	// Makes GetEnvironmentVariable(Name) return Value; a null Value makes the variable read as unset.
	static void SetEnvironmentVariableOverride(const TCHAR* Name, const TCHAR* Value);
	// Removes every override.
	static void ClearEnvironmentVariableOverrides();
};
