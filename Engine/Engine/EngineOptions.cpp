/*
 * Turns a command line into engine options, starting from the defaults and overwriting only what a
 * usable flag supplies. Numbers share one bounded reader, which keeps the default and adds a
 * warning when a value does not qualify.
 */
#include "Engine/EngineOptions.h"

#include "Core/Parse.h"

namespace
{
void ReadBoundedInt(const TCHAR* CommandLine, const TCHAR* Match, int32 MinValue, int32 MaxValue, int32& InOutValue,
	TArray<FString>* OutWarnings)
{
	// Reading the text first separates an absent flag, which returns silently, from a bad one,
	// which the warning quotes. ResX=32 is below 64, so ResX stays 1280.
	FString Text;
	if (!FParse::Value(CommandLine, Match, Text))
	{
		return;
	}
	int32 Value = 0;
	if (!FParse::Value(CommandLine, Match, Value) || Value < MinValue || Value > MaxValue)
	{
		if (OutWarnings != nullptr)
		{
			OutWarnings->Add(FString::Printf(TEXT("-%s%s is not a whole number in %d..%d; keeping %d"), Match, *Text,
				MinValue, MaxValue, InOutValue));
		}
		return;
	}
	InOutValue = Value;
}
} // namespace

FEngineOptions FEngineOptions::Parse(const TCHAR* CommandLine, TArray<FString>* OutWarnings)
{
	FEngineOptions Options;
	if (CommandLine == nullptr)
	{
		return Options;
	}
	Options.bNoRender = FParse::Param(CommandLine, TEXT("NoRender"));
	Options.bOffscreen = FParse::Param(CommandLine, TEXT("Offscreen"));
	Options.bUnpaced = FParse::Param(CommandLine, TEXT("Unpaced"));
	ReadBoundedInt(CommandLine, TEXT("ResX="), MinResolution, MaxResolution, Options.ResX, OutWarnings);
	ReadBoundedInt(CommandLine, TEXT("ResY="), MinResolution, MaxResolution, Options.ResY, OutWarnings);
	// The upper bound is the largest int32; the lower is 1 because 0 already means that the option
	// is off.
	ReadBoundedInt(CommandLine, TEXT("ExitAfterFrames="), 1, 0x7fffffff, Options.ExitAfterFrames, OutWarnings);
	ReadBoundedInt(CommandLine, TEXT("ScreenshotAtFrame="), 1, 0x7fffffff, Options.ScreenshotAtFrame, OutWarnings);
	FString Path;
	if (FParse::Value(CommandLine, TEXT("ScreenshotPath="), Path, false))
	{
		if (Path.IsEmpty())
		{
			if (OutWarnings != nullptr)
			{
				OutWarnings->Add(FString(TEXT("-ScreenshotPath= without a file; keeping the default path")));
			}
		}
		else
		{
			Options.ScreenshotPath = Path;
		}
	}
	return Options;
}
