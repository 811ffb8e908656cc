#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunReportCacheTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLReportCache"), KVCheckPlaceholder::FinishedPhase);
}
