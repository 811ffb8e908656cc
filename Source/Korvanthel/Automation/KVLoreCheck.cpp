/*
 * Forwards the lore test to RunCheckPlaceholder under its switch, with FinishedPhase.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunLoreTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLLoreTest"), KVCheckPlaceholder::FinishedPhase);
}
