#pragma once

// SVerticalBox: children stacked top to bottom (SBoxPanel). Slots are automatic
// (AutoHeight, the default) or fill (FillHeight(factor)), with padding and alignment:
//   SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight().Padding(0.0f, 4.0f)[ Child ]
//   Box->AddSlot().FillHeight(1.0f)[ Child ];

#include "Slate/BoxPanel.h"
#include "Slate/DeclarativeSyntax.h"

class SVerticalBox : public SBoxPanel
{
public:
	struct FSlot : FSlotBase
	{
		FSlot& AutoHeight()
		{
			bFill = false;
			return *this;
		}
		// A share of the height left, in proportion to Factor (negative or not finite: 0).
		FSlot& FillHeight(float Factor)
		{
			bFill = true;
			FillValue = Factor >= 0.0f && Factor < 3.0e38f ? Factor : 0.0f;
			return *this;
		}
		FSlot& Padding(const FMargin& InPadding)
		{
			SlotPadding = InPadding;
			return *this;
		}
		FSlot& Padding(float Horizontal, float Vertical)
		{
			SlotPadding = FMargin(Horizontal, Vertical);
			return *this;
		}
		FSlot& Padding(float Left, float Top, float Right, float Bottom)
		{
			SlotPadding = FMargin(Left, Top, Right, Bottom);
			return *this;
		}
		FSlot& HAlign(EHorizontalAlignment InHAlign)
		{
			HAlignment = InHAlign;
			return *this;
		}
		FSlot& VAlign(EVerticalAlignment InVAlign)
		{
			VAlignment = InVAlign;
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

	SVerticalBox() : SBoxPanel(EAxis::Vertical) {}

	// A slot for the declarative form.
	static FSlot Slot() { return FSlot(); }
	void Construct(const FArguments& Arguments);
	// Appends an empty slot and returns it for chaining; the reference stays valid until the slot is removed.
	FSlot& AddSlot();
	// Inserts an empty slot at Index (clamped to 0..NumSlots).
	FSlot& InsertSlot(int32 Index);

protected:
	const TCHAR* GetTypeName() const override { return TEXT("SVerticalBox"); }
};
