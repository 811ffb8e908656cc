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
	struct FSlot : TSlot<FSlot>
	{
		FSlot& AutoHeight() { return SetAutomatic(); }
		// A share of the height left, in proportion to Factor (negative or not finite: 0).
		FSlot& FillHeight(float Factor) { return SetFill(Factor); }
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

	SVerticalBox()
		: SBoxPanel(EAxis::Vertical)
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
	const TCHAR* GetTypeName() const override { return TEXT("SVerticalBox"); }
};
