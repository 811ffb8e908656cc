/*
 * Hands the spatial test to RunCheckPlaceholder with OneStepPhase; DeltaSeconds is not used.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunSpatialTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLSpatialTest"), KVCheckPlaceholder::OneStepPhase);
}
