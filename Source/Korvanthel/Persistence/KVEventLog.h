#pragma once

// The player event log: "events.jsonl" in the profile folder, UTF-8 without byte-order mark, one condensed JSON
// object per line ended by CR LF, with the keys "utc", "kind", "detail", "qa", "automation", "runId" in that order.
// The file only grows. UKVGameInstance::LogEvent appends to it; the kinds below are the only ones logged.

#include "Core/CoreTypes.h"
#include "Core/String.h"

class UKVProfile;

namespace KVEventKind
{
inline constexpr const TCHAR* MissionStart = TEXT("mission_start");   // a real expedition starts
inline constexpr const TCHAR* TrainingStart = TEXT("training_start"); // a training run starts
inline constexpr const TCHAR* ObjectiveComplete = TEXT("objective_complete");
inline constexpr const TCHAR* TrialReset = TEXT("trial_reset");       // a training scene is restarted
inline constexpr const TCHAR* DefenseUse = TEXT("defense_use");       // frontal guard raised
inline constexpr const TCHAR* UtilityUse = TEXT("utility_use");       // pulse radar fired
inline constexpr const TCHAR* CraftStart = TEXT("craft_start");       // a fabrication order starts
inline constexpr const TCHAR* ModCount = TEXT("mod_count");           // mod copies mounted on a piece changed
inline constexpr const TCHAR* UpgradeStart = TEXT("upgrade_start");   // an upgrade order starts
inline constexpr const TCHAR* Extract = TEXT("extract");              // a run is settled as extracted
inline constexpr const TCHAR* TrainingEnd = TEXT("training_end");     // a training run is settled
inline constexpr const TCHAR* Failure = TEXT("failure");              // a run is settled as lost
inline constexpr const TCHAR* HumanFeedback = TEXT("human_feedback"); // the menu's feedback form was sent
} // namespace KVEventKind

// The log's file name inside the profile folder.
inline constexpr const TCHAR* KVEventLogFileName = TEXT("events.jsonl");

// One line of the log, CR LF included. UtcIso8601 is the time as "YYYY-MM-DDTHH:MM:SS.mmmZ"; "runId" is the
// profile's Run Id as 32 upper-case hexadecimal digits (zeros when no run was ever started), or empty without a
// profile. Kind and Detail are JSON-escaped by the condensed writer.
FString FormatEventLogLine(const FString& UtcIso8601, const FString& Kind, const FString& Detail, bool bQaProfile,
	bool bAutomation, const UKVProfile* Profile);
