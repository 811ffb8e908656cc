// The executable's entry: capture the command line, let the game module register itself, and hand the process
// to the engine loop. The hook is called from here so that the linker, reading this object first, takes the
// game library's RegisterPrimaryGameModule (linked before the launcher) over the launcher's placeholder.

#include "Core/CommandLine.h"
#include "Engine/ModuleStartup.h"
#include "Launch/EngineLoop.h"

int main(int ArgC, char** ArgV)
{
	FCommandLine::Initialize(ArgC, ArgV);
	FEngineModuleStartup Startup;
	RegisterPrimaryGameModule(Startup);
	return FEngineLoop::Run(FCommandLine::Get(), Startup);
}
