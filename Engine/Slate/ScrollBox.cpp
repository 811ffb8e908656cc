/*
 * Stacks slots vertically and shifts them up by the scroll offset. Arranging measures the content,
 * decides on the scroll bar, limits the offset and places the children; the wheel and thumb
 * handlers only change the offset, which HasLayoutInputChanged then detects so that the content
 * moves at the next arrange. Thumb geometry and scroll range come from the last arrange, so input
 * and painting depend on its results.
 */
#include "Slate/ScrollBox.h"

#include "Engine/DrawList2D.h"
#include "Slate/CoreStyle.h"
#include "Slate/SlateDrawHelper.h"

#include <cmath>

namespace
{
// NaN also gives 0, since it fails the comparison.
float NonNegative(float Value)
{
	return Value > 0.0f ? Value : 0.0f;
}
} // namespace

TSharedPtr<SWidget> SScrollBox::FScrollChildren::GetChildAt(int32 Index) const
{
	return Owner.Slots.IsValidIndex(Index) ? Owner.Slots[Index]->Widget.ToSharedPtr() : nullptr;
}

// The children view only keeps the reference here, so passing the unfinished object is fine.
SScrollBox::SScrollBox()
	: ScrollChildren(*this)
{
}

void SScrollBox::Construct(const FArguments& Arguments)
{
	for (const FSlot& Slot : Arguments.Slots)
	{
		Slots.Add(std::make_unique<FSlot>(Slot));
	}
}

// Each slot is its own allocation, so the returned reference survives growth of the array, until
// ClearChildren.
SScrollBox::FSlot& SScrollBox::AddSlot()
{
	Slots.Add(std::make_unique<FSlot>());
	return *Slots.Last();
}

void SScrollBox::SetScrollOffset(float Offset)
{
	// Not limited here, so an offset set before the first layout, while MaxScrollOffset is still
	// 0, is kept.
	ScrollOffset = std::isfinite(Offset) ? Offset : 0.0f;
}

float SScrollBox::MeasureContentHeight(FSlateLayoutContext& Context, float ContentWidth)
{
	float Height = 0.0f;
	for (const std::unique_ptr<FSlot>& Slot : Slots)
	{
		// A widget left out of layout contributes neither height nor padding; the arrange loop
		// must skip the same slots or the scroll range would not match.
		if (!Slot->Widget->IsLaidOut())
		{
			continue;
		}
		const FMargin& Padding = Slot->SlotPadding;
		const float Inner = NonNegative(ContentWidth - Padding.GetTotalSpaceAlongX());
		Height += static_cast<float>(Slot->Widget->GetDesiredSize(Context, Inner).Y) + Padding.GetTotalSpaceAlongY();
	}
	return Height;
}

FVector2D SScrollBox::ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth)
{
	float Width = 0.0f;
	float Height = 0.0f;
	for (const std::unique_ptr<FSlot>& Slot : Slots)
	{
		if (!Slot->Widget->IsLaidOut())
		{
			continue;
		}
		const FMargin& Padding = Slot->SlotPadding;
		// An unlimited width is passed on unchanged. The result is the full content height, with
		// no room added for a scroll bar.
		const float Inner = std::isfinite(MaxWidth) ? NonNegative(MaxWidth - Padding.GetTotalSpaceAlongX()) : MaxWidth;
		const FVector2D Child = Slot->Widget->GetDesiredSize(Context, Inner);
		const float ChildWidth = static_cast<float>(Child.X) + Padding.GetTotalSpaceAlongX();
		Width = ChildWidth > Width ? ChildWidth : Width;
		Height += static_cast<float>(Child.Y) + Padding.GetTotalSpaceAlongY();
	}
	return FVector2D(Width, Height);
}

