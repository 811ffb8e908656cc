#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunRepairTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLRepairTest"), KVCheckPlaceholder::OneStepPhase);
}
