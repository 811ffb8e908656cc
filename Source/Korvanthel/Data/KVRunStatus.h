#pragma once

// The status code and the Spanish summary of the expedition a profile holds (the current run or the last one
// settled). Both are pure: they read the run and never change it. The menu's report page and the run report
// show the same words.

#include "Core/String.h"

struct FKVRun;

// The machine code of a run: "SAVE_PENDING" while saving is blocked, "NO_EXPEDITION" for a run without id,
// "TRAINING_ACTIVE", "BOSS_DEFEATED_EXTRACTION_PENDING" or "INCOMPLETE" while active, else the settled
// resolution ("EXTRACTED", "TRAINING", "FAILED", "ABANDONED", compared ignoring ASCII case) or "UNKNOWN_LEGACY".
FString GetRunStatusCode(const FKVRun& Run, bool bSaveBlocked);

// The summary the player reads for that code. An active run resumed in this process gets the resumed prefix
// and a line feed before its summary.
FString GetExpeditionStatusText(const FKVRun& Run, bool bSaveBlocked, bool bResumedThisProcess);
