/*
 * Drives the GL frame: Create starts the context and then what depends on it, BeginFrame sizes the
 * targets and draws the world, and Present replays the recorded 2D lists over it, encodes and
 * shows the result. Both halves work on the same FImpl, where bInFrame pairs them and
 * bTargetsReady carries a sizing failure from the first to the second. When the targets are not
 * ready the frame still runs, with its timers and 2D recording, but nothing is drawn or counted as
 * presented.
 */
#include "Render/GLRenderer.h"

#include "Core/FileHelper.h"
#include "Core/PlatformTime.h"
#include "Engine/EngineOptions.h"
#include "Engine/SceneView.h"
#include "Engine/World.h"
#include "DriverLeakScope.h"
#include "GLCanvasRenderer.h"
#include "GLContext.h"
#include "GLFrameTargets.h"
#include "GLGpuTimer.h"
#include "GLSceneRenderer.h"
#include "Render/PngCodec.h"
#include "Render/RecordingCanvas.h"
#include "Render/RenderLog.h"
#include "Render/TextShaper.h"

#include <epoxy/gl.h>

struct FGLRenderer::FImpl
{
	// Declared first so it is destroyed last: every GL object below goes while the context still exists.
	FGLContext Context;
	FGLFrameTargets Targets;
	FGLSceneRenderer Scene;
	FGLCanvasRenderer Canvas2D;
	FGLGpuTimer GpuTimer;
	FTextShaper Shaper;
	// Built with the address of Shaper, which is declared above it and so outlives it.
	FRecordingCanvas Frame{&Shaper};
	FViewportSize Size;
	FRenderFrameStats Stats;
	// Copied from Stats when Present ends, so readers do not see the counts of a half-drawn frame.
	FRenderFrameStats LastStats;
	FString Adapter;
	double FrameSeconds = 0.0;
	double LastRenderSeconds = 0.0;
	int64 PresentedFrames = 0;
	// Set at the end of BeginFrame and cleared by Present; the canvas and the widget list are
	// handed out only in between.
	bool bInFrame = false;
	bool bTargetsReady = false;
	// Not reset by a later success, so a renderer logs this failure once in its life instead of
	// once a frame.
	bool bTargetsFailureLogged = false;
};

FGLRenderer::FGLRenderer()
	: Impl(std::make_unique<FImpl>())
{
}

// Defined here because unique_ptr needs the complete FImpl to delete it.
FGLRenderer::~FGLRenderer() = default;

std::unique_ptr<FGLRenderer> FGLRenderer::Create(const FGLRendererSettings& Settings, FString* OutError)
{
	// The constructor is private and out of std::make_unique's reach. On a failed start the return
	// destroys this partly started renderer.
	std::unique_ptr<FGLRenderer> Renderer(new FGLRenderer());
	FImpl& Impl = *Renderer->Impl;
	const FDriverLeakScope IgnoreDriverLeaks;
	FString Error;
	bool bStarted = Impl.Context.Create(Settings.Size.Width, Settings.Size.Height, Settings.bOffscreen,
		Settings.WindowTitle, Error);
	if (bStarted)
	{
		Impl.GpuTimer.Initialize();
		// The chain stops at the first step that fails, so Error holds that step's reason.
		bStarted = Impl.Targets.Initialize(Error) && Impl.Scene.Initialize(Error) && Impl.Canvas2D.Initialize(Error)
			&& Impl.Targets.EnsureSize(Settings.Size.Width, Settings.Size.Height, Error);
	}
	if (!bStarted)
	{
		UE_LOG(LogRender, Error, TEXT("The GL renderer could not start: %s"), *Error);
		if (OutError != nullptr)
		{
			*OutError = Error;
		}
		return nullptr;
	}
	Impl.bTargetsReady = true;
	Impl.Size = Settings.Size;
	const GLubyte* RendererName = glGetString(GL_RENDERER);
	Impl.Adapter = FString::FromUtf8(RendererName != nullptr ? reinterpret_cast<const char*>(RendererName) : "");
	UE_LOG(LogRender, Display, TEXT("GL renderer on %s (%s, %s), %dx%d"), *Impl.Adapter,
		*FString::FromUtf8(reinterpret_cast<const char*>(glGetString(GL_VERSION))), *Impl.Context.GetDriverName(),
		Settings.Size.Width, Settings.Size.Height);
	return Renderer;
}

FString FGLRenderer::GetAdapterDescription() const
{
	return Impl->Adapter;
}

FViewportSize FGLRenderer::GetViewportSize() const
{
	return Impl->Size;
}

bool FGLRenderer::SetViewportSize(const FViewportSize& Size)
{
	// A refused size changes nothing: the old size and window stay as they were.
	if (Size.Width < FEngineOptions::MinResolution || Size.Height < FEngineOptions::MinResolution
		|| Size.Width > FEngineOptions::MaxResolution || Size.Height > FEngineOptions::MaxResolution)
	{
		return false;
	}
	Impl->Size = Size;
	Impl->Context.SetWindowSize(Size.Width, Size.Height);
	return true;
}

void FGLRenderer::SetVSyncEnabled(bool bEnabled)
{
	Impl->Context.SetSwapInterval(bEnabled);
}

