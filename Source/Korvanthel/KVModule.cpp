#include "Korvanthel/KVModule.h"

#include "CoreUObject/Reflection.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVTypes.h"

void KVRegisterModule()
{
	KVRegisterScriptPackage(TEXT("/Script/Korvanthel"));
	KVRegisterStructs<FKVSlot, FKVLoadout, FKVPiece, FKVModCopy, FKVOrder, FKVChunk, FKVObjective, FKVEnemyState,
		FKVPropState, FKVHitRecord, FKVShotState, FKVPlayerState, FKVRun>();
	KVRegisterClasses<UKVProfile>();
}