void SScrollBox::OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry)
{
	const float Width = static_cast<float>(AllottedGeometry.GetLocalSize().X);
	ViewHeight = static_cast<float>(AllottedGeometry.GetLocalSize().Y);
	float ContentWidth = Width;
	ContentHeight = MeasureContentHeight(Context, ContentWidth);
	// Decided once, from the full width. A box 300 wide and 200 high with 500 of content shows the
	// bar; the content is measured again at 300 - 10 - 4 = 286, and if wrapping makes it 520 high,
	// the largest offset is 320.
	bScrollBarVisible = ContentHeight > ViewHeight;
	if (bScrollBarVisible)
	{
		ContentWidth = NonNegative(Width - ScrollBarThicknessPx - ScrollBarGapPx);
		ContentHeight = MeasureContentHeight(Context, ContentWidth);
	}
	MaxScrollOffset = NonNegative(ContentHeight - ViewHeight);
	// The one place the stored offset is clamped.
	ScrollOffset = ScrollOffset < 0.0f ? 0.0f : (ScrollOffset > MaxScrollOffset ? MaxScrollOffset : ScrollOffset);
	// Taken after the clamp; recording the requested value instead would make an offset out of
	// range look like a change on the next check.
	LaidOutScrollOffset = ScrollOffset;
	LaidOutSlots.Reset();
	// An offset of 120 starts the first slot 120 above the top edge.
	float Y = -ScrollOffset;
	for (const std::unique_ptr<FSlot>& Slot : Slots)
	{
		const FMargin& Padding = Slot->SlotPadding;
		// Recorded for skipped slots too, because HasLayoutInputChanged compares both arrays index
		// by index.
		LaidOutSlots.Add(FLaidOutSlot{&Slot->Widget.Get(), Padding, Slot->HAlignment});
		if (!Slot->Widget->IsLaidOut())
		{
			// Gets zero size and leaves Y alone, so the next slot takes its place.
			Slot->Widget->ArrangeWidget(Context,
				AllottedGeometry.MakeChild(FVector2D(Padding.Left, Y), FVector2D::ZeroVector));
			continue;
		}
		const float Inner = NonNegative(ContentWidth - Padding.GetTotalSpaceAlongX());
		const FVector2D Desired = Slot->Widget->GetDesiredSize(Context, Inner);
		float OffsetX = 0.0f;
		float ChildWidth = 0.0f;
		AlignChild(Inner, static_cast<float>(Desired.X), Slot->HAlignment, OffsetX, ChildWidth);
		Slot->Widget->ArrangeWidget(Context,
			AllottedGeometry.MakeChild(FVector2D(Padding.Left + OffsetX, Y + Padding.Top),
				FVector2D(ChildWidth, Desired.Y)));
		Y += static_cast<float>(Desired.Y) + Padding.GetTotalSpaceAlongY();
	}
}

bool SScrollBox::HasLayoutInputChanged() const
{
	if (ScrollOffset != LaidOutScrollOffset || LaidOutSlots.Num() != Slots.Num())
	{
		return true;
	}
	for (int32 Index = 0; Index < Slots.Num(); ++Index)
	{
		const FLaidOutSlot& Was = LaidOutSlots[Index];
		const FSlot& Slot = *Slots[Index];
		// The recorded pointer is compared, never dereferenced, as that widget may be gone by now.
		if (Was.Widget != &Slot.Widget.Get() || !(Was.SlotPadding == Slot.SlotPadding)
			|| Was.HAlignment != Slot.HAlignment)
		{
			return true;
		}
	}
	return false;
}

void SScrollBox::GetThumbRect(float& OutTop, float& OutHeight) const
{
	if (ContentHeight <= 0.0f || ViewHeight <= 0.0f)
	{
		OutTop = 0.0f;
		OutHeight = ViewHeight;
		return;
	}
	// The thumb's share of the track equals the view's share of the content. View 200 and content
	// 800 give a height of 50 and a travel of 150; offset 300 of 600 puts the top at 75. With
	// content 4000 the height would be 10 and is raised to 24.
	OutHeight = ViewHeight * ViewHeight / ContentHeight;
	// In a box lower than the minimum, the view height is the minimum instead.
	const float MinHeight = MinThumbHeightPx < ViewHeight ? MinThumbHeightPx : ViewHeight;
	OutHeight = OutHeight < MinHeight ? MinHeight : OutHeight;
	const float Travel = ViewHeight - OutHeight;
	OutTop = MaxScrollOffset > 0.0f ? Travel * (ScrollOffset / MaxScrollOffset) : 0.0f;
}