void FGLRenderer::BeginFrame(UWorld& World, const FRenderView& View)
{
	FImpl& State = *Impl;
	const double Start = FPlatformTime::Seconds();
	State.Stats = FRenderFrameStats();
	FString Error;
	State.bTargetsReady = State.Targets.EnsureSize(State.Size.Width, State.Size.Height, Error);
	if (!State.bTargetsReady && !State.bTargetsFailureLogged)
	{
		UE_LOG(LogRender, Error, TEXT("Frame not drawn: %s"), *Error);
		State.bTargetsFailureLogged = true;
	}
	const FDriverLeakScope IgnoreDriverLeaks;
	State.GpuTimer.BeginFrame();
	if (State.bTargetsReady)
	{
		State.Targets.BindScene();
		FRenderView UsedView = View;
		if (!View.bValid)
		{
			// Without a player the world is still shown, from the origin looking along +X.
			UsedView = FRenderView();
			UsedView.bValid = true;
		}
		State.Scene.Draw(World, FSceneView(UsedView, State.Size), State.Stats);
	}
	// Recording starts even when the targets failed, so HUD and widget code can draw as usual. It
	// gets the caller's View, not the fallback view used for the world.
	State.Frame.BeginFrame(State.Size, View);
	State.bInFrame = true;
	// First half of the render time; Present adds its own. With 3 ms here and 2 ms there the frame
	// reports 5 ms, and game time spent between the two calls is left out.
	State.FrameSeconds = FPlatformTime::Seconds() - Start;
}

UCanvas* FGLRenderer::GetCanvas()
{
	return Impl->bInFrame ? Impl->Frame.GetCanvas() : nullptr;
}

ITextMeasurer* FGLRenderer::GetTextMeasurer()
{
	return &Impl->Shaper;
}

FDrawList2D* FGLRenderer::GetWidgetDrawList()
{
	return Impl->bInFrame ? &Impl->Frame.GetWidgetDrawList() : nullptr;
}

void FGLRenderer::Present()
{
	FImpl& State = *Impl;
	// A Present without a BeginFrame before it neither shows nor counts a frame.
	if (!State.bInFrame)
	{
		return;
	}
	const double Start = FPlatformTime::Seconds();
	const FDriverLeakScope IgnoreDriverLeaks;
	State.bInFrame = false;
	if (State.bTargetsReady)
	{
		State.Targets.BindScene();
		// Taken from the targets, not from State.Size, which SetViewportSize may have changed
		// since BeginFrame sized them.
		const int32 Width = State.Targets.GetWidth();
		const int32 Height = State.Targets.GetHeight();
		// The HUD goes first and the widgets second, so widgets cover the HUD. Both must come
		// before Encode to be part of the output.
		State.Canvas2D.Draw(State.Frame.GetDrawList(), State.Shaper, Width, Height, State.Stats);
		State.Canvas2D.Draw(State.Frame.GetWidgetDrawList(), State.Shaper, Width, Height, State.Stats);
		State.Targets.Encode();
		++State.Stats.DrawCalls;
		if (!State.Context.IsOffscreen())
		{
			State.Targets.BlitToWindow();
			State.Context.SwapWindow();
		}
		// CaptureLastFrame relies on this count to know that the output holds a finished frame, so
		// frames without targets must not raise it.
		++State.PresentedFrames;
	}
	// Outside the targets check because BeginFrame starts the timer unconditionally too.
	State.GpuTimer.EndFrame();
	State.LastStats = State.Stats;
	State.LastRenderSeconds = State.FrameSeconds + (FPlatformTime::Seconds() - Start);
}

bool FGLRenderer::CaptureLastFrame(FRenderImage& OutImage) const
{
	// The count is tested first, so the output is not read before a frame has been encoded into
	// it.
	return Impl->PresentedFrames > 0 && Impl->Targets.ReadOutput(OutImage);
}

bool FGLRenderer::WriteScreenshot(const FString& Path)
{
	FRenderImage Image;
	if (!CaptureLastFrame(Image))
	{
		UE_LOG(LogRender, Warning, TEXT("Screenshot '%s' not written: no frame has been presented"), *Path);
		return false;
	}
	TArray<uint8> Png;
	if (!FPngCodec::Encode(Image, Png))
	{
		UE_LOG(LogRender, Error, TEXT("Screenshot '%s' not written: the %dx%d frame could not be encoded"), *Path,
			Image.Width, Image.Height);
		return false;
	}
	// The file helper logs the reason when the file cannot be written.
	return FFileHelper::SaveArrayToFile(Png, Path);
}

double FGLRenderer::GetLastRenderSeconds() const
{
	return Impl->LastRenderSeconds;
}

double FGLRenderer::GetLastGpuSeconds() const
{
	return Impl->GpuTimer.GetLastSeconds();
}

bool FGLRenderer::IsOffscreen() const
{
	return Impl->Context.IsOffscreen();
}

const FRenderFrameStats& FGLRenderer::GetLastFrameStats() const
{
	return Impl->LastStats;
}

const FSceneLighting& FGLRenderer::GetLastLighting() const
{
	return Impl->Scene.GetLastLighting();
}

int64 FGLRenderer::GetPresentedFrameCount() const
{
	return Impl->PresentedFrames;
}

FTextShaper& FGLRenderer::GetTextShaper()
{
	return Impl->Shaper;
}

void FGLRenderer::WaitForGpu()
{
	glFinish();
}
