#pragma once

// What a module's start-up hook hands the engine loop. Each executable's main calls its module's hook once,
// before the game instance and any world exist; the hook registers the module's script package, classes and
// structures (RegisterScriptPackage, RegisterClasses, RegisterStructs) and names the game instance and game mode
// classes here. There are no configuration files: this is the only place those choices are made.

#include "Core/String.h"

class UClass;

struct FEngineModuleStartup
{
	FString ModuleName;                  // for the start-up log line and the log file's name (<ModuleName>.log)
	UClass* GameInstanceClass = nullptr; // a UGameInstance class; nullptr keeps UGameInstance
	UClass* GameModeClass = nullptr;     // an AGameModeBase class; nullptr keeps AGameModeBase
};
