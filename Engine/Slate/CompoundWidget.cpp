/*
 * Measures, places and paints one child widget inside padding. Each setter writes the slot and
 * then calls InvalidateLayout, so the stored layout is not kept after a change. Measuring and
 * arranging both add GetExtraContentPadding to the slot's own padding; the two sums must stay
 * equal, or the content would be placed in a different space from the one that was asked for.
 */
#include "Slate/CompoundWidget.h"

#include "Slate/NullWidget.h"

#include <limits>

// Widget is a shared reference, so the slot starts on a null widget; measuring, arranging and
// painting can then use it before any content is set.
SCompoundWidget::FSingleChild::FSingleChild()
	: Widget(SNullWidget::New())
{
}

SCompoundWidget::SCompoundWidget() = default;

bool SCompoundWidget::ApplySingleChildArguments(const FSingleChildArgumentValues& Values)
{
	SetHAlign(Values.HAlignValue);
	SetVAlign(Values.VAlignValue);
	// The alignments are already applied here; without content the slot keeps the widget it had.
	if (!Values.Content)
	{
		return false;
	}
	SetContent(Values.Content.ToSharedRef());
	return true;
}

void SCompoundWidget::SetContent(const TSharedRef<SWidget>& InContent)
{
	ChildSlot.Widget = InContent;
	InvalidateLayout();
}

void SCompoundWidget::SetPadding(const FMargin& InPadding)
{
	ChildSlot.SlotPadding = InPadding;
	InvalidateLayout();
}

void SCompoundWidget::SetHAlign(EHorizontalAlignment InHAlign)
{
	ChildSlot.HAlignment = InHAlign;
	InvalidateLayout();
}

void SCompoundWidget::SetVAlign(EVerticalAlignment InVAlign)
{
	ChildSlot.VAlignment = InVAlign;
	InvalidateLayout();
}

FVector2D SCompoundWidget::MeasureContent(FSlateLayoutContext& Context, float MaxWidth)
{
	const FMargin Padding = ChildSlot.SlotPadding + GetExtraContentPadding();
	// An unbounded width is passed on as it is; 200 with a padding of 8 on each side leaves 184.
	const float InnerWidth =
		MaxWidth == std::numeric_limits<float>::infinity() ? MaxWidth : MaxWidth - Padding.GetTotalSpaceAlongX();
	const FVector2D Content = ChildSlot.Widget->GetDesiredSize(Context, InnerWidth);
	return Content + Padding.GetDesiredSize();
}

FVector2D SCompoundWidget::ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth)
{
	return MeasureContent(Context, MaxWidth);
}

void SCompoundWidget::OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry)
{
	const FMargin Padding = ChildSlot.SlotPadding + GetExtraContentPadding();
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const float InnerWidth = static_cast<float>(Size.X) - Padding.GetTotalSpaceAlongX();
	const float InnerHeight = static_cast<float>(Size.Y) - Padding.GetTotalSpaceAlongY();
	// The width offered to the content stops at 0 when the padding is wider than the allotted
	// space.
	const FVector2D Desired = ChildSlot.Widget->GetDesiredSize(Context, InnerWidth > 0.0f ? InnerWidth : 0.0f);
	float OffsetX = 0.0f;
	float Width = 0.0f;
	float OffsetY = 0.0f;
	float Height = 0.0f;
	AlignChild(InnerWidth, static_cast<float>(Desired.X), ChildSlot.HAlignment, OffsetX, Width);
	AlignChild(InnerHeight, static_cast<float>(Desired.Y), ChildSlot.VAlignment, OffsetY, Height);
	ChildSlot.Widget->ArrangeWidget(Context,
		AllottedGeometry.MakeChild(FVector2D(Padding.Left + OffsetX, Padding.Top + OffsetY), FVector2D(Width, Height)));
}

void SCompoundWidget::OnPaint(FDrawList2D& DrawList) const
{
	ChildSlot.Widget->PaintWidget(DrawList);
}
