/*
 * Forwards the movement test to RunCheckPlaceholder under its switch, with FinishedPhase.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunMovementTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLMovementTest"), KVCheckPlaceholder::FinishedPhase);
}
