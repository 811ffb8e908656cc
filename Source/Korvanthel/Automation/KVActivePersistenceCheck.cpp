#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunActivePersistenceTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLActivePersistenceTest"), KVCheckPlaceholder::FinishedPhase);
}
