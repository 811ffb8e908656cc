#include "Korvanthel/KVModule.h"

#include "CoreUObject/Reflection.h"
#include "Engine/GameEngine.h"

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

void KVConfigureStartup(FEngineStartupParams& Params)
{
	KVRegisterModule();
	Params.GameInstanceClass = UKVGameInstance::StaticClass();
}
