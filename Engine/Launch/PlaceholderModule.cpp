// The launcher's stand-in for the game module's start-up hook. This file holds nothing else: the linker pulls
// it in only when no game library defined RegisterPrimaryGameModule first (the game is linked before the
// launcher), and the weak definition keeps a repeated library from clashing with the game's.

#include "Engine/ModuleStartup.h"

#include "CoreUObject/Reflection.h"
#include "Launch/PlaceholderGameMode.h"

__attribute__((weak)) void RegisterPrimaryGameModule(FEngineModuleStartup& Startup)
{
	RegisterScriptPackage(TEXT("/Script/Launch"));
	Startup.ModuleName = TEXT("Placeholder");
	Startup.GameModeClass = APlaceholderGameMode::StaticClass();
}
