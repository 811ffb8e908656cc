#pragma once

// FButtonStyle: the look of a button in each state. The brushes' fills are multiplied by the button's colour and
// opacity (so Normal is white-ish and the colour shows as given; Hovered is brighter, Pressed darker).
// NormalPadding is added around the button's content padding.

#include "Slate/Margin.h"
#include "Slate/SlateBrush.h"

struct FButtonStyle
{
	FSlateBrush Normal;
	FSlateBrush Hovered;
	FSlateBrush Pressed;
	FSlateBrush Disabled;
	FMargin NormalPadding;

	FButtonStyle& SetNormal(const FSlateBrush& Brush)
	{
		Normal = Brush;
		return *this;
	}
	FButtonStyle& SetHovered(const FSlateBrush& Brush)
	{
		Hovered = Brush;
		return *this;
	}
	FButtonStyle& SetPressed(const FSlateBrush& Brush)
	{
		Pressed = Brush;
		return *this;
	}
	FButtonStyle& SetDisabled(const FSlateBrush& Brush)
	{
		Disabled = Brush;
		return *this;
	}
	FButtonStyle& SetNormalPadding(const FMargin& Padding)
	{
		NormalPadding = Padding;
		return *this;
	}
};
