#pragma once

// FParse: reads switches and options from a command line (usually FCommandLine::Get()). Rules:
// - Words are separated by blanks, tabs, CR or LF outside double quotes; matching is ASCII case-insensitive
//   and only at the start of a word, never inside a quoted value.
// - A switch is a whole word: "-" or "/" then the name, nothing after it ("-KRVLAutoTest" does not match
//   "-KRVLAutoTestX" or "-KRVLAutoTest=1").
// - An option is a word that starts with its match text (for example "KRVLSaveRoot="), optionally after one "-"
//   or "/". Its value runs to the next blank or comma; a value that opens with a double quote runs to the
//   closing quote (or the end of the line) and loses its quotes. "-Name=" with nothing after it is present
//   with an empty value, which differs from absent. The first occurrence wins.
// The name or match text may be given with or without its leading "-" or "/".

#include "Core/CoreTypes.h"
#include "Core/String.h"

struct FParse
{
	// True when the switch Name is present. A null stream or an empty name gives false.
	static bool Param(const TCHAR* Stream, const TCHAR* Name);

	// True when the option is present; OutValue gets its text (possibly empty). False when absent, with OutValue
	// untouched. bStopOnComma false lets an unquoted value run past commas to the next blank.
	[[nodiscard]] static bool Value(const TCHAR* Stream, const TCHAR* Match, FString& OutValue,
		bool bStopOnComma = true);
	// The option's value as a whole decimal integer (optional sign, digits only, in range). False when absent or
	// not such a number, with OutValue untouched; a bad first occurrence is not skipped for a later one.
	[[nodiscard]] static bool Value(const TCHAR* Stream, const TCHAR* Match, int32& OutValue);
	[[nodiscard]] static bool Value(const TCHAR* Stream, const TCHAR* Match, int64& OutValue);
};
