/*
 * Resolves style and overrides once at construction, then lets the cached Layout break the text
 * into lines. Measuring breaks it for the width on offer, arranging breaks it again for the width
 * actually given, and painting draws the resulting lines with the colour read while arranging. The
 * values arranging used are kept so that HasLayoutInputChanged can tell when a bound attribute has
 * moved on.
 */
#include "Slate/TextBlock.h"

#include "Slate/CoreStyle.h"
#include "Slate/SlateDrawHelper.h"

#include <cmath>
#include <limits>

void STextBlock::Construct(const FArguments& Arguments)
{
	// The style is read only during this call and its parts are copied, so the caller's style
	// object need not outlive construction.
	const FTextBlockStyle& Style = Arguments.TextStyleValue != nullptr
		? *Arguments.TextStyleValue
		: FCoreStyle::Get().GetWidgetStyle<FTextBlockStyle>(FName(TEXT("NormalText")));
	Text = Arguments.TextAttribute;
	Font = Arguments.FontValue.has_value() ? *Arguments.FontValue : Style.Font;
	Color = Arguments.ColorValue.has_value() ? *Arguments.ColorValue : TAttribute<FLinearColor>(Style.ColorAndOpacity);
	bAutoWrapText = Arguments.AutoWrapTextAttribute;
	WrapTextAt = Arguments.WrapTextAtAttribute;
}

void STextBlock::SetText(TAttribute<FText> InText)
{
	Text = std::move(InText);
	InvalidateLayout();
}

void STextBlock::SetFont(const FSlateFontInfo& InFont)
{
	Font = InFont;
	InvalidateLayout();
}

void STextBlock::SetColorAndOpacity(TAttribute<FLinearColor> InColor)
{
	Color = std::move(InColor);
	// PaintColor is refreshed only by OnArrangeChildren, so even a colour change has to ask for a
	// layout.
	InvalidateLayout();
}

void STextBlock::SetAutoWrapText(TAttribute<bool> bInAutoWrap)
{
	bAutoWrapText = std::move(bInAutoWrap);
	InvalidateLayout();
}

void STextBlock::SetWrapTextAt(TAttribute<float> InWrapWidth)
{
	WrapTextAt = std::move(InWrapWidth);
	InvalidateLayout();
}

float STextBlock::GetEffectiveWrapWidth(float SlotWidth) const
{
	float Width = std::numeric_limits<float>::infinity();
	const float Fixed = WrapTextAt.Get();
	if (std::isfinite(Fixed) && Fixed > 0.0f)
	{
		Width = Fixed;
	}
	// A fixed width of 200 in a slot of 150 gives 150 with auto wrap and 200 without it; a slot
	// width that is not positive and finite is ignored.
	if (bAutoWrapText.Get() && std::isfinite(SlotWidth) && SlotWidth > 0.0f && SlotWidth < Width)
	{
		Width = SlotWidth;
	}
	return Width;
}

const FString& STextBlock::GetPassText(const FSlateLayoutContext& Context)
{
	// Pass 0 is the initial value of PassTextLayoutPass and counts as no pass, so the text is read
	// afresh instead of taking the empty initial PassText for a cached one.
	if (PassTextLayoutPass != Context.LayoutPass || PassTextLayoutPass == 0)
	{
		PassText = Text.Get().ToString();
		PassTextLayoutPass = Context.LayoutPass;
	}
	return PassText;
}

FVector2D STextBlock::ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth)
{
	Layout.Update(Context.Measurer, GetPassText(Context), Font, GetEffectiveWrapWidth(MaxWidth));
	const FVector2D Size = Layout.GetSize();
	// An empty text still keeps the height of one line, so rows do not jump when a text is emptied.
	return FVector2D(Size.X, Size.Y > 0.0 ? Size.Y : static_cast<double>(Layout.GetLineHeight()));
}

void STextBlock::OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry)
{
	// The slot may be narrower or wider than the width offered while measuring, so the lines are
	// brought up to date for the final width; Update returns early when they still hold.
	Layout.Update(Context.Measurer, GetPassText(Context), Font,
		GetEffectiveWrapWidth(static_cast<float>(AllottedGeometry.GetLocalSize().X)));
	PaintColor = Color.Get();
	bLaidOutAutoWrap = bAutoWrapText.Get();
	LaidOutWrapTextAt = WrapTextAt.Get();
}

bool STextBlock::HasLayoutInputChanged() const
{
	// Plain values change only through the setters, which invalidate; bound ones are asked again.
	if (Text.IsBound() && Text.Get().ToString() != PassText)
	{
		return true;
	}
	if (Color.IsBound() && Color.Get() != PaintColor)
	{
		return true;
	}
	if (bAutoWrapText.IsBound() && bAutoWrapText.Get() != bLaidOutAutoWrap)
	{
		return true;
	}
	if (!WrapTextAt.IsBound())
	{
		return false;
	}
	const float Now = WrapTextAt.Get();
	// NaN differs from itself, so without the second test a binding that keeps answering NaN would
	// report a change at every check.
	return Now != LaidOutWrapTextAt && !(std::isnan(Now) && std::isnan(LaidOutWrapTextAt));
}

void STextBlock::OnPaint(FDrawList2D& DrawList) const
{
	const FGeometry& Geometry = GetCachedGeometry();
	const double LineHeight = Layout.GetLineHeight();
	FVector2D Position = Geometry.GetAbsolutePosition();
	for (const FSlateTextLine& Line : Layout.GetLines())
	{
		const FVector2D LineSize(Line.Width, LineHeight);
		if (FSlateDrawHelper::CanShow(DrawList, Position, LineSize))
		{
			FSlateDrawHelper::DrawTextLine(DrawList, Line.Text, Font, Position, PaintColor, LineSize);
		}
		// Advances past skipped lines too, so that the lines after them keep their place.
		Position.Y += LineHeight;
	}
}
