#pragma once

// FNullRenderer: a renderer that draws nothing (-NoRender, tests, and builds without the render module).
// It keeps the viewport size it is given, has no canvas, counts frames, and refuses screenshots with a
// warning (nothing is written).

#include "Engine/Renderer.h"

class FNullRenderer final : public IRenderer
{
public:
	explicit FNullRenderer(const FViewportSize& InSize);

	FString GetAdapterDescription() const override;
	FViewportSize GetViewportSize() const override { return Size; }
	[[nodiscard]] bool SetViewportSize(const FViewportSize& InSize) override;
	void SetVSyncEnabled(bool bEnabled) override { bVSync = bEnabled; }
	bool IsVSyncEnabled() const { return bVSync; }

	void BeginFrame(UWorld& World, const FRenderView& View) override;
	UCanvas* GetCanvas() override { return nullptr; }
	void Present() override;
	[[nodiscard]] bool WriteScreenshot(const FString& Path) override;

	double GetLastRenderSeconds() const override { return 0.0; }
	double GetLastGpuSeconds() const override { return 0.0; }

	int64 GetPresentedFrameCount() const { return PresentedFrames; }
	const FRenderView& GetLastView() const { return LastView; }

private:
	FViewportSize Size;
	FRenderView LastView;
	int64 PresentedFrames = 0;
	bool bVSync = false;
};
