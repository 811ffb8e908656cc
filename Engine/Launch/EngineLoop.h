#pragma once

// FEngineLoop: the life of the process after its module registered itself (each executable's main calls its
// module's start-up hook, then Run). Run reads the engine flags (EngineOptions.h), starts the engine (game instance Init, then the
// world), runs frames until a quit request, shuts down (end of play of every actor, then the game instance's
// Shutdown), releases every object and returns the exit code: 0 after a normal quit, 1 when start-up failed.

#include "Core/CoreTypes.h"
#include "Core/String.h"
#include "Engine/EngineOptions.h"
#include "Engine/ModuleStartup.h"
#include "Engine/Renderer.h"

#include <memory>

class FEngineLoop
{
public:
	static constexpr int32 StartupFailedExitCode = 1;

	static int32 Run(const TCHAR* CommandLine, const FEngineModuleStartup& Startup);

	// The renderer the flags ask for: a window, offscreen, or the no-GL form under -NoRender. nullptr when it
	// cannot start (start-up then fails).
	static std::unique_ptr<IRenderer> CreateRenderer(const FEngineOptions& Options);
};
