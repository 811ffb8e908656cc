/*
 * Passes this game mode, an option text and FinishedPhase to RunCheckPlaceholder.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunSettingsTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLSettingsTest"), KVCheckPlaceholder::FinishedPhase);
}
