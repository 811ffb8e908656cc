/*
 * Splits a console line into a name and an argument and runs it. Exec handles quitting, the frame
 * limit and vertical sync itself and passes other names to ExecQualityKnob, which either matches a
 * knob or logs the command as unknown. Vertical sync and the knobs leave integers in
 * ConsoleVariables, where GetConsoleVariableInt finds them; the frame limit is not stored there.
 */
#include "Engine/GameEngine.h"

#include "Engine/EngineLog.h"

#include "QualityKnobs.h"

namespace
{
// Each quality knob takes a level 0 (low) to 4 (cinematic).
constexpr int32 MaxQualityLevel = 4;
constexpr int32 MinScreenPercentage = 10;
constexpr int32 MaxScreenPercentage = 400;

// Writers and readers of ConsoleVariables both go through this key, so "R.VSYNC" and "r.vsync"
// reach one entry.
FString ConsoleKey(const FString& Name)
{
	return Name.ToLower();
}

// On failure bOutValue keeps its old value; "2" is refused although it parses.
bool ParseSwitch(const FString& Text, bool& bOutValue)
{
	int32 Value = 0;
	if (!Text.TryParseInt32(Value) || (Value != 0 && Value != 1))
	{
		return false;
	}
	bOutValue = Value == 1;
	return true;
}
} // namespace

bool UGameEngine::Exec(const FString& Command, FString* OutReply)
{
	const FString Trimmed = Command.TrimStartAndEnd();
	FString Name = Trimmed;
	FString Argument;
	// Only the first space splits: "t.MaxFPS   60" gives the name "t.MaxFPS" and, after the second
	// trim, the argument "60".
	const int32 Blank = Trimmed.FindChar(u' ');
	if (Blank != INDEX_NONE)
	{
		Name = Trimmed.Left(Blank);
		Argument = Trimmed.Mid(Blank + 1).TrimStartAndEnd();
	}
	auto Reply = [OutReply](const FString& Text)
	{
		if (OutReply != nullptr)
		{
			*OutReply = Text;
		}
	};
	// Returns false so that a caller can log and fail in one statement; OutReply stays untouched.
	auto Refuse = [&Trimmed](const TCHAR* Why)
	{
		UE_LOG(LogEngine, Warning, TEXT("Console command '%s' ignored: %s"), *Trimmed, Why);
		return false;
	};

	if (Name.IsEmpty())
	{
		return false;
	}
	if (Name.Equals(TEXT("quit"), ESearchCase::IgnoreCase) || Name.Equals(TEXT("exit"), ESearchCase::IgnoreCase))
	{
		// An argument is not read, so "quit 3" still requests exit code 0.
		RequestExit();
		Reply(TEXT("Quitting"));
		return true;
	}
	if (Name.Equals(TEXT("t.MaxFPS"), ESearchCase::IgnoreCase))
	{
		if (Argument.IsEmpty())
		{
			Reply(FString::Printf(TEXT("t.MaxFPS = %g"), static_cast<double>(GetMaxFPS())));
			return true;
		}
		double Value = 0.0;
		if (!Argument.TryParseDouble(Value) || Value < 0.0)
		{
			return Refuse(TEXT("the limit is a number of frames per second, 0 for none"));
		}
		SetMaxFPS(static_cast<float>(Value));
		// The reply reads the limit back, so it shows what SetMaxFPS kept rather than what was
		// typed.
		Reply(FString::Printf(TEXT("t.MaxFPS = %g"), static_cast<double>(GetMaxFPS())));
		return true;
	}
	if (Name.Equals(TEXT("r.VSync"), ESearchCase::IgnoreCase))
	{
		if (Argument.IsEmpty())
		{
			Reply(FString::Printf(TEXT("r.VSync = %d"), IsVSyncEnabled() ? 1 : 0));
			return true;
		}
		bool bEnabled = false;
		if (!ParseSwitch(Argument, bEnabled))
		{
			return Refuse(TEXT("the value is 0 or 1"));
		}
		SetVSyncEnabled(bEnabled);
		// Makes the value visible to GetConsoleVariableInt; the query above reads the engine's own
		// flag, not this entry.
		ConsoleVariables.Add(ConsoleKey(Name), bEnabled ? 1 : 0);
		Reply(FString::Printf(TEXT("r.VSync = %d"), bEnabled ? 1 : 0));
		return true;
	}
	return ExecQualityKnob(Name, Argument, OutReply);
}

bool UGameEngine::ExecQualityKnob(const FString& Name, const FString& Value, FString* OutReply)
{
	int32 MinValue = 0;
	int32 MaxValue = MaxQualityLevel;
	// Stays null until a name matches, then holds the table's spelling, which the replies use
	// whatever case was typed.
	const TCHAR* KnownName = nullptr;
	for (const TCHAR* Knob : QualityKnobNames)
	{
		if (Name.Equals(Knob, ESearchCase::IgnoreCase))
		{
			KnownName = Knob;
		}
	}
	if (KnownName == nullptr && Name.Equals(TEXT("r.ScreenPercentage"), ESearchCase::IgnoreCase))
	{
		KnownName = TEXT("r.ScreenPercentage");
		MinValue = MinScreenPercentage;
		MaxValue = MaxScreenPercentage;
	}
	if (KnownName == nullptr)
	{
		UE_LOG(LogEngine, Warning, TEXT("Unknown console command '%s' ignored"), *Name);
		return false;
	}
	const FString Key = ConsoleKey(Name);
	if (Value.IsEmpty())
	{
		if (OutReply != nullptr)
		{
			*OutReply = FString::Printf(TEXT("%s = %d"), KnownName, GetConsoleVariableInt(Name));
		}
		return true;
	}
	int32 Level = 0;
	// The range depends on the name matched above: "r.ScreenPercentage 5" is refused because 5 is
	// below 10, while 400 still passes.
	if (!Value.TryParseInt32(Level) || Level < MinValue || Level > MaxValue)
	{
		UE_LOG(LogEngine, Warning, TEXT("Console command '%s %s' ignored: the value is a whole number in %d..%d"),
			*Name, *Value, MinValue, MaxValue);
		return false;
	}
	// The level is only recorded here; nothing in this method pushes it on.
	ConsoleVariables.Add(Key, Level);
	if (OutReply != nullptr)
	{
		*OutReply = FString::Printf(TEXT("%s = %d"), KnownName, Level);
	}
	return true;
}

int32 UGameEngine::GetConsoleVariableInt(const FString& Name, int32 Default) const
{
	const int32* Value = ConsoleVariables.Find(ConsoleKey(Name));
	// Testing the pointer keeps a stored 0 distinct from a variable that was never set.
	return Value != nullptr ? *Value : Default;
}
