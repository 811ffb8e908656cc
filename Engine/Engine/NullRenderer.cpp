/*
 * Stands in for a renderer by remembering state only: the viewport size, the last view and the
 * number of presented frames.
 */
#include "Engine/NullRenderer.h"

#include "Engine/EngineLog.h"
#include "Engine/EngineOptions.h"

FNullRenderer::FNullRenderer(const FViewportSize& InSize)
	: Size(InSize)
{
}

FString FNullRenderer::GetAdapterDescription() const
{
	return FString(TEXT("None (no renderer)"));
}

bool FNullRenderer::SetViewportSize(const FViewportSize& InSize)
{
	// Both limits are inclusive, and one side out of range refuses the whole size, leaving the old
	// one in place.
	if (InSize.Width < FEngineOptions::MinResolution || InSize.Height < FEngineOptions::MinResolution
		|| InSize.Width > FEngineOptions::MaxResolution || InSize.Height > FEngineOptions::MaxResolution)
	{
		return false;
	}
	Size = InSize;
	return true;
}

void FNullRenderer::BeginFrame(UWorld& World, const FRenderView& View)
{
	LastView = View;
}

void FNullRenderer::Present()
{
	++PresentedFrames;
}

bool FNullRenderer::WriteScreenshot(const FString& Path)
{
	UE_LOG(LogEngine, Warning, TEXT("Screenshot '%s' not written: no renderer is running"), *Path);
	return false;
}
