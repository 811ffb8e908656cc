#pragma once

// SCompoundWidget: a widget with one child slot (content, padding, alignment): the base of SBorder, SBox and
// SButton. Measuring adds the slot padding (and any extra padding the subclass asks for) around the content;
// arranging places the content inside by its alignments.

#include "Slate/Margin.h"
#include "Slate/SlateAlignment.h"
#include "Slate/Widget.h"

class SCompoundWidget : public SWidget
{
public:
	const FChildren* GetChildren() const override { return &ChildSlot; }

	// Replaces the content (the previous one is released).
	void SetContent(const TSharedRef<SWidget>& InContent);
	TSharedRef<SWidget> GetContent() const { return ChildSlot.Widget; }
	void SetPadding(const FMargin& InPadding) { ChildSlot.SlotPadding = InPadding; }
	const FMargin& GetPadding() const { return ChildSlot.SlotPadding; }
	void SetHAlign(EHorizontalAlignment InHAlign) { ChildSlot.HAlignment = InHAlign; }
	void SetVAlign(EVerticalAlignment InVAlign) { ChildSlot.VAlignment = InVAlign; }

protected:
	SCompoundWidget();

	// Padding added to the slot's own (a button's style padding); none by default.
	virtual FMargin GetExtraContentPadding() const { return FMargin(); }
	FVector2D ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth) override;
	void OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry) override;
	void OnPaint(FDrawList2D& DrawList) const override;
	// The content measured for at most MaxWidth including both paddings.
	FVector2D MeasureContent(FSlateLayoutContext& Context, float MaxWidth);

	class FSingleChild final : public FChildren
	{
	public:
		int32 Num() const override { return 1; }
		TSharedPtr<SWidget> GetChildAt(int32 Index) const override
		{
			return Index == 0 ? Widget.ToSharedPtr() : nullptr;
		}

		TSharedRef<SWidget> Widget;
		FMargin SlotPadding;
		EHorizontalAlignment HAlignment = HAlign_Fill;
		EVerticalAlignment VAlignment = VAlign_Fill;

		FSingleChild();
	};

	FSingleChild ChildSlot;
};
