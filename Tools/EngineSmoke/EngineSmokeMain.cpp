// KVEngineSmoke: the engine without the game. It runs the launcher's frame loop on a lit test scene, so the
// renderer, the HUD canvas, the widget layer and the quit path are exercised by a program that links no game code.

#include "Core/CommandLine.h"
#include "Engine/ModuleStartup.h"
#include "EngineSmoke/SmokeModule.h"
#include "Launch/EngineLoop.h"

int main(int ArgC, char** ArgV)
{
	FCommandLine::Initialize(ArgC, ArgV);
	FEngineModuleStartup Startup;
	RegisterEngineSmokeModule(Startup);
	return FEngineLoop::Run(FCommandLine::Get(), Startup);
}
