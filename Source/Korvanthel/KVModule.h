#pragma once

// The game module's one registration point: the package "/Script/Korvanthel", its classes and its saved
// structures, and the start-up settings the engine needs from the game. The launcher calls these before any
// world exists or any save is loaded.

struct FEngineStartupParams;

// Registers the package, the game's classes and the thirteen saved structures; calling it again does nothing.
void KVRegisterModule();

// Registers the module and names the game's classes in the engine's start-up settings: UKVGameInstance as the
// game instance.
void KVConfigureStartup(FEngineStartupParams& Params);
