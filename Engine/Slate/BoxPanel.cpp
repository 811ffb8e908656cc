/*
 * Measures, arranges and paints slots stacked along one axis. Horizontal measuring and both
 * arrange methods first total what automatic slots and padding take, then divide the rest among
 * the fill slots, so their loops must treat padding and collapsed children alike. Each arrange
 * also records the slots it read, and the change check compares that record with the live slots.
 * This is how insertions, removals and edits made through a slot reference are noticed, as none of
 * them requests a layout here.
 */
#include "Slate/BoxPanel.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float Unconstrained = std::numeric_limits<float>::infinity();

// Takes padding off a width. An unconstrained width stays unconstrained, and a finite one stops at
// zero: 10 less 16 gives 0, not -6.
float Reduce(float Width, float Amount)
{
	if (!std::isfinite(Width))
	{
		return Width;
	}
	const float Left = Width - Amount;
	return Left > 0.0f ? Left : 0.0f;
}

float Max(float A, float B)
{
	return A > B ? A : B;
}
} // namespace

TSharedPtr<SWidget> SBoxPanel::FPanelChildren::GetChildAt(int32 Index) const
{
	if (!Owner.Slots.IsValidIndex(Index))
	{
		return nullptr;
	}
	return Owner.Slots[Index]->Widget.ToSharedPtr();
}

// Removes the first match only; a second slot holding the same widget stays. The slot object is
// destroyed, so references to it from InsertSlotObject end here.
int32 SBoxPanel::RemoveSlot(const TSharedRef<SWidget>& Widget)
{
	for (int32 Index = 0; Index < Slots.Num(); ++Index)
	{
		if (Slots[Index]->Widget == Widget)
		{
			Slots.RemoveAt(Index);
			return Index;
		}
	}
	return INDEX_NONE;
}

SBoxPanel::FSlotBase& SBoxPanel::InsertSlotObject(std::unique_ptr<FSlotBase> Slot, int32 Index)
{
	// With three slots, -1 becomes 0 and 9 becomes 3, which appends.
	const int32 At = Index < 0 ? 0 : (Index > Slots.Num() ? Slots.Num() : Index);
	// Taken before the move, which leaves Slot empty. The reference outlives later growth of the
	// array because the array moves the pointers, not the slot objects.
	FSlotBase& Stored = *Slot;
	Slots.Insert(std::move(Slot), At);
	return Stored;
}

FVector2D SBoxPanel::ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth)
{
	return Axis == EAxis::Vertical ? MeasureVertical(Context, MaxWidth) : MeasureHorizontal(Context, MaxWidth);
}

void SBoxPanel::OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry)
{
	// Rebuilt on each arrange, collapsed children included, so that the record matches Slots index
	// by index.
	LaidOutSlots.Reset();
	for (const std::unique_ptr<FSlotBase>& Slot : Slots)
	{
		LaidOutSlots.Add(FLaidOutSlot{&Slot->Widget.Get(), Slot->bFill, Slot->FillValue, Slot->SlotPadding,
			Slot->HAlignment, Slot->VAlignment});
	}
	if (Axis == EAxis::Vertical)
	{
		ArrangeVertical(Context, AllottedGeometry);
	}
	else
	{
		ArrangeHorizontal(Context, AllottedGeometry);
	}
}

bool SBoxPanel::FLaidOutSlot::Matches(const FSlotBase& Slot) const
{
	return Widget == &Slot.Widget.Get() && bFill == Slot.bFill && FillValue == Slot.FillValue
		&& SlotPadding == Slot.SlotPadding && HAlignment == Slot.HAlignment && VAlignment == Slot.VAlignment;
}

bool SBoxPanel::HasLayoutInputChanged() const
{
	// Checked first, so the loop below can index both arrays with one counter. Swapped slots are
	// caught as well, since the comparison goes by position.
	if (LaidOutSlots.Num() != Slots.Num())
	{
		return true;
	}
	for (int32 Index = 0; Index < Slots.Num(); ++Index)
	{
		if (!LaidOutSlots[Index].Matches(*Slots[Index]))
		{
			return true;
		}
	}
	return false;
}

void SBoxPanel::OnPaint(FDrawList2D& DrawList) const
{
	for (const std::unique_ptr<FSlotBase>& Slot : Slots)
	{
		Slot->Widget->PaintWidget(DrawList);
	}
}

