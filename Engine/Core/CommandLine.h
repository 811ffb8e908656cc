#pragma once

// FCommandLine: the process command line as one string, without the program name, captured once at start
// (Initialize) and replaceable by tests (Set, Reset). Arguments are joined with one blank; an argument
// holding a blank or tab is quoted: "-Name=value with blanks" becomes -Name="value with blanks" (only the value
// is quoted, so FParse::Value reads it back whole), any other becomes "argument with blanks".
// Game thread only: the pointer from Get stays valid until the next Initialize, Set or Reset.

#include "Core/CoreTypes.h"
#include "Core/String.h"

struct FCommandLine
{
	// Builds the line from argv[1..ArgC-1] (UTF-8) and stores it as both the original and the current line.
	static void Initialize(int32 ArgC, const char* const* ArgV);
	// The current line.
	static const TCHAR* Get();
	// The line Initialize built (empty before Initialize).
	static const TCHAR* GetOriginal();
	// Replaces the current line (tests, tools); the original stays.
	static void Set(const FString& NewCommandLine);
	// Puts the original line back.
	static void Reset();
	// Grows by one at every Initialize, Set and Reset: a value parsed from the line once can tell when the line
	// was replaced and it must be read again.
	static uint32 GetRevision();
	// The line Initialize would build from these arguments.
	static FString BuildFromArgV(int32 ArgC, const char* const* ArgV);
};
