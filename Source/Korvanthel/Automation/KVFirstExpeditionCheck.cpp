#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunFirstExpeditionTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLFirstExpedition"), KVCheckPlaceholder::FinishedPhase);
}
