#pragma once

// FGLContext: the SDL window (shown, or hidden on SDL's offscreen driver) and its OpenGL 3.3 core context. The
// offscreen driver (Mesa EGL, no display needed) is used when asked for, and when there is no display and SDL's
// driver is not chosen through SDL_VIDEODRIVER. The window is the renderer's; SDL's video subsystem is started
// here and stopped by the destructor (other SDL subsystems belong to their own owners).

#include "Core/CoreTypes.h"
#include "Core/String.h"

struct SDL_Window;

class FGLContext
{
public:
	FGLContext() = default;
	~FGLContext();
	FGLContext(const FGLContext&) = delete;
	FGLContext& operator=(const FGLContext&) = delete;

	// Starts SDL video, makes the window and the context and makes it current; false with OutError on failure
	// (everything made so far is released again).
	[[nodiscard]] bool Create(int32 Width, int32 Height, bool bWantOffscreen, const FString& Title, FString& OutError);
	bool IsCreated() const { return Context != nullptr; }
	// True on SDL's offscreen driver: nothing is shown, the frame lives in the renderer's targets only.
	bool IsOffscreen() const { return bOffscreen; }
	void SetWindowSize(int32 Width, int32 Height);
	void SetSwapInterval(bool bVSync);
	void SwapWindow();
	FString GetDriverName() const { return DriverName; }

private:
	void Release();

	SDL_Window* Window = nullptr;
	void* Context = nullptr; // SDL_GLContext
	FString DriverName;
	bool bVideoStarted = false;
	bool bOffscreen = false;
};
