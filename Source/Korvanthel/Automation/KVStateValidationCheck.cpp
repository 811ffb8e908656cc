#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunStateValidationTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLStateValidation"), KVCheckPlaceholder::OneStepPhase);
}
