/*
 * Builds the default look once and hands out a shared, read-only style set. The colour and edge
 * constants feed the two helpers and MakeCoreStyleSet, which files each brush and style under a
 * name; Get keeps the finished set for all later calls. Widgets find entries by these names, so a
 * renamed entry must be renamed at its lookups too, for example in SEditableTextBox.
 */
#include "Slate/CoreStyle.h"

namespace
{
// Linear colours of the default look: dark teal-grey panels, light text, a cyan accent for hover and focus.
constexpr FLinearColor TextColor(0.9f, 0.92f, 0.92f, 1.0f);
constexpr FLinearColor HintColor(0.36f, 0.46f, 0.48f, 1.0f);
constexpr FLinearColor PanelFill(0.02f, 0.03f, 0.035f, 1.0f);
constexpr FLinearColor PanelEdge(0.12f, 0.2f, 0.21f, 1.0f);
constexpr FLinearColor Accent(0.4f, 0.85f, 0.84f, 1.0f);
constexpr FLinearColor FieldFill(0.008f, 0.012f, 0.016f, 1.0f);
constexpr FLinearColor FieldEdge(0.2f, 0.3f, 0.32f, 1.0f);
constexpr FLinearColor FocusColor(0.85f, 0.97f, 0.97f, 1.0f);
constexpr FLinearColor WaitingColor(1.0f, 0.65f, 0.24f, 1.0f);
constexpr float EdgePx = 1.0f;
constexpr float FocusEdgePx = 2.0f;

// The styles made here differ only in colour: font and size are the same for each, and other
// fields keep the defaults of FTextBlockStyle.
FTextBlockStyle MakeTextStyle(const FLinearColor& Color)
{
	FTextBlockStyle Style;
	Style.Font = FSlateFontInfo(FName(TEXT("Regular")), FCoreStyle::RegularTextSize);
	Style.ColorAndOpacity = Color;
	return Style;
}

FButtonStyle MakeButtonStyle()
{
	// The fills are multiplied by the button's colour: 1 shows the colour as given, above 1 lightens it.
	FButtonStyle Style;
	Style.Normal = FSlateBrush::MakeBox(FLinearColor::White, FLinearColor(1.0f, 1.0f, 1.0f, 0.1f), EdgePx);
	// On DefaultButtonColor (0.06, 0.1, 0.11) the factor 1.6 gives (0.096, 0.16, 0.176), while the
	// 0.65 of Pressed darkens it to about (0.039, 0.065, 0.072).
	Style.Hovered =
		FSlateBrush::MakeBox(FLinearColor(1.6f, 1.6f, 1.6f, 1.0f), Accent.CopyWithNewOpacity(0.85f), EdgePx);
	Style.Pressed = FSlateBrush::MakeBox(FLinearColor(0.65f, 0.65f, 0.65f, 1.0f), Accent, EdgePx);
	// Disabled also halves the opacity through its alpha of 0.5 and has a transparent edge.
	Style.Disabled = FSlateBrush::MakeBox(FLinearColor(0.55f, 0.55f, 0.55f, 0.5f), FLinearColor::Transparent);
	return Style;
}

FSlateStyleSet MakeCoreStyleSet()
{
	FSlateStyleSet Set(FName(TEXT("CoreStyle")));
	Set.SetBrush(FName(TEXT("WhiteBrush")), FSlateBrush::MakeBox(FLinearColor::White));
	Set.SetBrush(FName(TEXT("NoBrush")), FSlateBrush::MakeNone());
	Set.SetBrush(FName(TEXT("Border")), FSlateBrush::MakeBox(PanelFill, PanelEdge, EdgePx));
	Set.SetBrush(FName(TEXT("FocusRectangle")), FSlateBrush::MakeBorder(FocusColor, FocusEdgePx));

	Set.SetBrush(FName(TEXT("Slider.Bar")),
		FSlateBrush::MakeBox(FLinearColor(0.05f, 0.08f, 0.1f, 1.0f), FLinearColor(0.2f, 0.3f, 0.32f, 1.0f), EdgePx));
	Set.SetBrush(FName(TEXT("Slider.Fill")), FSlateBrush::MakeBox(FLinearColor(0.16f, 0.5f, 0.5f, 1.0f)));
	Set.SetBrush(FName(TEXT("Slider.Thumb")),
		FSlateBrush::MakeBox(FLinearColor(0.72f, 0.82f, 0.82f, 1.0f), PanelFill, EdgePx));
	Set.SetBrush(FName(TEXT("Slider.ThumbHovered")), FSlateBrush::MakeBox(FLinearColor::White, Accent, EdgePx));

	Set.SetBrush(FName(TEXT("ScrollBar.Track")), FSlateBrush::MakeBox(FLinearColor(1.0f, 1.0f, 1.0f, 0.05f)));
	Set.SetBrush(FName(TEXT("ScrollBar.Thumb")), FSlateBrush::MakeBox(FLinearColor(0.3f, 0.45f, 0.47f, 0.85f)));
	Set.SetBrush(FName(TEXT("ScrollBar.ThumbHovered")), FSlateBrush::MakeBox(FLinearColor(0.5f, 0.72f, 0.74f, 1.0f)));

	// Both backgrounds share one fill; focus shows only in the edge, which turns to the accent
	// colour and grows from 1 to 2 pixels. The text does not move, since its position comes from
	// the box's padding and not from the edge.
	Set.SetBrush(FName(TEXT("EditableTextBox.Background")), FSlateBrush::MakeBox(FieldFill, FieldEdge, EdgePx));
	Set.SetBrush(FName(TEXT("EditableTextBox.BackgroundFocused")),
		FSlateBrush::MakeBox(FieldFill, Accent, FocusEdgePx));
	Set.SetBrush(FName(TEXT("EditableTextBox.Caret")), FSlateBrush::MakeBox(TextColor));
	Set.SetBrush(FName(TEXT("InputKeySelector.Waiting")), FSlateBrush::MakeBorder(WaitingColor, FocusEdgePx));

	// Three names hold equal values here, so one can be restyled without touching the others; only
	// the hint differs, by its dimmer colour.
	Set.SetTextStyle(FName(TEXT("NormalText")), MakeTextStyle(TextColor));
	Set.SetTextStyle(FName(TEXT("ButtonText")), MakeTextStyle(TextColor));
	Set.SetTextStyle(FName(TEXT("EditableTextBox.Text")), MakeTextStyle(TextColor));
	Set.SetTextStyle(FName(TEXT("EditableTextBox.Hint")), MakeTextStyle(HintColor));
	Set.SetButtonStyle(FName(TEXT("Button")), MakeButtonStyle());
	return Set;
}
} // namespace

const FSlateStyleSet& FCoreStyle::Get()
{
	// A function-local static is built on the first call, and C++ guarantees that this happens
	// once even with several threads. Callers may keep references into the set, as it is const and
	// lives until the program's static objects are destroyed.
	static const FSlateStyleSet CoreStyleSet = MakeCoreStyleSet();
	return CoreStyleSet;
}

FSlateFontInfo FCoreStyle::GetDefaultFontStyle(FName Typeface, int32 Size)
{
	return FSlateFontInfo(Typeface, Size);
}
