#pragma once

// Drawing helpers for widgets' paint: brushes, edges and text lines into the frame's 2D draw list, and the test
// whether a rectangle can show under the clip in force (paint skips what cannot).

#include "Core/LinearColor.h"
#include "Core/String.h"
#include "Core/Vector2D.h"
#include "Slate/SlateBrush.h"
#include "Slate/SlateFontInfo.h"

class FDrawList2D;
class FGeometry;

class FSlateDrawHelper
{
public:
	// Brush over the geometry's rectangle: its fill x Tint, its edge x Tint's opacity.
	static void DrawBrush(FDrawList2D& DrawList, const FGeometry& Geometry, const FSlateBrush& Brush,
		const FLinearColor& Tint);
	static void DrawBrushRect(FDrawList2D& DrawList, const FVector2D& Position, const FVector2D& Size,
		const FSlateBrush& Brush, const FLinearColor& Tint);
	// An edge of Width pixels inside the rectangle (four boxes).
	static void DrawEdge(FDrawList2D& DrawList, const FVector2D& Position, const FVector2D& Size,
		const FLinearColor& Color, float Width);
	// One line of text with its line box's top left at Position.
	static void DrawTextLine(FDrawList2D& DrawList, const FString& Line, const FSlateFontInfo& Font,
		const FVector2D& Position, const FLinearColor& Color, const FVector2D& MeasuredSize);
	// False when the rectangle lies wholly outside the clip in force.
	static bool CanShow(const FDrawList2D& DrawList, const FVector2D& Position, const FVector2D& Size);
};
