// Groups of the repair check that are not built yet: each logs "KRVL check not built: -KRVLRepairCase=<group>"
// and records nothing.

#include "Core/Logging.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"

#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVRepairCheck.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
void NotBuilt(AKVGameMode& Mode, const TCHAR* Group, bool bExit)
{
	UE_LOG(LogTemp, Warning, TEXT("KRVL check not built: -KRVLRepairCase=%s"), Group);
	if (bExit)
	{
		const UWorld* const World = Mode.GetWorld();
		RequestAutomationExit(World != nullptr ? World->GetEngine() : nullptr);
	}
}
} // namespace

void AKVGameMode::RunSoakCase(float DeltaSeconds)
{
	(void)DeltaSeconds;
	if (TestPhase == 0)
	{
		TestPhase = 99;
		NotBuilt(*this, TEXT("soak"), true);
	}
}
