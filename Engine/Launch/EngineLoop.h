#pragma once

// FEngineLoop: the life of the process after the game module registered itself (main calls
// RegisterPrimaryGameModule first, so the linker resolves it from the game library before the launcher's
// placeholder). Run reads the engine flags (EngineOptions.h), starts the engine (game instance Init, then the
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

	// The renderer the flags ask for: the render module's when it is linked (a window, offscreen, or its no-GL
	// form under -NoRender), else the null renderer of the start size. nullptr when the render module's
	// renderer cannot start (start-up then fails).
	static std::unique_ptr<IRenderer> CreateRenderer(const FEngineOptions& Options);
};
