/*
 * Passes this game mode, an option text and RobustnessFinishedPhase to RunCheckPlaceholder.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunRobustnessSuite(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLRobustness"), KVCheckPlaceholder::RobustnessFinishedPhase);
}