// Inverse of GetThumbRect: top 75 of travel 150 gives half of MaxScrollOffset. Positions beyond
// either end are limited to it.
void SScrollBox::ScrollToThumbPosition(float ThumbTop)
{
	float Top = 0.0f;
	float Height = 0.0f;
	GetThumbRect(Top, Height);
	const float Travel = ViewHeight - Height;
	// No room to move the thumb, and the division below would have no usable divisor.
	if (Travel <= 0.0f)
	{
		return;
	}
	const float Fraction = ThumbTop / Travel;
	const float Clamped = Fraction < 0.0f ? 0.0f : (Fraction > 1.0f ? 1.0f : Fraction);
	ScrollOffset = Clamped * MaxScrollOffset;
}

FReply SScrollBox::OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	// A positive delta scrolls towards the start: one step takes offset 100 to 52, and 20 to 0.
	// The limit is the range of the last layout.
	const float Next = ScrollOffset - MouseEvent.GetWheelDelta() * WheelStepPx;
	ScrollOffset = Next < 0.0f ? 0.0f : (Next > MaxScrollOffset ? MaxScrollOffset : Next);
	return FReply::Handled();
}

FReply SScrollBox::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (!bScrollBarVisible || MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
	{
		return FReply::Unhandled();
	}
	const FVector2D Local = MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition());
	// Only the bar's own strip reacts; in a box 300 wide it starts at 290, and the gap beside it
	// is not part of it.
	if (Local.X < MyGeometry.GetLocalSize().X - ScrollBarThicknessPx)
	{
		return FReply::Unhandled();
	}
	float Top = 0.0f;
	float Height = 0.0f;
	GetThumbRect(Top, Height);
	const float Y = static_cast<float>(Local.Y);
	if (Y < Top || Y >= Top + Height)
	{
		// A click on the track brings the thumb's middle under the pointer, then drags from there.
		ScrollToThumbPosition(Y - Height * 0.5f);
		// Read again because the thumb may stop short of the pointer: with height 50 and travel
		// 150, a click at 190 asks for top 165 but gets 150, so the grab offset is 40, not 25.
		GetThumbRect(Top, Height);
	}
	DragGrabOffset = Y - Top;
	bDraggingThumb = true;
	return FReply::Handled().CaptureMouse(AsShared());
}

FReply SScrollBox::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (!bDraggingThumb)
	{
		return FReply::Unhandled();
	}
	const FVector2D Local = MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition());
	// Subtracting the grab offset keeps the grabbed point of the thumb under the pointer.
	ScrollToThumbPosition(static_cast<float>(Local.Y) - DragGrabOffset);
	return FReply::Handled();
}

FReply SScrollBox::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (!bDraggingThumb || MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
	{
		return FReply::Unhandled();
	}
	bDraggingThumb = false;
	return FReply::Handled().ReleaseMouseCapture();
}

void SScrollBox::OnPaint(FDrawList2D& DrawList) const
{
	const FGeometry& Geometry = GetCachedGeometry();
	const FVector2D Origin = Geometry.GetAbsolutePosition();
	const FVector2D Size = Geometry.GetAbsoluteSize();
	if (Size.X <= 0.0 || Size.Y <= 0.0)
	{
		return;
	}
	DrawList.PushClip(Origin, Origin + Size);
	for (const std::unique_ptr<FSlot>& Slot : Slots)
	{
		Slot->Widget->PaintWidget(DrawList);
	}
	// Must match the PushClip above on every path, which is why the empty-size return comes before
	// both.
	DrawList.PopClip();
	if (!bScrollBarVisible)
	{
		return;
	}
	const FSlateStyleSet& Style = FCoreStyle::Get();
	const FVector2D TrackPosition(Origin.X + Size.X - ScrollBarThicknessPx, Origin.Y);
	FSlateDrawHelper::DrawBrushRect(DrawList, TrackPosition, FVector2D(ScrollBarThicknessPx, Size.Y),
		*Style.GetBrush(FName(TEXT("ScrollBar.Track"))), FLinearColor::White);
	float Top = 0.0f;
	float Height = 0.0f;
	GetThumbRect(Top, Height);
	// Hovering anywhere over the box highlights the thumb, and a drag keeps it highlighted after
	// the pointer leaves.
	const FName ThumbBrush(bDraggingThumb || IsHovered() ? TEXT("ScrollBar.ThumbHovered") : TEXT("ScrollBar.Thumb"));
	FSlateDrawHelper::DrawBrushRect(DrawList, FVector2D(TrackPosition.X, Origin.Y + Top),
		FVector2D(ScrollBarThicknessPx, Height), *Style.GetBrush(ThumbBrush), FLinearColor::White);
}
