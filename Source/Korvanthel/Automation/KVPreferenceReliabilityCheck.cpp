/*
 * Hands the game mode, an option text and the finished phase to the shared placeholder runner.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunPreferenceReliabilityTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLPreferenceReliability"), KVCheckPlaceholder::FinishedPhase);
}
