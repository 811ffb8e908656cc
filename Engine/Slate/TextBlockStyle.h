#pragma once

// FTextBlockStyle: the font and colour of a text. A plain value: copy one from the style set and edit the copy.

#include "Core/LinearColor.h"
#include "Slate/SlateFontInfo.h"

struct FTextBlockStyle
{
	FSlateFontInfo Font;
	FLinearColor ColorAndOpacity = FLinearColor::White;

	FTextBlockStyle& SetFont(const FSlateFontInfo& InFont)
	{
		Font = InFont;
		return *this;
	}
	FTextBlockStyle& SetFont(FName Typeface, int32 Size)
	{
		Font = FSlateFontInfo(Typeface, Size);
		return *this;
	}
	FTextBlockStyle& SetFontSize(int32 Size)
	{
		Font.Size = Size;
		return *this;
	}
	FTextBlockStyle& SetColorAndOpacity(const FLinearColor& InColor)
	{
		ColorAndOpacity = InColor;
		return *this;
	}
};
