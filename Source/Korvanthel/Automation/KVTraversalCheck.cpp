/*
 * Hands the traversal test to RunCheckPlaceholder with FinishedPhase; DeltaSeconds is not used.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunTraversalTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLTraversalTest"), KVCheckPlaceholder::FinishedPhase);
}
