#pragma once

// The start-up hook of the primary game module. The executable calls RegisterPrimaryGameModule once, before
// the game instance and any world exist; the game registers its script package, classes and structures there
// (RegisterScriptPackage, RegisterClasses, RegisterStructs) and names its game instance and game mode
// classes. There are no configuration files: this is the only place those choices are made.

#include "Core/String.h"

class UClass;

struct FEngineModuleStartup
{
	FString ModuleName;                  // for the start-up log line
	UClass* GameInstanceClass = nullptr; // a UGameInstance class; nullptr keeps UGameInstance
	UClass* GameModeClass = nullptr;     // an AGameModeBase class; nullptr keeps AGameModeBase
};

// Implemented by the game module. When the executable is linked without a game, the launcher's own
// placeholder stands in.
void RegisterPrimaryGameModule(FEngineModuleStartup& Startup);
