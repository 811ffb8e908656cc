#pragma once

// FSlateBrush: how a widget's rectangle is filled. Box fills it with TintColor and draws an edge of OutlineWidth
// pixels inside it in OutlineColor; Border draws only the edge; NoDrawType draws nothing. A widget multiplies the
// fill by its own colour and opacity and the edge by its opacity only, so a tinted button keeps a visible edge.

#include "Core/CoreTypes.h"
#include "Core/LinearColor.h"

enum class ESlateBrushDrawType : uint8
{
	NoDrawType,
	Box,
	Border,
};

struct FSlateBrush
{
	ESlateBrushDrawType DrawAs = ESlateBrushDrawType::Box;
	FLinearColor TintColor = FLinearColor::White;          // fill, linear
	FLinearColor OutlineColor = FLinearColor::Transparent; // edge, linear
	float OutlineWidth = 0.0f;                             // pixels inside the rectangle; 0 = no edge

	static FSlateBrush MakeBox(const FLinearColor& Fill, const FLinearColor& Outline = FLinearColor::Transparent,
		float InOutlineWidth = 0.0f)
	{
		FSlateBrush Brush;
		Brush.TintColor = Fill;
		Brush.OutlineColor = Outline;
		Brush.OutlineWidth = InOutlineWidth;
		return Brush;
	}
	static FSlateBrush MakeBorder(const FLinearColor& Outline, float InOutlineWidth)
	{
		FSlateBrush Brush = MakeBox(FLinearColor::Transparent, Outline, InOutlineWidth);
		Brush.DrawAs = ESlateBrushDrawType::Border;
		return Brush;
	}
	static FSlateBrush MakeNone()
	{
		FSlateBrush Brush;
		Brush.DrawAs = ESlateBrushDrawType::NoDrawType;
		return Brush;
	}
};
