/*
 * Runs the layout, paint and state steps that widgets share, leaving the content to virtual hooks.
 * GetDesiredSize measures through ComputeDesiredSize; ArrangeWidget then stores the geometry,
 * clears the stale flag and records the visibility that NeedsLayout later compares with. Painting
 * reads the stored geometry, so it has to follow an arrange. The default input handlers leave
 * their event unhandled.
 */
#include "Slate/Widget.h"

#include "Slate/SlateAlignment.h"
#include "Slate/SlateDrawHelper.h"

#include <cmath>

bool SWidget::IsPainted() const
{
	const EVisibility Current = GetVisibility();
	return Current != EVisibility::Collapsed && Current != EVisibility::Hidden;
}

void SWidget::SetVisibility(TAttribute<EVisibility> InVisibility)
{
	Visibility = std::move(InVisibility);
	InvalidateLayout();
}

bool SWidget::NeedsLayout() const
{
	if (bLayoutInvalidated)
	{
		return true;
	}
	const EVisibility Current = GetVisibility();
	// A bound visibility can change without a setter being called, so the current answer is
	// compared with the one laid out.
	if (Current != LaidOutVisibility)
	{
		return true;
	}
	if (Current == EVisibility::Collapsed)
	{
		return false;
	}
	if (HasLayoutInputChanged())
	{
		return true;
	}
	const FChildren* Children = GetChildren();
	for (int32 Index = 0; Index < Children->Num(); ++Index)
	{
		// Invalidation is not passed up to parents, so a stale descendant is found only by this
		// walk down.
		const TSharedPtr<SWidget> Child = Children->GetChildAt(Index);
		if (Child && Child->NeedsLayout())
		{
			return true;
		}
	}
	return false;
}

FVector2D SWidget::GetDesiredSize(FSlateLayoutContext& Context, float MaxWidth)
{
	if (!IsLaidOut())
	{
		CachedDesiredSize = FVector2D::ZeroVector;
		return CachedDesiredSize;
	}
	// A NaN width would never equal the cached one, so it counts as 0, as negative widths do;
	// infinity passes through.
	const float UsedWidth = std::isnan(MaxWidth) || MaxWidth < 0.0f ? 0.0f : MaxWidth;
	// One result is kept, for one pass and one width. Pass 0 marks a widget not yet measured and
	// is not served from the cache.
	if (DesiredSizePass == Context.LayoutPass && DesiredSizePass != 0 && DesiredSizeWidth == UsedWidth)
	{
		return CachedDesiredSize;
	}
	CachedDesiredSize = ComputeDesiredSize(Context, UsedWidth);
	DesiredSizePass = Context.LayoutPass;
	DesiredSizeWidth = UsedWidth;
	return CachedDesiredSize;
}

void SWidget::ArrangeWidget(FSlateLayoutContext& Context, const FGeometry& Allotted)
{
	LastLayoutPass = Context.LayoutPass;
	// Cleared before the children are arranged, so an invalidation raised during OnArrangeChildren
	// survives to the next check.
	bLayoutInvalidated = false;
	LaidOutVisibility = GetVisibility();
	if (LaidOutVisibility == EVisibility::Collapsed)
	{
		CachedGeometry =
			FGeometry::MakeRoot(FVector2D::ZeroVector, Allotted.GetAbsolutePosition(), Allotted.GetScale());
		return;
	}
	CachedGeometry = Allotted;
	OnArrangeChildren(Context, Allotted);
}

void SWidget::PaintWidget(FDrawList2D& DrawList) const
{
	if (!IsPainted())
	{
		return;
	}
	if (!ClipsChildren()
		&& !FSlateDrawHelper::CanShow(DrawList, CachedGeometry.GetAbsolutePosition(), CachedGeometry.GetAbsoluteSize()))
	{
		// Children may overflow a widget that does not clip, so only widgets without children are skipped.
		if (GetChildren()->Num() == 0)
		{
			return;
		}
	}
	OnPaint(DrawList);
}

FReply SWidget::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return FReply::Unhandled();
}

FReply SWidget::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return FReply::Unhandled();
}

FReply SWidget::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return FReply::Unhandled();
}

FReply SWidget::OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return FReply::Unhandled();
}

FReply SWidget::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent)
{
	return FReply::Unhandled();
}

FReply SWidget::OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent)
{
	return FReply::Unhandled();
}

FReply SWidget::OnTextInput(const FString& Text)
{
	return FReply::Unhandled();
}

void SWidget::SetHovered(bool bHovered)
{
	if (bIsHovered == bHovered)
	{
		return;
	}
	// Set before the hook runs, so IsHovered already gives the new state inside it.
	bIsHovered = bHovered;
	if (bHovered)
	{
		OnMouseEnter();
	}
	else
	{
		OnMouseLeave();
	}
}

void SWidget::SetKeyboardFocusState(bool bFocused)
{
	if (bHasKeyboardFocus == bFocused)
	{
		return;
	}
	bHasKeyboardFocus = bFocused;
	if (bFocused)
	{
		OnFocusReceived();
	}
	else
	{
		OnFocusLost();
	}
}

void SWidget::AlignChild(float SlotSize, float DesiredSize, int32 Alignment, float& OutOffset, float& OutSize)
{
	const float Space = SlotSize > 0.0f ? SlotSize : 0.0f;
	if (Alignment == HAlign_Fill)
	{
		OutOffset = 0.0f;
		OutSize = Space;
		return;
	}
	// In a slot of 100, a desired 40 is centred at offset 30 or right-aligned at offset 60; a
	// desired 150 is cut to 100 at offset 0.
	OutSize = DesiredSize < Space ? DesiredSize : Space;
	OutSize = OutSize > 0.0f ? OutSize : 0.0f;
	switch (Alignment)
	{
		case HAlign_Center:
			OutOffset = (Space - OutSize) * 0.5f;
			break;
		case HAlign_Right:
			OutOffset = Space - OutSize;
			break;
		default:
			OutOffset = 0.0f;
			break;
	}
}
