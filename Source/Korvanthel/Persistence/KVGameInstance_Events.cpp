/*
 * Appends one line per event to the log file, stamped straight from GetClock rather than
 * GetProfileClock, so QaClockOffset is not added; returns false when no path can be made.
 */
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/DateTime.h"
#include "Core/FileHelper.h"
#include "Core/PlatformClock.h"

#include "Korvanthel/Persistence/KVEventLog.h"

bool UKVGameInstance::LogEvent(const FString& Kind, const FString& Detail)
{
	FString LogPath;
	if (!MakeProfilePath(KVEventLogFileName, LogPath))
	{
		return false;
	}
	const FString Line =
		FormatEventLogLine(FDateTime::FromUnixMilliseconds(GetClock().GetUtcUnixMilliseconds()).ToIso8601(), Kind,
			Detail, bQaProfile, bAutomation, Profile.Get());
	// The file helper has logged the cause of a failure.
	return FFileHelper::AppendStringToFile(Line, LogPath);
}
