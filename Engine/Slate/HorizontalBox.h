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
	struct FSlot : TSlot<FSlot>
	{
		FSlot& AutoWidth() { return SetAutomatic(); }
		// A share of the width left, in proportion to Factor (negative or not finite: 0).
		FSlot& FillWidth(float Factor) { return SetFill(Factor); }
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

	SHorizontalBox()
		: SBoxPanel(EAxis::Horizontal)
	{
	}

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
