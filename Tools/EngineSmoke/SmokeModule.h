#pragma once

// The engine smoke program's start-up hook: the package "/Script/EngineSmoke" and the lit test scene's game mode.

struct FEngineModuleStartup;

// Registers the smoke classes and names ASmokeGameMode; the game instance stays UGameInstance.
void RegisterEngineSmokeModule(FEngineModuleStartup& Startup);
