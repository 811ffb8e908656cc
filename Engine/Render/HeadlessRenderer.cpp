/*
 * Runs the frame cycle without drawing: BeginFrame opens a recording at the current size, the
 * canvas and the widget list are handed out until Present closes the frame, and Present only
 * counts it.
 */
#include "Render/HeadlessRenderer.h"

#include "Engine/EngineOptions.h"
#include "Render/RenderLog.h"

FHeadlessRenderer::FHeadlessRenderer(const FViewportSize& InSize)
	: Recording(&Shaper)
	, Size(InSize)
{
}

FString FHeadlessRenderer::GetAdapterDescription() const
{
	return FString(TEXT("None (-NoRender)"));
}

bool FHeadlessRenderer::SetViewportSize(const FViewportSize& InSize)
{
	// A refused size leaves the current one in place; an accepted one reaches the recording at the
	// next BeginFrame.
	if (InSize.Width < FEngineOptions::MinResolution || InSize.Height < FEngineOptions::MinResolution
		|| InSize.Width > FEngineOptions::MaxResolution || InSize.Height > FEngineOptions::MaxResolution)
	{
		return false;
	}
	Size = InSize;
	return true;
}

void FHeadlessRenderer::BeginFrame(UWorld& World, const FRenderView& View)
{
	Recording.BeginFrame(Size, View);
	bInFrame = true;
}

UCanvas* FHeadlessRenderer::GetCanvas()
{
	// Null outside a frame, as in the GL renderer.
	return bInFrame ? Recording.GetCanvas() : nullptr;
}

FDrawList2D* FHeadlessRenderer::GetWidgetDrawList()
{
	return bInFrame ? &Recording.GetWidgetDrawList() : nullptr;
}

void FHeadlessRenderer::Present()
{
	bInFrame = false;
	++PresentedFrames;
}

bool FHeadlessRenderer::WriteScreenshot(const FString& Path)
{
	UE_LOG(LogRender, Warning, TEXT("Screenshot '%s' not written: -NoRender draws no frames"), *Path);
	return false;
}