FVector2D SBoxPanel::MeasureVertical(FSlateLayoutContext& Context, float MaxWidth)
{
	float Width = 0.0f;
	float Height = 0.0f;
	for (const std::unique_ptr<FSlotBase>& Slot : Slots)
	{
		if (!Slot->Widget->IsLaidOut())
		{
			continue;
		}
		const FMargin& Padding = Slot->SlotPadding;
		// The child is measured for the width left inside its padding, and the padding is added
		// back below so that Width is the outer size of the widest slot.
		const FVector2D Child = Slot->Widget->GetDesiredSize(Context, Reduce(MaxWidth, Padding.GetTotalSpaceAlongX()));
		Width = Max(Width, static_cast<float>(Child.X) + Padding.GetTotalSpaceAlongX());
		// Fill slots count with their desired height too, since no height limit is passed in that
		// could be shared out.
		Height += static_cast<float>(Child.Y) + Padding.GetTotalSpaceAlongY();
	}
	return FVector2D(Width, Height);
}

FVector2D SBoxPanel::MeasureHorizontal(FSlateLayoutContext& Context, float MaxWidth)
{
	float AutoWidth = 0.0f;
	float FillPadding = 0.0f;
	float FillTotal = 0.0f;
	float Height = 0.0f;
	for (const std::unique_ptr<FSlotBase>& Slot : Slots)
	{
		if (!Slot->Widget->IsLaidOut())
		{
			continue;
		}
		const FMargin& Padding = Slot->SlotPadding;
		if (Slot->bFill)
		{
			FillTotal += Slot->FillValue;
			FillPadding += Padding.GetTotalSpaceAlongX();
			// Fill children wait for the second loop, because their width depends on the total of
			// all automatic slots.
			continue;
		}
		const FVector2D Child = Slot->Widget->GetDesiredSize(Context, Unconstrained);
		AutoWidth += static_cast<float>(Child.X) + Padding.GetTotalSpaceAlongX();
		Height = Max(Height, static_cast<float>(Child.Y) + Padding.GetTotalSpaceAlongY());
	}
	// For a MaxWidth of 300, automatic slots of 100 and fill padding of 20 leave 180; fill values
	// 1 and 2 then get 60 and 120.
	const float Remaining = Reduce(MaxWidth, AutoWidth + FillPadding);
	float FillWidth = 0.0f;
	for (const std::unique_ptr<FSlotBase>& Slot : Slots)
	{
		if (!Slot->bFill || !Slot->Widget->IsLaidOut())
		{
			continue;
		}
		// With no finite width to divide, or a fill total of zero, the child is measured at its
		// natural width; the total test also avoids dividing by zero.
		const float Share =
			std::isfinite(Remaining) && FillTotal > 0.0f ? Remaining * Slot->FillValue / FillTotal : Unconstrained;
		const FMargin& Padding = Slot->SlotPadding;
		const FVector2D Child = Slot->Widget->GetDesiredSize(Context, Share);
		// Adds the width the child wants within its share, not the share itself, so the panel may
		// ask for less than MaxWidth.
		FillWidth += static_cast<float>(Child.X) + Padding.GetTotalSpaceAlongX();
		Height = Max(Height, static_cast<float>(Child.Y) + Padding.GetTotalSpaceAlongY());
	}
	return FVector2D(AutoWidth + FillWidth, Height);
}

