/*
 * Stops a clarity run at phase 99 through the shared placeholder.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunClarityTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLClarityTest"), KVCheckPlaceholder::FinishedPhase);
}
