#pragma once

// SScrollBox: a vertical list of slots shown through a window of the box's own size. SetScrollOffset stores the
// offset exactly (pixels from the top of the content) and GetScrollOffset returns what is stored; only a layout
// pass clamps it, to 0 .. content height - view height (0 when the content fits). The wheel over the box scrolls
// a fixed step per notch and is always consumed there. The content is clipped to the box; when it overflows a
// scroll bar takes ScrollBarThicknessPx on the right (the content is then measured for the narrower width) and
// its thumb can be dragged. Slots are measured for the content width; each has padding and a horizontal
// alignment.

#include "Core/Array.h"
#include "Slate/DeclarativeSyntax.h"
#include "Slate/Margin.h"
#include "Slate/NullWidget.h"
#include "Slate/SlateAlignment.h"
#include "Slate/Widget.h"

#include <memory>

class SScrollBox : public SWidget
{
public:
	static constexpr float WheelStepPx = 48.0f;
	static constexpr float ScrollBarThicknessPx = 10.0f;
	static constexpr float ScrollBarGapPx = 4.0f; // between the content and the bar
	static constexpr float MinThumbHeightPx = 24.0f;

	struct FSlot
	{
		TSharedRef<SWidget> Widget = SNullWidget::New();
		FMargin SlotPadding;
		EHorizontalAlignment HAlignment = HAlign_Fill;

		FSlot& Padding(const FMargin& InPadding)
		{
			SlotPadding = InPadding;
			return *this;
		}
		FSlot& HAlign(EHorizontalAlignment InHAlign)
		{
			HAlignment = InHAlign;
			return *this;
		}
		FSlot& operator[](const TSharedRef<SWidget>& InWidget)
		{
			Widget = InWidget;
			return *this;
		}
	};

	struct FArguments : TSlateBaseArguments<FArguments>
	{
		TArray<FSlot> Slots;

		FArguments& operator+(const FSlot& InSlot)
		{
			Slots.Add(InSlot);
			return *this;
		}
	};

	SScrollBox();

	static FSlot Slot() { return FSlot(); }
	void Construct(const FArguments& Arguments);
	FSlot& AddSlot();
	void ClearChildren() { Slots.Empty(); }
	int32 NumSlots() const { return Slots.Num(); }
	const FChildren* GetChildren() const override { return &ScrollChildren; }

	// Stores Offset as given (a value that is not finite stores 0); the next layout clamps it.
	void SetScrollOffset(float Offset);
	float GetScrollOffset() const { return ScrollOffset; }
	// The largest offset of the last layout (0 when the content fits).
	float GetScrollOffsetOfEnd() const { return MaxScrollOffset; }
	void ScrollToStart() { ScrollOffset = 0.0f; }
	void ScrollToEnd() { ScrollOffset = MaxScrollOffset; }
	// Whether the last layout showed the scroll bar.
	bool IsScrollBarVisible() const { return bScrollBarVisible; }
	// Content height of the last layout.
	float GetContentHeight() const { return ContentHeight; }

	bool ClipsChildren() const override { return true; }
	FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	void OnMouseCaptureLost() override { bDraggingThumb = false; }

protected:
	const TCHAR* GetTypeName() const override { return TEXT("SScrollBox"); }
	FVector2D ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth) override;
	void OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry) override;
	// The offset moved (set, wheel, thumb) or a slot was added, removed or edited since the last arrange.
	bool HasLayoutInputChanged() const override;
	void OnPaint(FDrawList2D& DrawList) const override;

private:
	// What the last arrange read of one slot (the widget only compared, as in SBoxPanel).
	struct FLaidOutSlot
	{
		const SWidget* Widget = nullptr;
		FMargin SlotPadding;
		EHorizontalAlignment HAlignment = HAlign_Fill;
	};

	class FScrollChildren final : public FChildren
	{
	public:
		explicit FScrollChildren(const SScrollBox& InOwner)
			: Owner(InOwner)
		{
		}
		int32 Num() const override { return Owner.Slots.Num(); }
		TSharedPtr<SWidget> GetChildAt(int32 Index) const override;

	private:
		const SScrollBox& Owner;
	};

	float MeasureContentHeight(FSlateLayoutContext& Context, float ContentWidth);
	// Thumb top and height (pixels from the box's top) of the last layout.
	void GetThumbRect(float& OutTop, float& OutHeight) const;
	void ScrollToThumbPosition(float LocalY);

	TArray<std::unique_ptr<FSlot>> Slots;
	TArray<FLaidOutSlot> LaidOutSlots;
	FScrollChildren ScrollChildren;
	float ScrollOffset = 0.0f;
	float LaidOutScrollOffset = 0.0f; // the offset the last arrange placed the content at (clamped)
	float MaxScrollOffset = 0.0f;
	float ContentHeight = 0.0f;
	float ViewHeight = 0.0f;
	float DragGrabOffset = 0.0f; // pointer's distance from the thumb's top when the drag began
	bool bScrollBarVisible = false;
	bool bDraggingThumb = false;
};
