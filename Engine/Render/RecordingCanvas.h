#pragma once

// FRecordingCanvas: a HUD canvas without a GPU: it measures with the engine's text shaper (the metrics the GL
// renderer draws with) and keeps everything drawn in a draw list that tests and the -NoRender renderer read.
// BeginFrame empties the list and prepares the canvas; the canvas object lives as long as this holder.

#include "CoreUObject/StrongObjectPtr.h"
#include "Engine/DrawList2D.h"
#include "Engine/Renderer.h"

#include <memory>

class FTextShaper;
class UCanvas;

class FRecordingCanvas
{
public:
	// Measures with Shaper (not owned; it must outlive this), or with a shaper of its own on the system fonts.
	explicit FRecordingCanvas(FTextShaper* Shaper = nullptr);
	~FRecordingCanvas();
	FRecordingCanvas(const FRecordingCanvas&) = delete;
	FRecordingCanvas& operator=(const FRecordingCanvas&) = delete;

	// Empties the draw lists and prepares the canvas at Size, projecting through View.
	void BeginFrame(const FViewportSize& Size, const FRenderView& View);

	// The canvas (nullptr only once the object system has shut down).
	UCanvas* GetCanvas() const;
	// What the canvas drew since BeginFrame.
	const FDrawList2D& GetDrawList() const { return HudList; }
	// A second list for widgets, emptied by BeginFrame as well.
	FDrawList2D& GetWidgetDrawList() { return WidgetList; }
	FTextShaper& GetTextShaper() const { return *Shaper; }

private:
	std::unique_ptr<FTextShaper> OwnedShaper;
	FTextShaper* Shaper = nullptr;
	TStrongObjectPtr<UCanvas> Canvas;
	FDrawList2D HudList;
	FDrawList2D WidgetList;
};
