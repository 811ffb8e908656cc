#pragma once

// The engine's own command-line flags (not the game's):
//   -NoRender           no GL at all; widgets still lay out and text is still measured
//   -Offscreen          render without a window (also the default when there is no display)
//   -Unpaced            never wait between frames (the frame-rate limit and fixed rate do not sleep)
//   -ResX=N -ResY=N     start size of the viewport in pixels (default 1280 x 720; 64 .. 16384)
//   -ExitAfterFrames=N  request a normal quit after N frames (N >= 1); for smoke runs and benchmarks
//   -ScreenshotAtFrame=N   capture frame N (N >= 1, interface included) as a PNG; for looking at a run without a check
//   -ScreenshotPath=<file> where that PNG goes (quote it when it holds blanks); default
//                          Saved/Screenshots/Frame<N>.png beside the build. Alone it takes no screenshot.
// A malformed or out-of-range number keeps the default and adds a warning line.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"

struct FEngineOptions
{
	static constexpr int32 DefaultResX = 1280;
	static constexpr int32 DefaultResY = 720;
	static constexpr int32 MinResolution = 64;
	static constexpr int32 MaxResolution = 16384;

	bool bNoRender = false;
	bool bOffscreen = false;
	bool bUnpaced = false;
	int32 ResX = DefaultResX;
	int32 ResY = DefaultResY;
	int32 ExitAfterFrames = 0;   // 0 = run until a quit request
	int32 ScreenshotAtFrame = 0; // 0 = no screenshot from the command line
	FString ScreenshotPath;      // empty: the default path above

	// Reads the flags from a command line; OutWarnings (when given) receives one line per rejected value.
	static FEngineOptions Parse(const TCHAR* CommandLine, TArray<FString>* OutWarnings = nullptr);
};
