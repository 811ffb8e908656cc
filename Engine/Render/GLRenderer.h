#pragma once

// FGLRenderer: the engine's renderer on OpenGL 3.3 core through SDL2: a window, or SDL's offscreen driver (Mesa
// EGL) when asked for or when there is no display; the same drawing either way. A frame: BeginFrame draws the
// world from the view (instanced meshes, lights, sky, debug drawing) into a linear-colour target; the HUD canvas
// and the widget draw list record 2D drawing; Present draws them on top, encodes sRGB into the output target,
// shows it (window) and keeps it for screenshots. Screenshots are PNGs of the frame last presented at the
// viewport size, interface included. Times: render seconds are the renderer's own share of the frame (inside
// BeginFrame and Present), GPU seconds come from timer queries (0 until a result arrives).

#include "Core/String.h"
#include "Engine/Renderer.h"
#include "Render/RenderImage.h"
#include "Render/RenderStats.h"

#include <memory>

class FTextShaper;
struct FSceneLighting;

struct FGLRendererSettings
{
	FViewportSize Size = FViewportSize{1280, 720};
	bool bOffscreen = false; // SDL's offscreen driver even when a display is there
	FString WindowTitle = FString(TEXT("Korvanthel"));
};

class FGLRenderer final : public IRenderer
{
public:
	// A started renderer, or nullptr when SDL video, the window, the OpenGL 3.3 core context or a shader cannot
	// start (the reason logged under LogRender and put in OutError when given).
	static std::unique_ptr<FGLRenderer> Create(const FGLRendererSettings& Settings, FString* OutError = nullptr);
	~FGLRenderer() override;

	FString GetAdapterDescription() const override;
	FViewportSize GetViewportSize() const override;
	// Accepts 64..16384 on each side; the window follows at once, the frame targets at the next frame.
	[[nodiscard]] bool SetViewportSize(const FViewportSize& Size) override;
	void SetVSyncEnabled(bool bEnabled) override;

	void BeginFrame(UWorld& World, const FRenderView& View) override;
	UCanvas* GetCanvas() override;
	ITextMeasurer* GetTextMeasurer() override;
	FDrawList2D* GetWidgetDrawList() override;
	void Present() override;
	[[nodiscard]] bool WriteScreenshot(const FString& Path) override;

	double GetLastRenderSeconds() const override;
	double GetLastGpuSeconds() const override;

	bool IsOffscreen() const;
	const FRenderFrameStats& GetLastFrameStats() const;
	const FSceneLighting& GetLastLighting() const;
	int64 GetPresentedFrameCount() const;
	// The frame last presented (sRGB, rows top to bottom); false before the first present.
	[[nodiscard]] bool CaptureLastFrame(FRenderImage& OutImage) const;
	FTextShaper& GetTextShaper();
	// Blocks until the GPU has finished every command given so far (benchmarks count the whole frame with it).
	void WaitForGpu();

private:
	FGLRenderer();

	struct FImpl;
	std::unique_ptr<FImpl> Impl;
};
