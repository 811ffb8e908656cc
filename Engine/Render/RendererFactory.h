#pragma once

// The launcher's renderer: with -NoRender the no-GL renderer (canvas and widgets still measure text), otherwise
// the GL renderer in a window or offscreen (-Offscreen, or no display). nullptr when GL cannot start.

#include "Engine/EngineOptions.h"
#include "Engine/Renderer.h"

#include <memory>

std::unique_ptr<IRenderer> CreatePlatformRenderer(const FEngineOptions& Options);
