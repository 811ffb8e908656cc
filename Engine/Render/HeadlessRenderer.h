#pragma once

// FHeadlessRenderer: the renderer of -NoRender. No window and no GL at all, but every frame still has a HUD canvas
// and a widget draw list that measure text with the engine's text shaper, so the HUD and the widgets lay out
// exactly as they would on screen. What was drawn is kept until the next frame begins. Screenshot requests are
// refused with a warning and write nothing.

#include "Engine/Renderer.h"
#include "Render/RecordingCanvas.h"
#include "Render/TextShaper.h"

class FHeadlessRenderer final : public IRenderer
{
public:
	explicit FHeadlessRenderer(const FViewportSize& InSize);

	FString GetAdapterDescription() const override;
	FViewportSize GetViewportSize() const override { return Size; }
	// Accepts 64..16384 on each side (the engine's start-size range).
	[[nodiscard]] bool SetViewportSize(const FViewportSize& InSize) override;
	void SetVSyncEnabled(bool bEnabled) override {}

	void BeginFrame(UWorld& World, const FRenderView& View) override;
	UCanvas* GetCanvas() override;
	ITextMeasurer* GetTextMeasurer() override { return &Shaper; }
	FDrawList2D* GetWidgetDrawList() override;
	void Present() override;
	[[nodiscard]] bool WriteScreenshot(const FString& Path) override;

	double GetLastRenderSeconds() const override { return 0.0; }
	double GetLastGpuSeconds() const override { return 0.0; }

	// The HUD's and the widgets' drawing of the last frame.
	const FDrawList2D& GetHudDrawList() const { return Recording.GetDrawList(); }
	const FDrawList2D& GetLastWidgetDrawList() { return Recording.GetWidgetDrawList(); }
	int64 GetPresentedFrameCount() const { return PresentedFrames; }

private:
	FTextShaper Shaper;
	FRecordingCanvas Recording;
	FViewportSize Size;
	int64 PresentedFrames = 0;
	bool bInFrame = false;
};
