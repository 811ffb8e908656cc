/*
 * Hands the weapon timing test to RunCheckPlaceholder with FinishedPhase; DeltaSeconds is not
 * used.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

void AKVGameMode::RunWeaponTimingTest(float DeltaSeconds)
{
	RunCheckPlaceholder(*this, TEXT("-KRVLWeaponTimingTest"), KVCheckPlaceholder::FinishedPhase);
}
