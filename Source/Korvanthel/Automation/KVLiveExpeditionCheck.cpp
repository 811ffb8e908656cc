/*
 * Forwards the live expedition test to RunCheckPlaceholder; the checkpoint member has no effect.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunLiveExpeditionTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLLiveExpedition"), KVCheckPlaceholder::FinishedPhase);
}

void AKVGameMode::WriteLiveCheckpoint() {}
