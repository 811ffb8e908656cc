/*
 * Hands the expedition test to the shared placeholder under its switch name.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunExpeditionTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLExpeditionTest"), KVCheckPlaceholder::OneStepPhase);
}
