// The game's executable: capture the command line, register the game module (its classes, structures, game
// instance and game mode) and hand the process to the engine loop.

#include "Core/CommandLine.h"
#include "Engine/ModuleStartup.h"
#include "Launch/EngineLoop.h"

#include "Korvanthel/KVModule.h"

int main(int ArgC, char** ArgV)
{
	FCommandLine::Initialize(ArgC, ArgV);
	FEngineModuleStartup Startup;
	RegisterPrimaryGameModule(Startup);
	return FEngineLoop::Run(FCommandLine::Get(), Startup);
}
