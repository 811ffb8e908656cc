/*
 * Registers the smoke package and then its three classes, and writes the module name and game mode
 * class into the caller's start-up record.
 */
#include "EngineSmoke/SmokeModule.h"

#include "CoreUObject/Reflection.h"
#include "Engine/ModuleStartup.h"
#include "EngineSmoke/SmokeGameMode.h"
#include "EngineSmoke/SmokeHUD.h"
#include "EngineSmoke/SmokePawn.h"

void RegisterEngineSmokeModule(FEngineModuleStartup& Startup)
{
	RegisterScriptPackage(TEXT("/Script/EngineSmoke"));
	RegisterClasses<ASmokeGameMode, ASmokeHUD, ASmokePawn>();
	Startup.ModuleName = TEXT("EngineSmoke");
	Startup.GameModeClass = ASmokeGameMode::StaticClass();
}
