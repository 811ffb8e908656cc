#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/DateTime.h"
#include "Core/FileHelper.h"
#include "Core/PlatformClock.h"

#include "Korvanthel/Persistence/KVEventLog.h"

void UKVGameInstance::LogEvent(const FString& Kind, const FString& Detail)
{
	FString LogPath;
	if (!MakeProfilePath(KVEventLogFileName, LogPath))
	{
		return;
	}
	const FString Line =
		FormatEventLogLine(FDateTime::FromUnixMilliseconds(GetClock().GetUtcUnixMilliseconds()).ToIso8601(), Kind,
			Detail, bQaProfile, bAutomation, Profile.Get());
	// A lost event line must not disturb the operation that logged it; the file helper has logged the cause.
	static_cast<void>(FFileHelper::AppendStringToFile(Line, LogPath));
}
