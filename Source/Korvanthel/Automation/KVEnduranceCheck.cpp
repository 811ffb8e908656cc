#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunEnduranceTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLEnduranceTest"), KVCheckPlaceholder::OneStepPhase);
}
