#pragma once

// SViewport: the widget that stands for the game's whole viewport. Its children are the viewport's overlay roots
// in paint order: ascending Z-order, and in order of addition among equal Z-orders. Each root is measured and
// arranged over the full viewport. Its cached geometry always has the viewport's size (the application updates
// it whenever the size is asked for, not only in layout).

#include "Core/Array.h"
#include "Slate/DeclarativeSyntax.h"
#include "Slate/Widget.h"

class SViewport : public SWidget
{
public:
	struct FArguments : TSlateBaseArguments<FArguments>
	{
	};

	SViewport();

	void Construct(const FArguments& Arguments) {}
	const FChildren* GetChildren() const override { return &OverlayChildren; }

	// Adds Content at ZOrder (a widget already present only moves to the new Z-order).
	void AddOverlay(const TSharedRef<SWidget>& Content, int32 ZOrder);
	// False when Content is not an overlay root.
	bool RemoveOverlay(const TSharedRef<SWidget>& Content);
	void RemoveAllOverlays()
	{
		Overlays.Empty();
		InvalidateLayout();
	}
	int32 NumOverlays() const { return Overlays.Num(); }
	// The roots in paint order (a copy, safe to walk while handlers change the overlay).
	TArray<TSharedRef<SWidget>> GetOverlayRoots() const;
	// The Z-order of a root; false (OutZOrder untouched) when it is not one.
	[[nodiscard]] bool FindZOrder(const TSharedRef<SWidget>& Content, int32& OutZOrder) const;
	// Sets the cached geometry to a viewport of Size at the origin.
	void SetViewportSize(const FVector2D& Size);

protected:
	const TCHAR* GetTypeName() const override { return TEXT("SViewport"); }
	FVector2D ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth) override;
	void OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry) override;
	void OnPaint(FDrawList2D& DrawList) const override;

private:
	struct FOverlaySlot
	{
		TSharedRef<SWidget> Widget;
		int32 ZOrder = 0;
	};

	class FOverlayChildren final : public FChildren
	{
	public:
		explicit FOverlayChildren(const SViewport& InOwner)
			: Owner(InOwner)
		{
		}
		int32 Num() const override { return Owner.Overlays.Num(); }
		TSharedPtr<SWidget> GetChildAt(int32 Index) const override;

	private:
		const SViewport& Owner;
	};

	TArray<FOverlaySlot> Overlays;
	FOverlayChildren OverlayChildren;
};
