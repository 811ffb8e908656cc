/*
 * Builds one event as a JSON object in memory and returns it as a finished log line; writing it to
 * the file is left to the caller.
 */
#include "Korvanthel/Persistence/KVEventLog.h"

#include "Core/JsonObject.h"
#include "Core/JsonSerializer.h"

#include "Korvanthel/Data/KVProfile.h"

namespace
{
constexpr const TCHAR* LineEnd = TEXT("\r\n");
} // namespace

FString FormatEventLogLine(const FString& UtcIso8601, const FString& Kind, const FString& Detail, bool bQaProfile,
	bool bAutomation, const UKVProfile* Profile)
{
	FJsonObject Event;
	Event.SetStringField(TEXT("utc"), UtcIso8601);
	Event.SetStringField(TEXT("kind"), Kind);
	Event.SetStringField(TEXT("detail"), Detail);
	Event.SetBoolField(TEXT("qa"), bQaProfile);
	Event.SetBoolField(TEXT("automation"), bAutomation);
	Event.SetStringField(TEXT("runId"), Profile != nullptr ? Profile->Run.Id.ToString() : FString());
	FString Line;
	// Strings and booleans only: the condensed writer cannot refuse this object.
	static_cast<void>(FJsonSerializer::Serialize(Event, Line, EJsonPrintStyle::Condensed));
	// Added after serialising, so it stays a real separator, while a line break inside Detail is
	// escaped and cannot split the event.
	Line += LineEnd;
	return Line;
}
