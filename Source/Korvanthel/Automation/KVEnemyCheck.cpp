/*
 * Hands the enemy test to the shared placeholder under its switch name.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunEnemyTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLEnemyTest"), KVCheckPlaceholder::OneStepPhase);
}
