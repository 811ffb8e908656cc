#pragma once

// FCoreStyle: the engine's one style set, built on first use and never changed afterwards. It holds
//   brushes       "WhiteBrush" (plain white box), "Border" (the default of SBorder: a dark panel with a thin edge),
//                 "NoBrush", "FocusRectangle", and the parts of sliders, scroll bars, editable text boxes and key
//                 selectors ("Slider.Bar", "Slider.Fill", "Slider.Thumb", "Slider.ThumbHovered",
//                 "ScrollBar.Track", "ScrollBar.Thumb", "ScrollBar.ThumbHovered", "EditableTextBox.Background",
//                 "EditableTextBox.BackgroundFocused", "EditableTextBox.Caret", "InputKeySelector.Waiting")
//   text styles   "NormalText" (the default of text blocks), "ButtonText", "EditableTextBox.Text",
//                 "EditableTextBox.Hint"
//   button style  "Button" (the default of buttons and key selectors)
// Text styles are values: copy "NormalText" and edit the copy.

#include "Core/Name.h"
#include "Slate/SlateFontInfo.h"
#include "Slate/SlateStyleSet.h"

class FCoreStyle
{
public:
	static const FSlateStyleSet& Get();
	// The engine's default font in Typeface ("Regular") at Size points.
	static FSlateFontInfo GetDefaultFontStyle(FName Typeface, int32 Size);
	// The points of "NormalText" and "ButtonText".
	static constexpr int32 RegularTextSize = 10;
	// The colour buttons and key selectors take when none is given (a dark slate), linear.
	static constexpr FLinearColor DefaultButtonColor = FLinearColor(0.06f, 0.1f, 0.11f, 1.0f);
};
