/*
 * Draws a brush behind one content slot. Arranging samples the background colour into PaintColor,
 * painting uses only that sample, and the change check compares a bound colour with it.
 */
#include "Slate/Border.h"

#include "Slate/CoreStyle.h"
#include "Slate/SlateDrawHelper.h"

void SBorder::Construct(const FArguments& Arguments)
{
	// The flag tells an explicit nullptr, meaning no background, from an argument never given.
	if (Arguments.bBorderImageSet)
	{
		SetBorderImage(Arguments.BorderImageValue);
	}
	else
	{
		BorderImage = *FCoreStyle::Get().GetBrush(FName(TEXT("Border")));
	}
	BackgroundColor = Arguments.BorderBackgroundColorAttribute;
	SetPadding(Arguments.PaddingValue);
	static_cast<void>(ApplySingleChildArguments(Arguments));
}

void SBorder::SetBorderImage(const FSlateBrush* InBrush)
{
	BorderImage = InBrush != nullptr ? *InBrush : FSlateBrush::MakeNone();
}

void SBorder::SetBorderBackgroundColor(TAttribute<FLinearColor> InColor)
{
	BackgroundColor = std::move(InColor);
	// HasLayoutInputChanged looks only at bound colours, so a plain value set here needs its own
	// request.
	InvalidateLayout();
}

bool SBorder::HasLayoutInputChanged() const
{
	return BackgroundColor.IsBound() && BackgroundColor.Get() != PaintColor;
}

void SBorder::OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry)
{
	PaintColor = BackgroundColor.Get();
	SCompoundWidget::OnArrangeChildren(Context, AllottedGeometry);
}

void SBorder::OnPaint(FDrawList2D& DrawList) const
{
	FSlateDrawHelper::DrawBrush(DrawList, GetCachedGeometry(), BorderImage, PaintColor);
	SCompoundWidget::OnPaint(DrawList);
}
