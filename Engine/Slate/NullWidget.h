#pragma once

// SNullWidget: the empty content of a slot that was given none: no size, paints nothing, never hit.

#include "Slate/DeclarativeSyntax.h"
#include "Slate/Widget.h"

class SNullWidget : public SWidget
{
public:
	struct FArguments : TSlateBaseArguments<FArguments>
	{
	};

	void Construct(const FArguments& Arguments) {}
	// A new empty widget (each slot gets its own, so no state is shared between trees).
	static TSharedRef<SWidget> New();

protected:
	const TCHAR* GetTypeName() const override { return TEXT("SNullWidget"); }
	FVector2D ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth) override
	{
		return FVector2D::ZeroVector;
	}
};
