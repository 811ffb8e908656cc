/*
 * Turns brushes, edges and text lines into entries of a 2D draw list. DrawBrush passes its
 * geometry's absolute rectangle to DrawBrushRect, which adds the fill and then hands the outline
 * to DrawEdge, so the edge is added after the fill. Fills, edges and text with zero opacity are
 * left out of the list.
 */
#include "Slate/SlateDrawHelper.h"

#include "Engine/DrawList2D.h"
#include "Slate/Geometry.h"

void FSlateDrawHelper::DrawBrush(FDrawList2D& DrawList, const FGeometry& Geometry, const FSlateBrush& Brush,
	const FLinearColor& Tint)
{
	DrawBrushRect(DrawList, Geometry.GetAbsolutePosition(), Geometry.GetAbsoluteSize(), Brush, Tint);
}

void FSlateDrawHelper::DrawBrushRect(FDrawList2D& DrawList, const FVector2D& Position, const FVector2D& Size,
	const FSlateBrush& Brush, const FLinearColor& Tint)
{
	if (Brush.DrawAs == ESlateBrushDrawType::NoDrawType)
	{
		return;
	}
	if (Brush.DrawAs == ESlateBrushDrawType::Box)
	{
		const FLinearColor Fill = Brush.TintColor * Tint;
		if (Fill.A > 0.0f)
		{
			DrawList.AddRect(Position, Size, Fill);
		}
	}
	if (Brush.OutlineWidth > 0.0f)
	{
		// Tint's colour is ignored and only its opacity counts: an outline alpha of 0.5 under a
		// tint alpha of 0.5 gives 0.25.
		const FLinearColor Edge = Brush.OutlineColor.CopyWithNewOpacity(Brush.OutlineColor.A * Tint.A);
		DrawEdge(DrawList, Position, Size, Edge, Brush.OutlineWidth);
	}
}

void FSlateDrawHelper::DrawEdge(FDrawList2D& DrawList, const FVector2D& Position, const FVector2D& Size,
	const FLinearColor& Color, float Width)
{
	if (Color.A <= 0.0f || Width <= 0.0f)
	{
		return;
	}
	const double W = static_cast<double>(Width);
	// The side strips cover only the height between top and bottom, so translucent corners are not
	// blended twice: a 100 x 20 rectangle with Width 2 gets two 100 x 2 strips and two 2 x 16
	// ones.
	const double InnerHeight = Size.Y - 2.0 * W;
	DrawList.AddRect(Position, FVector2D(Size.X, W), Color);
	DrawList.AddRect(FVector2D(Position.X, Position.Y + Size.Y - W), FVector2D(Size.X, W), Color);
	if (InnerHeight > 0.0)
	{
		DrawList.AddRect(FVector2D(Position.X, Position.Y + W), FVector2D(W, InnerHeight), Color);
		DrawList.AddRect(FVector2D(Position.X + Size.X - W, Position.Y + W), FVector2D(W, InnerHeight), Color);
	}
}

void FSlateDrawHelper::DrawTextLine(FDrawList2D& DrawList, const FString& Line, const FSlateFontInfo& Font,
	const FVector2D& Position, const FLinearColor& Color, const FVector2D& MeasuredSize)
{
	if (Line.IsEmpty() || Color.A <= 0.0f)
	{
		return;
	}
	DrawList.AddText(Line, Font.ToFontSpec(), 1.0f, Position, Color, MeasuredSize);
}

bool FSlateDrawHelper::CanShow(const FDrawList2D& DrawList, const FVector2D& Position, const FVector2D& Size)
{
	FClipRect2D Clip;
	if (!DrawList.GetCurrentClip(Clip))
	{
		return true;
	}
	// The strict comparisons put a rectangle that only touches the clip outside it: with
	// Clip.Max.X at 100, one starting at X 100 is not shown.
	return Position.X < Clip.Max.X && Position.Y < Clip.Max.Y && Position.X + Size.X > Clip.Min.X
		&& Position.Y + Size.Y > Clip.Min.Y;
}
