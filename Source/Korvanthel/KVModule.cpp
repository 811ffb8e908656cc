#include "Korvanthel/KVModule.h"

#include "CoreUObject/Reflection.h"
#include "Engine/ModuleStartup.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVTypes.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

void KVRegisterModule()
{
	KVRegisterScriptPackage(TEXT("/Script/Korvanthel"));
	KVRegisterStructs<FKVSlot, FKVLoadout, FKVPiece, FKVModCopy, FKVOrder, FKVChunk, FKVObjective, FKVEnemyState,
		FKVPropState, FKVHitRecord, FKVShotState, FKVPlayerState, FKVRun>();
	KVRegisterClasses<UKVGameInstance, UKVProfile>();
}

void RegisterPrimaryGameModule(FEngineModuleStartup& Startup)
{
	KVRegisterModule();
	Startup.ModuleName = TEXT("Korvanthel");
	Startup.GameInstanceClass = UKVGameInstance::StaticClass();
}
