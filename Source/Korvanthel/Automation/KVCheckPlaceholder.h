#pragma once

// The stand-in body of a check driver that is not built yet, so that a run selecting it never hangs: the first
// call logs "KRVL check not built: <switch>" at warning, sets the check's final phase and asks the engine to
// quit (not forced); later calls do nothing.

#include "Core/CoreTypes.h"
#include "Core/String.h"

class AKVGameMode;

namespace KVCheckPlaceholder
{
constexpr int32 FinishedPhase = 99;           // where most checks end
constexpr int32 OneStepPhase = 1;             // one-shot checks end at their first step
constexpr int32 DefaultRunFinishedPhase = 91; // the default automation run
constexpr int32 RobustnessFinishedPhase = 999;
constexpr const TCHAR* DefaultRunName = TEXT("default automation run");
} // namespace KVCheckPlaceholder

// Name is the selecting switch with its "-" ("-KRVLLoreTest"), or the default run's name.
void RunCheckPlaceholder(AKVGameMode& GameMode, const TCHAR* Name, int32 FinalPhase);
