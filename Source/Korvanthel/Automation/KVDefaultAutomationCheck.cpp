/*
 * Each call forwards to the shared placeholder, passing default run name and finished phase.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunDefaultAutomation(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, KVCheckPlaceholder::DefaultRunName, KVCheckPlaceholder::DefaultRunFinishedPhase);
}
