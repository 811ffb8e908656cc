/*
 * Reports a plain or bound size as its desired size, whatever width it is offered. Setting a size
 * asks for a new layout, while a bound size is polled for changes.
 */
#pragma once

// SSpacer: empty space of a given size (pixels); paints nothing.

#include "Core/Vector2D.h"
#include "Slate/DeclarativeSyntax.h"
#include "Slate/Widget.h"

class SSpacer : public SWidget
{
public:
	struct FArguments : TSlateBaseArguments<FArguments>
	{
		TAttribute<FVector2D> SizeAttribute = FVector2D::ZeroVector;

		FArguments& Size(TAttribute<FVector2D> InSize)
		{
			SizeAttribute = std::move(InSize);
			return *this;
		}
	};

	void Construct(const FArguments& Arguments) { SpacerSize = Arguments.SizeAttribute; }
	void SetSize(TAttribute<FVector2D> InSize)
	{
		SpacerSize = std::move(InSize);
		InvalidateLayout();
	}

protected:
	const TCHAR* GetTypeName() const override { return TEXT("SSpacer"); }
	FVector2D ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth) override { return SpacerSize.Get(); }
	bool HasLayoutInputChanged() const override
	{
		// Compares with the size last reported to layout; a plain size needs no polling, since
		// SetSize invalidates by itself.
		return SpacerSize.IsBound() && SpacerSize.Get() != GetLastDesiredSize();
	}

private:
	TAttribute<FVector2D> SpacerSize = FVector2D::ZeroVector;
};
