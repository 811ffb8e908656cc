/*
 * Sizes one content slot from its content, then lets an override, or failing that a minimum,
 * decide each side.
 */
#include "Slate/Box.h"

void SBox::Construct(const FArguments& Arguments)
{
	WidthOverride = Arguments.WidthOverrideValue;
	HeightOverride = Arguments.HeightOverrideValue;
	MinDesiredWidth = Arguments.MinDesiredWidthValue;
	MinDesiredHeight = Arguments.MinDesiredHeightValue;
	SetPadding(Arguments.PaddingValue);
	static_cast<void>(ApplySingleChildArguments(Arguments));
}

FVector2D SBox::ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth)
{
	// The override replaces MaxWidth before measuring, so the height belongs to the final width:
	// with an override of 100 and a MaxWidth of 300, content is measured at 100.
	const float MeasureWidth = WidthOverride.has_value() ? *WidthOverride : MaxWidth;
	FVector2D Size = MeasureContent(Context, MeasureWidth);
	if (WidthOverride.has_value())
	{
		Size.X = *WidthOverride;
	}
	else if (Size.X < MinDesiredWidth)
	{
		Size.X = MinDesiredWidth;
	}
	if (HeightOverride.has_value())
	{
		Size.Y = *HeightOverride;
	}
	else if (Size.Y < MinDesiredHeight)
	{
		Size.Y = MinDesiredHeight;
	}
	return Size;
}
