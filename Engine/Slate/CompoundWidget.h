#pragma once

// SCompoundWidget: a widget with one child slot (content, padding, alignment): the base of SBorder, SBox and
// SButton. Measuring adds the slot padding (and any extra padding the subclass asks for) around the content;
// arranging places the content inside by its alignments.

#include "Core/SharedPointer.h"
#include "Slate/DeclarativeSyntax.h"
#include "Slate/Margin.h"
#include "Slate/SlateAlignment.h"
#include "Slate/Widget.h"

// What the declarative arguments of every single-content widget hold alike: the content's alignment and the
// content itself.
struct FSingleChildArgumentValues
{
	EHorizontalAlignment HAlignValue = HAlign_Fill;
	EVerticalAlignment VAlignValue = VAlign_Fill;
	TSharedPtr<SWidget> Content; // nullptr: no content given
};

// The setters those widgets share (.HAlign, .VAlign and the content in [ ]); each widget's FArguments derives
// from it and adds its own (the padding is a widget's own: Padding or ContentPadding, with its own default).
template <typename ArgumentsType>
struct TSingleChildArguments : TSlateBaseArguments<ArgumentsType>, FSingleChildArgumentValues
{
	ArgumentsType& HAlign(EHorizontalAlignment InHAlign)
	{
		HAlignValue = InHAlign;
		return this->Me();
	}
	ArgumentsType& VAlign(EVerticalAlignment InVAlign)
	{
		VAlignValue = InVAlign;
		return this->Me();
	}
	ArgumentsType& operator[](const TSharedRef<SWidget>& InContent)
	{
		Content = InContent.ToSharedPtr();
		return this->Me();
	}
};

class SCompoundWidget : public SWidget
{
public:
	const FChildren* GetChildren() const override { return &ChildSlot; }

	// Replaces the content (the previous one is released).
	void SetContent(const TSharedRef<SWidget>& InContent);
	TSharedRef<SWidget> GetContent() const { return ChildSlot.Widget; }
	void SetPadding(const FMargin& InPadding);
	const FMargin& GetPadding() const { return ChildSlot.SlotPadding; }
	void SetHAlign(EHorizontalAlignment InHAlign);
	void SetVAlign(EVerticalAlignment InVAlign);

protected:
	SCompoundWidget();

	// Takes the alignments and, when given, the content of a widget's arguments; false when none was given.
	bool ApplySingleChildArguments(const FSingleChildArgumentValues& Values);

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
