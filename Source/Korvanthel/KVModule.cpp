#include "Korvanthel/KVModule.h"

#include "CoreUObject/Reflection.h"
#include "Engine/ModuleStartup.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVTypes.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/UI/KVHUD.h"
#include "Korvanthel/UI/KVUI.h"
#include "Korvanthel/World/KVGameMode.h"

void KVRegisterModule()
{
	// The menu's text style starts from the engine defaults; every rebuild overwrites it.
	KVUI::InitMenuTextStyle();
	RegisterScriptPackage(TEXT("/Script/Korvanthel"));
	RegisterStructs<FKVSlot, FKVLoadout, FKVPiece, FKVModCopy, FKVOrder, FKVChunk, FKVObjective, FKVEnemyState,
		FKVPropState, FKVHitRecord, FKVShotState, FKVPlayerState, FKVRun>();
	RegisterClasses<UKVGameInstance, UKVProfile>();
	// The actor classes, in the order the game mode's package lists them.
	RegisterClasses<AKVPawn, AKVEnemy, AKVProp, AKVProjectile, AKVController, AKVHUD, AKVGameMode>();
}

void RegisterPrimaryGameModule(FEngineModuleStartup& Startup)
{
	KVRegisterModule();
	Startup.ModuleName = TEXT("Korvanthel");
	Startup.GameInstanceClass = UKVGameInstance::StaticClass();
	Startup.GameModeClass = AKVGameMode::StaticClass();
}
