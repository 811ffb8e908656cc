/*
 * Looks up switches and options by scanning the raw command line afresh on each call; nothing is
 * cached. One word walker finds the candidate words and hands them to a callback, which accepts or
 * refuses them, and the first accepted word ends the scan. Switch lookup demands that the word
 * ends after the name, while option lookup reads what follows the match as the value. The integer
 * forms parse that text and write their output only on success.
 */
#include "Core/Parse.h"

namespace
{
bool IsSeparatorBlank(TCHAR Unit)
{
	return Unit == u' ' || Unit == u'\t' || Unit == u'\r' || Unit == u'\n';
}

bool IsSwitchPrefix(TCHAR Unit)
{
	return Unit == u'-' || Unit == u'/';
}

const TCHAR* SkipSwitchPrefix(const TCHAR* Name)
{
	return (Name != nullptr && IsSwitchPrefix(Name[0])) ? Name + 1 : Name;
}

// Length of the ASCII case-insensitive match of Pattern at Text, or -1 when Text does not start with it.
int32 MatchPrefixIgnoreCase(const TCHAR* Text, const TCHAR* Pattern)
{
	int32 Index = 0;
	for (; Pattern[Index] != 0; ++Index)
	{
		// Stopping at the end of Text keeps the next index from reading past its terminator.
		if (Text[Index] == 0 || FChar::ToUpper(Text[Index]) != FChar::ToUpper(Pattern[Index]))
		{
			return -1;
		}
	}
	return Index;
}

// Calls Visit(WordStart) for the start of every word outside quotes, in order, until Visit returns true.
template <typename FVisit>
bool ForEachWordStart(const TCHAR* Stream, FVisit&& Visit)
{
	bool bInQuotes = false;
	bool bAtWordStart = true;
	for (const TCHAR* Cursor = Stream; *Cursor != 0; ++Cursor)
	{
		if (!bInQuotes && IsSeparatorBlank(*Cursor))
		{
			bAtWordStart = true;
			continue;
		}
		// Visit runs before the quote state is updated, so a word that opens with a quote is
		// visited at the quote itself. In -Name="a -b" only the first character starts a word; an
		// unclosed quote hides the rest of the line.
		if (bAtWordStart && !bInQuotes && Visit(Cursor))
		{
			return true;
		}
		bAtWordStart = false;
		if (*Cursor == u'"')
		{
			bInQuotes = !bInQuotes;
		}
	}
	return false;
}

// The value that starts at Cursor (just after the match text).
FString ReadValue(const TCHAR* Cursor, bool bStopOnComma)
{
	FString Result;
	if (*Cursor == u'"')
	{
		// Inside quotes, blanks and commas belong to the value, whatever bStopOnComma says.
		++Cursor;
		while (*Cursor != 0 && *Cursor != u'"')
		{
			Result += *Cursor;
			++Cursor;
		}
		return Result;
	}
	while (*Cursor != 0 && !IsSeparatorBlank(*Cursor) && !(bStopOnComma && *Cursor == u','))
	{
		Result += *Cursor;
		++Cursor;
	}
	return Result;
}

// Finds the first option word for Match and returns its value text.
bool FindValue(const TCHAR* Stream, const TCHAR* Match, bool bStopOnComma, FString& OutValue)
{
	const TCHAR* Pattern = SkipSwitchPrefix(Match);
	// An empty pattern would match at the start of any word, so it is refused, also when Match was
	// just "-" or "/".
	if (Stream == nullptr || Pattern == nullptr || Pattern[0] == 0)
	{
		return false;
	}
	return ForEachWordStart(Stream,
		[&](const TCHAR* Word)
		{
			const TCHAR* Body = IsSwitchPrefix(Word[0]) ? Word + 1 : Word;
			const int32 Matched = MatchPrefixIgnoreCase(Body, Pattern);
			if (Matched < 0)
			{
				return false;
			}
			// The value starts right after the matched text, so Match has to bring its own "=":
			// "Num=" on "-Num=12" leaves the cursor at "12".
			OutValue = ReadValue(Body + Matched, bStopOnComma);
			return true;
		});
}
} // namespace

bool FParse::Param(const TCHAR* Stream, const TCHAR* Name)
{
	const TCHAR* Pattern = SkipSwitchPrefix(Name);
	if (Stream == nullptr || Pattern == nullptr || Pattern[0] == 0)
	{
		return false;
	}
	return ForEachWordStart(Stream,
		[Pattern](const TCHAR* Word)
		{
			// The prefix is required here, whereas FindValue treats it as optional.
			if (!IsSwitchPrefix(Word[0]))
			{
				return false;
			}
			const int32 Matched = MatchPrefixIgnoreCase(Word + 1, Pattern);
			if (Matched < 0)
			{
				return false;
			}
			const TCHAR After = Word[1 + Matched];
			return After == 0 || IsSeparatorBlank(After);
		});
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, FString& OutValue, bool bStopOnComma)
{
	return FindValue(Stream, Match, bStopOnComma, OutValue);
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, int32& OutValue)
{
	FString Text;
	if (!FindValue(Stream, Match, true, Text))
	{
		return false;
	}
	int64 Parsed = 0;
	// Parsing in 64 bits lets an oversized number be noticed: 3000000000 parses, then fails the
	// range test instead of wrapping.
	if (!Text.TryParseInt64(Parsed) || Parsed < INT32_MIN || Parsed > INT32_MAX)
	{
		return false;
	}
	OutValue = static_cast<int32>(Parsed);
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, int64& OutValue)
{
	FString Text;
	if (!FindValue(Stream, Match, true, Text))
	{
		return false;
	}
	// Parsed into a local so that a failed parse leaves OutValue alone.
	int64 Parsed = 0;
	if (!Text.TryParseInt64(Parsed))
	{
		return false;
	}
	OutValue = Parsed;
	return true;
}
