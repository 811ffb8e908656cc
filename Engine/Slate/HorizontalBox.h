#pragma once

// SHorizontalBox: children stacked left to right (SBoxPanel). Slots are automatic
// (AutoWidth, the default) or fill (FillWidth(factor)), with padding and alignment:
//   SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth().Padding(0.0f, 4.0f)[ Child ]
//   Box->AddSlot().FillWidth(1.0f)[ Child ];

#include "Slate/BoxPanel.h"
#include "Slate/DeclarativeSyntax.h"

class SHorizontalBox : public SBoxPanel
{
public:
	struct FSlot : FSlotBase
	{
		FSlot& AutoWidth()
		{
			bFill = false;
			return *this;
		}
		// A share of the width left, in proportion to Factor (negative or not finite: 0).
		FSlot& FillWidth(float Factor)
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

	SHorizontalBox() : SBoxPanel(EAxis::Horizontal) {}

	// A slot for the declarative form.
	static FSlot Slot() { return FSlot(); }
	void Construct(const FArguments& Arguments);
	// Appends an empty slot and returns it for chaining; the reference stays valid until the slot is removed.
	FSlot& AddSlot();
	// Inserts an empty slot at Index (clamped to 0..NumSlots).
	FSlot& InsertSlot(int32 Index);

protected:
	const TCHAR* GetTypeName() const override { return TEXT("SHorizontalBox"); }
};
