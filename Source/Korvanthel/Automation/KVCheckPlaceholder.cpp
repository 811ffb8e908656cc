/*
 * Uses TestPhase as a latch: the first call warns, moves it to FinalPhase and requests exit, and
 * the test at the top turns repeated ticks into no-ops.
 */
#include "Korvanthel/Automation/KVCheckPlaceholder.h"

#include "Core/Logging.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"

#include "Korvanthel/World/KVGameMode.h"

void RunCheckPlaceholder(AKVGameMode& GameMode, const TCHAR* Name, int32 FinalPhase)
{
	if (GameMode.TestPhase == FinalPhase)
	{
		return;
	}
	UE_LOG(LogTemp, Warning, TEXT("KRVL check not built: %s"), Name);
	GameMode.TestPhase = FinalPhase;
	UWorld* World = GameMode.GetWorld();
	if (UGameEngine* Engine = World != nullptr ? World->GetEngine() : nullptr)
	{
		Engine->RequestExit();
	}
}
