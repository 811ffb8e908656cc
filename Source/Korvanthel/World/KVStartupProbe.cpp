/*
 * Turns the state of a started game instance into a pass or fail verdict and stores it as a small
 * JSON file. RunStartupProbe fills the outcome as a failure first, and each early return leaves it
 * so; only a completed write replaces the exit code, verdict and log line. The name is checked
 * before it becomes part of a path.
 */
#include "Korvanthel/World/KVStartupProbe.h"

#include "Core/FileHelper.h"
#include "Core/JsonObject.h"
#include "Core/JsonSerializer.h"
#include "Core/JsonValue.h"

#include "Korvanthel/Persistence/KVGameInstance.h"

namespace
{
bool IsNameChar(TCHAR Char)
{
	return (Char >= TEXT('A') && Char <= TEXT('Z')) || (Char >= TEXT('a') && Char <= TEXT('z'))
		|| (Char >= TEXT('0') && Char <= TEXT('9')) || Char == TEXT('_') || Char == TEXT('-');
}

// The name as the inside of a JSON string (quotes, backslashes and control characters escaped).
FString EscapeForLog(const FString& Name)
{
	FString Quoted;
	if (!FJsonSerializer::SerializeValue(*FJsonValue::MakeString(Name), Quoted, EJsonPrintStyle::Condensed)
		|| Quoted.Len() < 2)
	{
		return FString();
	}
	// Cuts off the surrounding quotes: a"b serializes to the six characters "a\"b", and Mid(1, 4)
	// keeps a\"b.
	return Quoted.Mid(1, Quoted.Len() - 2);
}

FString MakeLogLine(const FString& Name, bool bPass)
{
	return FString::Printf(TEXT("KRVL_PROBE %s: %s"), *EscapeForLog(Name), bPass ? TEXT("PASS") : TEXT("FAIL"));
}
} // namespace

bool KVStartupProbe::IsSafeName(const FString& Name)
{
	if (Name.IsEmpty() || Name.Len() > MaxNameChars)
	{
		return false;
	}
	for (int32 Index = 0; Index < Name.Len(); ++Index)
	{
		if (!IsNameChar(Name[Index]))
		{
			return false;
		}
	}
	return true;
}

FString KVStartupProbe::MakeVerdictLine(bool bPass, bool bBlocked, const FString& Name)
{
	FJsonObject Verdict;
	Verdict.SetBoolField(TEXT("pass"), bPass);
	Verdict.SetBoolField(TEXT("blocked"), bBlocked);
	Verdict.SetStringField(TEXT("probe"), Name);
	FString Line;
	if (!FJsonSerializer::Serialize(Verdict, Line, EJsonPrintStyle::Condensed))
	{
		return FString();
	}
	return Line;
}

FKVProbeOutcome RunStartupProbe(const UKVGameInstance& Instance, const FString& Name)
{
	FKVProbeOutcome Outcome;
	Outcome.ExitCode = KVStartupProbe::ProbeFailedExitCode;
	Outcome.LogLine = MakeLogLine(Name, false);
	if (!KVStartupProbe::IsSafeName(Name))
	{
		return Outcome;
	}
	const bool bExpectBlocked = Name.Equals(KVStartupProbe::BlockedName, ESearchCase::IgnoreCase);
	const bool bBlocked = Instance.bSaveBlocked;
	// "blocked" passes when saving is blocked, whatever the notice says. "Restore1" needs saving
	// unblocked and the restored text in Notice.
	const bool bPass = bExpectBlocked == bBlocked
		&& (bExpectBlocked || Instance.Notice.Contains(KVStartupProbe::RestoredNoticeText, ESearchCase::IgnoreCase));
	if (!Instance.MakeProfilePath(FString::Printf(TEXT("Evidence/probe-%s.json"), *Name), Outcome.FilePath))
	{
		return Outcome;
	}
	const FString Line = KVStartupProbe::MakeVerdictLine(bPass, bBlocked, Name);
	// After a failed write FilePath stays filled, while bPass and the log line still report
	// failure even if the judgement was a pass.
	if (Line.IsEmpty() || !FFileHelper::SaveStringToFile(Line, Outcome.FilePath, EEncodingOptions::AutoDetect))
	{
		return Outcome;
	}
	Outcome.bWritten = true;
	Outcome.bPass = bPass;
	Outcome.ExitCode = 0;
	Outcome.LogLine = MakeLogLine(Name, bPass);
	return Outcome;
}
