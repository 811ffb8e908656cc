#pragma once

// FDrawList2D: the frame's 2D drawing in order, for the HUD canvas and the widget toolkit: filled rectangles,
// lines and texts (glyph runs the renderer shapes with the measurer's metrics), each under the clip rectangle in
// force when it was added. Positions and sizes are pixels, origin top left, Y down; colours are linear with alpha
// as opacity (blended in linear light, converted to sRGB on output). Clip rectangles nest: a pushed rectangle is
// intersected with the one in force, so an inner clip never shows more than its parent. Elements that cannot
// show (an empty rectangle, empty text, a clip with no area, a colour that is not finite) are not kept.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/LinearColor.h"
#include "Core/String.h"
#include "Core/Vector2D.h"
#include "Engine/FontSpec.h"

enum class EDrawElement2DType : uint8
{
	Rect,
	Line,
	Text,
};

struct FDrawElement2D
{
	EDrawElement2DType Type = EDrawElement2DType::Rect;
	FVector2D Position = FVector2D::ZeroVector; // rectangle's and text's top left; line start
	FVector2D Extent = FVector2D::ZeroVector;   // rectangle size; line end; text's measured size
	FLinearColor Color = FLinearColor::White;   // linear, alpha = opacity
	float Thickness = 0.0f;                     // line width in pixels, 0 = one pixel
	FString Text;                               // text only
	FFontSpec Font;                             // text only
	float Scale = 1.0f;                         // text only
	int32 ClipIndex = INDEX_NONE;               // into GetClipRects(); INDEX_NONE = the whole viewport
};

struct FClipRect2D
{
	FVector2D Min = FVector2D::ZeroVector; // top left, pixels
	FVector2D Max = FVector2D::ZeroVector; // bottom right (exclusive), pixels
};

class FDrawList2D
{
public:
	void AddRect(const FVector2D& Position, const FVector2D& Size, const FLinearColor& Color);
	void AddLine(const FVector2D& Start, const FVector2D& End, const FLinearColor& Color, float Thickness);
	// MeasuredSize is what the measurer gave for the same text, font and scale (kept for tests and layout).
	void AddText(const FString& Text, const FFontSpec& Font, float Scale, const FVector2D& Position,
		const FLinearColor& Color, const FVector2D& MeasuredSize);

	// Starts clipping to (Min, Max) intersected with the clip in force; every push needs its pop.
	void PushClip(const FVector2D& Min, const FVector2D& Max);
	// Ends the innermost clip; a pop without a push is ignored.
	void PopClip();
	int32 GetClipDepth() const { return ClipStack.Num(); }
	// The clip in force (the whole plane when none): OutClip is untouched and false returned when there is none.
	[[nodiscard]] bool GetCurrentClip(FClipRect2D& OutClip) const;

	const TArray<FDrawElement2D>& GetElements() const { return Elements; }
	const TArray<FClipRect2D>& GetClipRects() const { return ClipRects; }
	// Empties the list and the clip stack, keeping the storage (once per frame).
	void Reset();

private:
	// False when the element would not show under the clip in force.
	bool IsClippedAway() const;

	TArray<FDrawElement2D> Elements;
	TArray<FClipRect2D> ClipRects;
	TArray<int32> ClipStack; // indices into ClipRects, innermost last
};
