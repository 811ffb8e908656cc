#pragma once

// The game module's one registration point: the package "/Script/Korvanthel", its classes and its saved
// structures. The executable's main (Source/Main.cpp) calls the start-up hook RegisterPrimaryGameModule before
// any world exists or any save is loaded; it runs the registration and names the game's classes for the engine.

struct FEngineModuleStartup;

// Registers the package, the game's classes and the thirteen saved structures; calling it again does nothing.
void KVRegisterModule();

// The game's start-up hook: registers the module and names UKVGameInstance as the engine's game instance class.
void RegisterPrimaryGameModule(FEngineModuleStartup& Startup);
