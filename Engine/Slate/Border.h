#pragma once

// SBorder: one content slot drawn over a brush (the style set's "Border" unless another is given, copied at
// construction) tinted by BorderBackgroundColor, with padding and alignment of the content.

#include "Core/LinearColor.h"
#include "Slate/CompoundWidget.h"
#include "Slate/DeclarativeSyntax.h"
#include "Slate/SlateBrush.h"

class SBorder : public SCompoundWidget
{
public:
	static constexpr float DefaultPaddingPx = 2.0f;

	struct FArguments : TSingleChildArguments<FArguments>
	{
		const FSlateBrush* BorderImageValue = nullptr; // nullptr: "Border"
		bool bBorderImageSet = false;
		TAttribute<FLinearColor> BorderBackgroundColorAttribute = FLinearColor::White;
		FMargin PaddingValue = FMargin(DefaultPaddingPx);

		// A brush to copy; nullptr draws no background.
		FArguments& BorderImage(const FSlateBrush* InBrush)
		{
			BorderImageValue = InBrush;
			bBorderImageSet = true;
			return *this;
		}
		FArguments& BorderBackgroundColor(TAttribute<FLinearColor> InColor)
		{
			BorderBackgroundColorAttribute = std::move(InColor);
			return *this;
		}
		FArguments& Padding(const FMargin& InPadding)
		{
			PaddingValue = InPadding;
			return *this;
		}
	};

	void Construct(const FArguments& Arguments);

	void SetBorderImage(const FSlateBrush* InBrush);
	const FSlateBrush& GetBorderImage() const { return BorderImage; }
	void SetBorderBackgroundColor(TAttribute<FLinearColor> InColor);
	FLinearColor GetBorderBackgroundColor() const { return BackgroundColor.Get(); }

protected:
	const TCHAR* GetTypeName() const override { return TEXT("SBorder"); }
	void OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry) override;
	bool HasLayoutInputChanged() const override;
	void OnPaint(FDrawList2D& DrawList) const override;

private:
	FSlateBrush BorderImage;
	TAttribute<FLinearColor> BackgroundColor = FLinearColor::White;
	FLinearColor PaintColor = FLinearColor::White;
};
