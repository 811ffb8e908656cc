#pragma once

// SBoxPanel: children stacked along one axis (the base of SVerticalBox and SHorizontalBox). Each slot is either
// automatic (its child's desired size along the axis) or fill (a share of the space left after the automatic
// slots and every slot's padding, in proportion to its fill value). Across the axis a child fills its slot or
// keeps its desired size and is aligned. Collapsed children and their padding take no space.
// Height-for-width: a vertical box measures each child for its own width minus the slot padding; a horizontal
// box measures automatic children unconstrained and fill children for their share of the width.

#include "Core/Array.h"
#include "Slate/Margin.h"
#include "Slate/NullWidget.h"
#include "Slate/SlateAlignment.h"
#include "Slate/Widget.h"

#include <memory>

class SBoxPanel : public SWidget
{
public:
	// One slot as the panel keeps it. The declarative slot types of the two boxes derive from it.
	struct FSlotBase
	{
		virtual ~FSlotBase() = default;

		TSharedRef<SWidget> Widget = SNullWidget::New();
		bool bFill = false;     // false: automatic size along the axis
		float FillValue = 1.0f; // share of the space left, when bFill
		FMargin SlotPadding;
		EHorizontalAlignment HAlignment = HAlign_Fill;
		EVerticalAlignment VAlignment = VAlign_Fill;
	};

	// The setters both boxes' declarative slots share; SlotType is the box's own slot (it adds the fill setters).
	template <typename SlotType>
	struct TSlot : FSlotBase
	{
		SlotType& Padding(const FMargin& InPadding)
		{
			SlotPadding = InPadding;
			return Self();
		}
		SlotType& Padding(float Horizontal, float Vertical) { return Padding(FMargin(Horizontal, Vertical)); }
		SlotType& Padding(float Left, float Top, float Right, float Bottom)
		{
			return Padding(FMargin(Left, Top, Right, Bottom));
		}
		SlotType& HAlign(EHorizontalAlignment InHAlign)
		{
			HAlignment = InHAlign;
			return Self();
		}
		SlotType& VAlign(EVerticalAlignment InVAlign)
		{
			VAlignment = InVAlign;
			return Self();
		}
		SlotType& operator[](const TSharedRef<SWidget>& InWidget)
		{
			Widget = InWidget;
			return Self();
		}

	protected:
		SlotType& SetAutomatic()
		{
			bFill = false;
			return Self();
		}
		// A share of the space left, in proportion to Factor (negative or not finite: 0).
		SlotType& SetFill(float Factor)
		{
			bFill = true;
			FillValue = Factor >= 0.0f && Factor < 3.0e38f ? Factor : 0.0f;
			return Self();
		}

	private:
		SlotType& Self() { return static_cast<SlotType&>(*this); }
	};

	const FChildren* GetChildren() const override { return &PanelChildren; }
	int32 NumSlots() const { return Slots.Num(); }
	// Removes every slot.
	void ClearChildren() { Slots.Empty(); }
	// The slot at Index as the panel keeps it (for introspection: padding, fill); nullptr past the end.
	const FSlotBase* GetSlotAt(int32 Index) const;
	// Removes the slot holding Widget; its former index, or INDEX_NONE when no slot holds it.
	int32 RemoveSlot(const TSharedRef<SWidget>& Widget);

protected:
	enum class EAxis : uint8
	{
		Vertical,
		Horizontal,
	};

	explicit SBoxPanel(EAxis InAxis)
		: Axis(InAxis)
		, PanelChildren(*this)
	{
	}

	// Stores a slot at Index (clamped to 0..NumSlots) and returns it; it stays at the same address until removed.
	FSlotBase& InsertSlotObject(std::unique_ptr<FSlotBase> Slot, int32 Index);

	FVector2D ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth) override;
	void OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry) override;
	// A slot added, removed or edited through its reference since the last arrange.
	bool HasLayoutInputChanged() const override;
	void OnPaint(FDrawList2D& DrawList) const override;

private:
	// What the last arrange read of one slot. The widget is only compared, never followed (a freed widget's
	// address taken by a new one is still caught: a widget never arranged needs a layout).
	struct FLaidOutSlot
	{
		const SWidget* Widget = nullptr;
		bool bFill = false;
		float FillValue = 0.0f;
		FMargin SlotPadding;
		EHorizontalAlignment HAlignment = HAlign_Fill;
		EVerticalAlignment VAlignment = VAlign_Fill;

		bool Matches(const FSlotBase& Slot) const;
	};

	class FPanelChildren final : public FChildren
	{
	public:
		explicit FPanelChildren(const SBoxPanel& InOwner)
			: Owner(InOwner)
		{
		}
		int32 Num() const override { return Owner.Slots.Num(); }
		TSharedPtr<SWidget> GetChildAt(int32 Index) const override;

	private:
		const SBoxPanel& Owner;
	};

	FVector2D MeasureVertical(FSlateLayoutContext& Context, float MaxWidth);
	FVector2D MeasureHorizontal(FSlateLayoutContext& Context, float MaxWidth);
	void ArrangeVertical(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry);
	void ArrangeHorizontal(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry);

	EAxis Axis;
	TArray<std::unique_ptr<FSlotBase>> Slots;
	TArray<FLaidOutSlot> LaidOutSlots;
	FPanelChildren PanelChildren;
};
