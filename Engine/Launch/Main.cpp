// The executable's entry: capture the command line and hand the process to the engine loop.

#include "Core/CommandLine.h"
#include "Launch/EngineLoop.h"

int main(int ArgC, char** ArgV)
{
	FCommandLine::Initialize(ArgC, ArgV);
	return FEngineLoop::Run(FCommandLine::Get());
}
