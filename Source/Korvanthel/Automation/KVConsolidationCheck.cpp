#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunConsolidationTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLConsolidationTest"), KVCheckPlaceholder::FinishedPhase);
}
