/*
 * Brings up SDL video, a window and a current OpenGL context, and takes them down again. Create
 * runs in strict order, as the driver choice must precede video start and the GL attributes must
 * precede the window. Every failure after video has started goes through Release, so a failed
 * Create leaves nothing half made. The other methods do nothing until the window or context
 * exists.
 */
#include "GLContext.h"

#include "DriverLeakScope.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

namespace
{
constexpr const char* OffscreenDriver = "offscreen";
constexpr int RequiredGLMajor = 3;
constexpr int RequiredGLMinor = 3;

// A variable that is set but empty counts as not set.
bool HasEnvironment(const char* Name)
{
	const char* Value = std::getenv(Name);
	return Value != nullptr && Value[0] != '\0';
}
} // namespace

FGLContext::~FGLContext()
{
	Release();
}

// Tears down in reverse order of creation: context, window, then video. Each handle is cleared
// once freed, so repeated calls and partly finished setups are fine.
void FGLContext::Release()
{
	if (Context != nullptr)
	{
		SDL_GL_DeleteContext(static_cast<SDL_GLContext>(Context));
		Context = nullptr;
	}
	if (Window != nullptr)
	{
		SDL_DestroyWindow(Window);
		Window = nullptr;
	}
	if (bVideoStarted)
	{
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		bVideoStarted = false;
	}
}

bool FGLContext::Create(int32 Width, int32 Height, bool bWantOffscreen, const FString& Title, FString& OutError)
{
	Release();
	const FDriverLeakScope IgnoreDriverLeaks;
	const bool bHasDisplay = HasEnvironment("DISPLAY") || HasEnvironment("WAYLAND_DISPLAY");
	const bool bDriverChosen = HasEnvironment("SDL_VIDEODRIVER");
	// SDL picks its driver when video starts, so the hint is given only before that. Override
	// priority beats SDL_VIDEODRIVER: an offscreen request wins over SDL_VIDEODRIVER=x11, while
	// without a request a chosen driver stays.
	if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && (bWantOffscreen || (!bHasDisplay && !bDriverChosen)))
	{
		SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, OffscreenDriver, SDL_HINT_OVERRIDE);
	}
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
	{
		OutError = FString::Printf(TEXT("SDL video could not start: %s"), *FString::FromUtf8(SDL_GetError()));
		return false;
	}
	bVideoStarted = true;
	const char* Driver = SDL_GetCurrentVideoDriver();
	DriverName = FString::FromUtf8(Driver != nullptr ? Driver : "");
	// Taken from the driver that really started, not from the request, since video may already
	// have been running on another one.
	bOffscreen = Driver != nullptr && std::strcmp(Driver, OffscreenDriver) == 0;

	SDL_GL_ResetAttributes();
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, RequiredGLMajor);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, RequiredGLMinor);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	// The frame is drawn into the renderer's own targets; the window only receives the finished picture.
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
	const Uint32 Flags =
		SDL_WINDOW_OPENGL | (bOffscreen ? SDL_WINDOW_HIDDEN : (SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE));
	Window =
		SDL_CreateWindow(Title.ToUtf8().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width, Height, Flags);
	if (Window == nullptr)
	{
		// The SDL error is read before Release, whose own SDL calls could replace it.
		OutError = FString::Printf(TEXT("SDL window (%s) could not be made: %s"), *DriverName,
			*FString::FromUtf8(SDL_GetError()));
		Release();
		return false;
	}
	Context = SDL_GL_CreateContext(Window);
	if (Context == nullptr)
	{
		OutError = FString::Printf(TEXT("OpenGL %d.%d core context (%s) could not be made: %s"), RequiredGLMajor,
			RequiredGLMinor, *DriverName, *FString::FromUtf8(SDL_GetError()));
		Release();
		return false;
	}
	if (SDL_GL_MakeCurrent(Window, static_cast<SDL_GLContext>(Context)) != 0)
	{
		OutError =
			FString::Printf(TEXT("OpenGL context could not be made current: %s"), *FString::FromUtf8(SDL_GetError()));
		Release();
		return false;
	}
	const int Version = epoxy_gl_version();
	// epoxy reports major * 10 + minor and needs a current context: 3.2 gives 32, below 33, and is
	// refused.
	if (Version < RequiredGLMajor * 10 + RequiredGLMinor)
	{
		OutError = FString::Printf(TEXT("OpenGL %d.%d is too old (3.3 core needed)"), Version / 10, Version % 10);
		Release();
		return false;
	}
	return true;
}

void FGLContext::SetWindowSize(int32 Width, int32 Height)
{
	if (Window != nullptr)
	{
		int CurrentWidth = 0;
		int CurrentHeight = 0;
		SDL_GetWindowSize(Window, &CurrentWidth, &CurrentHeight);
		if (CurrentWidth != Width || CurrentHeight != Height)
		{
			SDL_SetWindowSize(Window, Width, Height);
		}
	}
}

void FGLContext::SetSwapInterval(bool bVSync)
{
	if (Context != nullptr)
	{
		SDL_GL_SetSwapInterval(bVSync ? 1 : 0);
	}
}

void FGLContext::SwapWindow()
{
	if (Window != nullptr)
	{
		SDL_GL_SwapWindow(Window);
	}
}
