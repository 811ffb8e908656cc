#pragma once

// SBox: one content slot with size overrides. A width or height override fixes that side (the content is
// measured for it); minimum desired sizes raise the content's desired size. Padding and alignment as in SBorder.

#include "Slate/CompoundWidget.h"
#include "Slate/DeclarativeSyntax.h"

#include <optional>

class SBox : public SCompoundWidget
{
public:
	struct FArguments : TSingleChildArguments<FArguments>
	{
		std::optional<float> WidthOverrideValue;
		std::optional<float> HeightOverrideValue;
		float MinDesiredWidthValue = 0.0f;
		float MinDesiredHeightValue = 0.0f;
		FMargin PaddingValue;

		FArguments& WidthOverride(float InWidth)
		{
			WidthOverrideValue = InWidth;
			return *this;
		}
		FArguments& HeightOverride(float InHeight)
		{
			HeightOverrideValue = InHeight;
			return *this;
		}
		FArguments& MinDesiredWidth(float InWidth)
		{
			MinDesiredWidthValue = InWidth;
			return *this;
		}
		FArguments& MinDesiredHeight(float InHeight)
		{
			MinDesiredHeightValue = InHeight;
			return *this;
		}
		FArguments& Padding(const FMargin& InPadding)
		{
			PaddingValue = InPadding;
			return *this;
		}
	};

	void Construct(const FArguments& Arguments);

protected:
	const TCHAR* GetTypeName() const override { return TEXT("SBox"); }
	FVector2D ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth) override;

private:
	std::optional<float> WidthOverride;
	std::optional<float> HeightOverride;
	float MinDesiredWidth = 0.0f;
	float MinDesiredHeight = 0.0f;
};
