#pragma once

// The HUD's Spanish text builders and small rules shared with the menu and the checks: hint titles and texts
// (with the live key labels; no key without a game instance), threat cues, label priority classes and the base terminal pages.

#include "Core/Array.h"
#include "Core/String.h"

class UKVGameInstance;

namespace KVUI
{
// Priority class of an enemy's world label, lower sorts first: 0 locked, 1 winding up an attack, 2 guardian,
// then 3 when finishable and 4 when not.
int32 TargetLabelPriority(bool bLocked, bool bWindingUp, bool bGuardian, bool bFinishable);
} // namespace KVUI

// The four base terminal pages, index i being terminal i: "MISION", "EQUIPO", "FABRICA", "OPCIONES".
const TArray<FString>& GetTerminalPages();

// Counts a threat arriving in Seconds and keeps the nearest with its cue; a non-finite or non-positive time is
// ignored.
void AccumulateNearestThreat(float Seconds, const FString& Cue, int32& InOutCount, float& InOutNearestSeconds,
	FString& InOutNearestCue);

// Hint title and text of a topic 0..4 (empty outside); the text shows the live key of its action, or the game
// instance's fallback label without a game instance.
FString GetHintTopicTitle(int32 Topic);
FString GetHintTopicText(int32 Topic, const UKVGameInstance* GameInstance);

// The warning line of an enemy's attack by kind (the guardian's depends on its attack).
FString GetThreatCueText(int32 EnemyKind, int32 GuardianAttack);