void SBoxPanel::ArrangeVertical(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry)
{
	const float Width = static_cast<float>(AllottedGeometry.GetLocalSize().X);
	const float Height = static_cast<float>(AllottedGeometry.GetLocalSize().Y);
	float Fixed = 0.0f;
	float FillTotal = 0.0f;
	for (const std::unique_ptr<FSlotBase>& Slot : Slots)
	{
		if (!Slot->Widget->IsLaidOut())
		{
			continue;
		}
		const FMargin& Padding = Slot->SlotPadding;
		// Padding of fill slots is fixed space as well; only the inner heights are shared out.
		Fixed += Padding.GetTotalSpaceAlongY();
		if (Slot->bFill)
		{
			FillTotal += Slot->FillValue;
		}
		else
		{
			Fixed += static_cast<float>(
				Slot->Widget->GetDesiredSize(Context, Reduce(Width, Padding.GetTotalSpaceAlongX())).Y);
		}
	}
	// When the fixed part exceeds the height, fill slots get zero and automatic slots keep their
	// size, running past the panel's end.
	const float Remaining = Max(0.0f, Height - Fixed);
	float Y = 0.0f;
	for (const std::unique_ptr<FSlotBase>& Slot : Slots)
	{
		const FMargin& Padding = Slot->SlotPadding;
		if (!Slot->Widget->IsLaidOut())
		{
			// A collapsed child is still arranged, at zero size, but Y does not advance, so the
			// next slot takes its place.
			Slot->Widget->ArrangeWidget(Context,
				AllottedGeometry.MakeChild(FVector2D(Padding.Left, Y), FVector2D::ZeroVector));
			continue;
		}
		const float InnerWidth = Reduce(Width, Padding.GetTotalSpaceAlongX());
		const FVector2D Desired = Slot->Widget->GetDesiredSize(Context, InnerWidth);
		// Inner height without padding. A height of 200 with 80 fixed leaves 120, so fill values 1
		// and 3 get 30 and 90.
		const float SlotHeight = Slot->bFill ? (FillTotal > 0.0f ? Remaining * Slot->FillValue / FillTotal : 0.0f)
											 : static_cast<float>(Desired.Y);
		float OffsetX = 0.0f;
		float ChildWidth = 0.0f;
		float OffsetY = 0.0f;
		float ChildHeight = 0.0f;
		AlignChild(InnerWidth, static_cast<float>(Desired.X), Slot->HAlignment, OffsetX, ChildWidth);
		AlignChild(SlotHeight, static_cast<float>(Desired.Y), Slot->VAlignment, OffsetY, ChildHeight);
		Slot->Widget->ArrangeWidget(Context,
			AllottedGeometry.MakeChild(FVector2D(Padding.Left + OffsetX, Y + Padding.Top + OffsetY),
				FVector2D(ChildWidth, ChildHeight)));
		// Advances by the slot's height rather than the child's, so a child aligned inside a
		// taller slot does not pull up the next one.
		Y += SlotHeight + Padding.GetTotalSpaceAlongY();
	}
}

void SBoxPanel::ArrangeHorizontal(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry)
{
	const float Width = static_cast<float>(AllottedGeometry.GetLocalSize().X);
	const float Height = static_cast<float>(AllottedGeometry.GetLocalSize().Y);
	float Fixed = 0.0f;
	float FillTotal = 0.0f;
	for (const std::unique_ptr<FSlotBase>& Slot : Slots)
	{
		if (!Slot->Widget->IsLaidOut())
		{
			continue;
		}
		Fixed += Slot->SlotPadding.GetTotalSpaceAlongX();
		if (Slot->bFill)
		{
			FillTotal += Slot->FillValue;
		}
		else
		{
			// Must be measured unconstrained, as in the second loop below; a different limit could
			// make the slots disagree with the space reserved for them.
			Fixed += static_cast<float>(Slot->Widget->GetDesiredSize(Context, Unconstrained).X);
		}
	}
	const float Remaining = Max(0.0f, Width - Fixed);
	float X = 0.0f;
	for (const std::unique_ptr<FSlotBase>& Slot : Slots)
	{
		const FMargin& Padding = Slot->SlotPadding;
		if (!Slot->Widget->IsLaidOut())
		{
			Slot->Widget->ArrangeWidget(Context,
				AllottedGeometry.MakeChild(FVector2D(X, Padding.Top), FVector2D::ZeroVector));
			continue;
		}
		const float SlotWidth = Slot->bFill
			? (FillTotal > 0.0f ? Remaining * Slot->FillValue / FillTotal : 0.0f)
			: static_cast<float>(Slot->Widget->GetDesiredSize(Context, Unconstrained).X);
		// A fill child is measured again at its final width, because its height may depend on that
		// width.
		const FVector2D Desired = Slot->Widget->GetDesiredSize(Context, Slot->bFill ? SlotWidth : Unconstrained);
		const float InnerHeight = Reduce(Height, Padding.GetTotalSpaceAlongY());
		float OffsetX = 0.0f;
		float ChildWidth = 0.0f;
		float OffsetY = 0.0f;
		float ChildHeight = 0.0f;
		AlignChild(SlotWidth, static_cast<float>(Desired.X), Slot->HAlignment, OffsetX, ChildWidth);
		AlignChild(InnerHeight, static_cast<float>(Desired.Y), Slot->VAlignment, OffsetY, ChildHeight);
		Slot->Widget->ArrangeWidget(Context,
			AllottedGeometry.MakeChild(FVector2D(X + Padding.Left + OffsetX, Padding.Top + OffsetY),
				FVector2D(ChildWidth, ChildHeight)));
		X += SlotWidth + Padding.GetTotalSpaceAlongX();
	}
}

const SBoxPanel::FSlotBase* SBoxPanel::GetSlotAt(int32 Index) const
{
	return Slots.IsValidIndex(Index) ? Slots[Index].get() : nullptr;
}
