#pragma once

// STextBlock: static or bound text in a font and colour. Explicit "\n" starts a new line. With AutoWrapText the
// text wraps to the width its slot gives it; WrapTextAt (pixels, when positive) wraps it at a fixed width; with
// both, the smaller width wins. Explicit Font and ColorAndOpacity override the text style ("NormalText" when none
// is given; the style is copied at construction). A bound text is read at every layout, so it follows its source
// without a rebuild; GetText reads it now.

#include "Core/LinearColor.h"
#include "Core/Text.h"
#include "Slate/DeclarativeSyntax.h"
#include "Slate/TextBlockStyle.h"
#include "Slate/TextLayout.h"
#include "Slate/Widget.h"

#include <optional>

class STextBlock : public SWidget
{
public:
	struct FArguments : TSlateBaseArguments<FArguments>
	{
		TAttribute<FText> TextAttribute;
		const FTextBlockStyle* TextStyleValue = nullptr;
		std::optional<FSlateFontInfo> FontValue;
		std::optional<TAttribute<FLinearColor>> ColorValue;
		TAttribute<bool> AutoWrapTextAttribute = false;
		TAttribute<float> WrapTextAtAttribute = 0.0f;

		FArguments& Text(TAttribute<FText> InText)
		{
			TextAttribute = std::move(InText);
			return *this;
		}
		FArguments& TextStyle(const FTextBlockStyle* InStyle)
		{
			TextStyleValue = InStyle;
			return *this;
		}
		FArguments& Font(const FSlateFontInfo& InFont)
		{
			FontValue = InFont;
			return *this;
		}
		FArguments& ColorAndOpacity(TAttribute<FLinearColor> InColor)
		{
			ColorValue = std::move(InColor);
			return *this;
		}
		FArguments& AutoWrapText(TAttribute<bool> bInAutoWrap)
		{
			AutoWrapTextAttribute = std::move(bInAutoWrap);
			return *this;
		}
		FArguments& WrapTextAt(TAttribute<float> InWrapWidth)
		{
			WrapTextAtAttribute = std::move(InWrapWidth);
			return *this;
		}
	};

	void Construct(const FArguments& Arguments);

	// The text now (a bound text is evaluated).
	FText GetText() const { return Text.Get(); }
	void SetText(TAttribute<FText> InText);
	const FSlateFontInfo& GetFont() const { return Font; }
	void SetFont(const FSlateFontInfo& InFont);
	FLinearColor GetColorAndOpacity() const { return Color.Get(); }
	void SetColorAndOpacity(TAttribute<FLinearColor> InColor);
	void SetAutoWrapText(TAttribute<bool> bInAutoWrap);
	void SetWrapTextAt(TAttribute<float> InWrapWidth);
	// The lines of the last layout (for tools and tests).
	const TArray<FSlateTextLine>& GetLaidOutLines() const { return Layout.GetLines(); }

	// The wrap width for a slot of SlotWidth pixels: the smaller positive of WrapTextAt and (with AutoWrapText)
	// SlotWidth; infinity when neither applies.
	float GetEffectiveWrapWidth(float SlotWidth) const;

protected:
	const TCHAR* GetTypeName() const override { return TEXT("STextBlock"); }
	FVector2D ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth) override;
	void OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry) override;
	bool HasLayoutInputChanged() const override;
	void OnPaint(FDrawList2D& DrawList) const override;

private:
	// The text of this layout pass: a bound text is read once per pass, so measuring and arranging agree.
	const FString& GetPassText(const FSlateLayoutContext& Context);

	TAttribute<FText> Text;
	FSlateFontInfo Font;
	TAttribute<FLinearColor> Color = FLinearColor::White;
	TAttribute<bool> bAutoWrapText = false;
	TAttribute<float> WrapTextAt = 0.0f;
	FSlateTextLayout Layout;
	FString PassText;
	uint64 PassTextLayoutPass = 0;
	FLinearColor PaintColor = FLinearColor::White; // read once per layout
	bool bLaidOutAutoWrap = false;                 // the wrap attributes as the last arrange read them
	float LaidOutWrapTextAt = 0.0f;
};
