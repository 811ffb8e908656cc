#pragma once

// IRenderer: what the frame loop asks of a renderer. Per frame, after the ticks and timers:
//   BeginFrame(world, view) -> the HUD draws on GetCanvas() -> the widget layer paints -> Present()
//   -> WriteScreenshot(path) for each pending request, which must write the frame just presented.
// The null renderer (NullRenderer.h) is used with -NoRender and in tests; the render module provides the GL one.

#include "Core/CoreTypes.h"
#include "Core/Rotator.h"
#include "Core/String.h"
#include "Core/Vector.h"

class FDrawList2D;
class ITextMeasurer;
class UCanvas;
class UWorld;

struct FViewportSize
{
	int32 Width = 0;  // pixels
	int32 Height = 0; // pixels
};

// Where the frame is seen from (the player controller's view point).
struct FRenderView
{
	FVector Location = FVector::ZeroVector;
	FRotator Rotation = FRotator::ZeroRotator;
	float FieldOfViewDeg = 90.0f; // horizontal
	bool bValid = false;          // false when there is no player to look through
};

class IRenderer
{
public:
	virtual ~IRenderer() = default;

	// A short description of the adapter for logs and evidence ("llvmpipe (LLVM 15.0.6, 256 bits)").
	virtual FString GetAdapterDescription() const = 0;
	virtual FViewportSize GetViewportSize() const = 0;
	// Resizes the window or the offscreen target; false when the size is refused (the old one stays).
	[[nodiscard]] virtual bool SetViewportSize(const FViewportSize& Size) = 0;
	virtual void SetVSyncEnabled(bool bEnabled) = 0;

	// Starts the frame: the world's visible primitives, lights and active debug draws from View.
	virtual void BeginFrame(UWorld& World, const FRenderView& View) = 0;
	// The HUD canvas of the frame between BeginFrame and Present, or nullptr.
	virtual UCanvas* GetCanvas() = 0;
	// The measurer of the renderer's text (the widgets lay out with it, also with -NoRender), or nullptr.
	virtual ITextMeasurer* GetTextMeasurer() { return nullptr; }
	// The 2D draw list the widget layer paints into between BeginFrame and Present, drawn above the HUD;
	// nullptr when the renderer draws no widgets.
	virtual FDrawList2D* GetWidgetDrawList() { return nullptr; }
	// Finishes and shows the frame (waits for the display when vertical sync is on).
	virtual void Present() = 0;
	// Writes the frame just presented, interface included, as a PNG at Path; false (logged) on failure.
	[[nodiscard]] virtual bool WriteScreenshot(const FString& Path) = 0;

	// Seconds the renderer spent in the last frame's BeginFrame..Present (its "render thread" share).
	virtual double GetLastRenderSeconds() const = 0;
	// GPU time of the last frame in seconds, 0 when not measured.
	virtual double GetLastGpuSeconds() const = 0;
};
