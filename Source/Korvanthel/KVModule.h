#pragma once

// The game module's one registration point: the package "/Script/Korvanthel", its classes and its saved
// structures. The executable's start-up hook (RegisterPrimaryGameModule, Engine/ModuleStartup.h) runs it before
// any world exists or any save is loaded, and names UKVGameInstance as the engine's game instance class.

// Registers the package, the game's classes and the thirteen saved structures; calling it again does nothing.
void KVRegisterModule();
