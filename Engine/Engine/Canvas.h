#pragma once

// UCanvas: the HUD's drawing surface for one frame: texts in a font at a scale, filled alpha-blended rectangles,
// lines with a thickness, text measurement with the metrics the renderer draws with, and world-to-screen
// projection through the frame's view (the player's camera). Pixels, origin top left, Y down; colours linear.
// The renderer (or a recording canvas in tests) prepares it before the HUD draws (BeginFrame) and reads what
// was drawn from the draw list it handed in. Without a draw list nothing is recorded; without a measurer texts
// measure (0, 0).

#include "Core/LinearColor.h"
#include "Core/Vector.h"
#include "Core/Vector2D.h"
#include "CoreUObject/Object.h"
#include "Engine/FontSpec.h"
#include "Engine/Renderer.h"
#include "Engine/SceneView.h"
#include "Engine/TextMeasurer.h"

class FDrawList2D;

class UCanvas : public UObject
{
	DECLARE_CLASS(UCanvas, UObject)

public:
	// The canvas size in pixels (whole numbers), as floats for layout and as integers.
	float ClipX = 0.0f;
	float ClipY = 0.0f;
	int32 SizeX = 0;
	int32 SizeY = 0;

	// Prepares the canvas for a frame: its size, the view it projects through, and the measurer and draw list it
	// uses (neither owned; each must outlive the frame or be replaced).
	void BeginFrame(const FViewportSize& Size, const FRenderView& View, ITextMeasurer* InMeasurer,
		FDrawList2D* InDrawList);

	// Text with its top left at (X, Y). Lines break at '\n'. A scale that is not a positive finite number, or
	// empty text, draws nothing.
	void DrawText(const FString& Text, const FLinearColor& Color, float X, float Y, float Scale = 1.0f,
		const FFontSpec& Font = FFontSpec());
	// A filled rectangle (alpha-blended); a width or height that is not above 0 draws nothing.
	void DrawRect(const FLinearColor& Color, float X, float Y, float Width, float Height);
	// A line of Thickness pixels (0 or less: one pixel).
	void DrawLine(float StartX, float StartY, float EndX, float EndY, const FLinearColor& Color,
		float Thickness = 0.0f);
	// The size DrawText would take, from the same metrics.
	FVector2D TextSize(const FString& Text, float Scale = 1.0f, const FFontSpec& Font = FFontSpec()) const;
	// Line metrics of Font at Scale (zeros without a measurer).
	FTextLineMetrics GetLineMetrics(float Scale = 1.0f, const FFontSpec& Font = FFontSpec()) const;

	// The pixel World lands on; false (OutScreen untouched) when it is at or behind the near plane or the frame
	// has no view.
	[[nodiscard]] bool ProjectToScreen(const FVector& World, FVector2D& OutScreen) const;
	// The frame's view point and direction.
	const FRenderView& GetView() const { return View; }
	const FSceneView& GetSceneView() const { return SceneView; }

	ITextMeasurer* GetTextMeasurer() const { return Measurer; }
	FDrawList2D* GetDrawList() const { return DrawList; }

private:
	FRenderView View;
	FSceneView SceneView;
	ITextMeasurer* Measurer = nullptr;
	FDrawList2D* DrawList = nullptr;
};
