/*
 * Keeps the overlay roots in one array sorted by Z-order; layout, painting and the child list all
 * read it in that order. Each change to the array marks the layout stale. Arranging and painting
 * walk a copy of the roots, which also holds a reference to each widget for the length of the
 * walk.
 */
#include "Slate/Viewport.h"

TSharedPtr<SWidget> SViewport::FOverlayChildren::GetChildAt(int32 Index) const
{
	return Owner.Overlays.IsValidIndex(Index) ? Owner.Overlays[Index].Widget.ToSharedPtr() : nullptr;
}

SViewport::SViewport()
	: OverlayChildren(*this)
{
}

void SViewport::AddOverlay(const TSharedRef<SWidget>& Content, int32 ZOrder)
{
	(void)RemoveOverlay(Content);
	// The scan starts at the end and stops at the first Z-order not above the new one, so equals
	// keep their order of addition: 5 added to 0, 5, 10 goes to index 2.
	int32 At = Overlays.Num();
	while (At > 0 && Overlays[At - 1].ZOrder > ZOrder)
	{
		--At;
	}
	Overlays.Insert(FOverlaySlot{Content, ZOrder}, At);
	InvalidateLayout();
}

bool SViewport::RemoveOverlay(const TSharedRef<SWidget>& Content)
{
	for (int32 Index = 0; Index < Overlays.Num(); ++Index)
	{
		if (Overlays[Index].Widget == Content)
		{
			Overlays.RemoveAt(Index);
			InvalidateLayout();
			return true;
		}
	}
	return false;
}

TArray<TSharedRef<SWidget>> SViewport::GetOverlayRoots() const
{
	TArray<TSharedRef<SWidget>> Roots;
	for (const FOverlaySlot& Slot : Overlays)
	{
		Roots.Add(Slot.Widget);
	}
	return Roots;
}

bool SViewport::FindZOrder(const TSharedRef<SWidget>& Content, int32& OutZOrder) const
{
	for (const FOverlaySlot& Slot : Overlays)
	{
		if (Slot.Widget == Content)
		{
			OutZOrder = Slot.ZOrder;
			return true;
		}
	}
	return false;
}

void SViewport::SetViewportSize(const FVector2D& Size)
{
	SetCachedGeometry(FGeometry::MakeRoot(Size));
}

FVector2D SViewport::ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth)
{
	// Neither the overlays nor MaxWidth affect the size, which SetViewportSize or the last arrange
	// stored.
	return GetCachedGeometry().GetLocalSize();
}

void SViewport::OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry)
{
	const float Width = static_cast<float>(AllottedGeometry.GetLocalSize().X);
	for (const TSharedRef<SWidget>& Root : GetOverlayRoots())
	{
		(void)Root->GetDesiredSize(Context, Width);
		Root->ArrangeWidget(Context, AllottedGeometry);
	}
}

void SViewport::OnPaint(FDrawList2D& DrawList) const
{
	for (const TSharedRef<SWidget>& Root : GetOverlayRoots())
	{
		Root->PaintWidget(DrawList);
	}
}
