/*
 * Collects 2D elements in call order and tags each with the index of the clip rectangle in force.
 * ClipRects grows with every push and keeps its entries after a pop, because elements already
 * added refer to them; ClipStack holds just the indices of the clips still open. Elements that
 * fail the entry tests are dropped silently.
 */
#include "Engine/DrawList2D.h"

#include <algorithm>
#include <cmath>

namespace
{
bool IsFinitePoint(const FVector2D& Point)
{
	return std::isfinite(Point.X) && std::isfinite(Point.Y);
}

bool IsFiniteColor(const FLinearColor& Color)
{
	return std::isfinite(Color.R) && std::isfinite(Color.G) && std::isfinite(Color.B) && std::isfinite(Color.A);
}
} // namespace

bool FDrawList2D::IsClippedAway() const
{
	if (ClipStack.IsEmpty())
	{
		return false;
	}
	const FClipRect2D& Clip = ClipRects[ClipStack.Last()];
	// An intersection of disjoint clips comes out inverted and counts as empty too: 0..100 with
	// 150..200 gives 150..100.
	return !(Clip.Max.X > Clip.Min.X) || !(Clip.Max.Y > Clip.Min.Y);
}

void FDrawList2D::AddRect(const FVector2D& Position, const FVector2D& Size, const FLinearColor& Color)
{
	if (!IsFinitePoint(Position) || !IsFinitePoint(Size) || !(Size.X > 0.0) || !(Size.Y > 0.0) || !IsFiniteColor(Color)
		|| IsClippedAway())
	{
		return;
	}
	FDrawElement2D& Element = Elements.AddDefaulted_GetRef();
	Element.Type = EDrawElement2DType::Rect;
	Element.Position = Position;
	Element.Extent = Size;
	Element.Color = Color;
	Element.ClipIndex = ClipStack.IsEmpty() ? INDEX_NONE : ClipStack.Last();
}

void FDrawList2D::AddLine(const FVector2D& Start, const FVector2D& End, const FLinearColor& Color, float Thickness)
{
	if (!IsFinitePoint(Start) || !IsFinitePoint(End) || !IsFiniteColor(Color) || IsClippedAway())
	{
		return;
	}
	FDrawElement2D& Element = Elements.AddDefaulted_GetRef();
	Element.Type = EDrawElement2DType::Line;
	Element.Position = Start;
	Element.Extent = End;
	Element.Color = Color;
	// An unusable thickness does not drop the line; it falls back to 0, the one-pixel width.
	Element.Thickness = std::isfinite(Thickness) && Thickness > 0.0f ? Thickness : 0.0f;
	Element.ClipIndex = ClipStack.IsEmpty() ? INDEX_NONE : ClipStack.Last();
}

void FDrawList2D::AddText(const FString& Text, const FFontSpec& Font, float Scale, const FVector2D& Position,
	const FLinearColor& Color, const FVector2D& MeasuredSize)
{
	if (Text.IsEmpty() || !std::isfinite(Scale) || !(Scale > 0.0f) || !IsFinitePoint(Position) || !IsFiniteColor(Color)
		|| IsClippedAway())
	{
		return;
	}
	FDrawElement2D& Element = Elements.AddDefaulted_GetRef();
	Element.Type = EDrawElement2DType::Text;
	Element.Position = Position;
	Element.Extent = MeasuredSize;
	Element.Color = Color;
	Element.Text = Text;
	Element.Font = Font;
	Element.Scale = Scale;
	Element.ClipIndex = ClipStack.IsEmpty() ? INDEX_NONE : ClipStack.Last();
}

void FDrawList2D::PushClip(const FVector2D& Min, const FVector2D& Max)
{
	FClipRect2D Clip;
	// A corner that is not finite becomes the origin, so the intersection below compares finite
	// numbers only.
	Clip.Min = IsFinitePoint(Min) ? Min : FVector2D::ZeroVector;
	Clip.Max = IsFinitePoint(Max) ? Max : FVector2D::ZeroVector;
	if (!ClipStack.IsEmpty())
	{
		const FClipRect2D& Outer = ClipRects[ClipStack.Last()];
		Clip.Min.X = std::max(Clip.Min.X, Outer.Min.X);
		Clip.Min.Y = std::max(Clip.Min.Y, Outer.Min.Y);
		Clip.Max.X = std::min(Clip.Max.X, Outer.Max.X);
		Clip.Max.Y = std::min(Clip.Max.Y, Outer.Max.Y);
	}
	// The rectangle is stored already intersected, so the innermost entry alone describes the
	// whole nest.
	ClipStack.Add(ClipRects.Add(Clip));
}

void FDrawList2D::PopClip()
{
	if (!ClipStack.IsEmpty())
	{
		// Only the index goes; the rectangle must stay for the elements that use it.
		ClipStack.RemoveAt(ClipStack.Num() - 1);
	}
}

bool FDrawList2D::GetCurrentClip(FClipRect2D& OutClip) const
{
	if (ClipStack.IsEmpty())
	{
		return false;
	}
	OutClip = ClipRects[ClipStack.Last()];
	return true;
}

void FDrawList2D::Reset()
{
	// These are emptied together because elements and stack both hold indices into ClipRects.
	Elements.Reset();
	ClipRects.Reset();
	ClipStack.Reset();
}
