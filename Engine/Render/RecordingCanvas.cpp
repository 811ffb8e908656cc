/*
 * Holds a canvas object, its text shaper and two draw lists, and readies them for each frame.
 */
#include "Render/RecordingCanvas.h"

#include "Engine/Canvas.h"
#include "Render/TextShaper.h"

FRecordingCanvas::FRecordingCanvas(FTextShaper* InShaper)
	: Shaper(InShaper)
{
	if (Shaper == nullptr)
	{
		// OwnedShaper just keeps this one alive; the other methods reach either kind through
		// Shaper.
		OwnedShaper = std::make_unique<FTextShaper>();
		Shaper = OwnedShaper.get();
	}
	Canvas.Reset(NewObject<UCanvas>());
}

FRecordingCanvas::~FRecordingCanvas() = default;

void FRecordingCanvas::BeginFrame(const FViewportSize& Size, const FRenderView& View)
{
	HudList.Reset();
	WidgetList.Reset();
	if (UCanvas* Target = Canvas.Get())
	{
		Target->BeginFrame(Size, View, Shaper, &HudList);
	}
}

UCanvas* FRecordingCanvas::GetCanvas() const
{
	return Canvas.Get();
}
