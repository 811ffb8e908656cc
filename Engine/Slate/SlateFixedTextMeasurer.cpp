/*
 * Estimates text size by arithmetic, without a font: each counted character has the same width, a
 * fixed share of the pixel size. MeasureText finds the number of lines and the longest one, then
 * takes pixel size and line height from GetLineMetrics. Unusable factors fall back to the
 * defaults, and an unusable scale gives a zero size or default metrics.
 */
#include "Slate/SlateFixedTextMeasurer.h"

#include "Core/String.h"

#include <cmath>

namespace
{
bool IsUsableFactor(float Value)
{
	return std::isfinite(Value) && Value > 0.0f;
}

bool IsUsableScale(float Scale)
{
	return std::isfinite(Scale) && Scale > 0.0f;
}
} // namespace

FSlateFixedTextMeasurer::FSlateFixedTextMeasurer(float InCharWidthPerEm, float InLineHeightPerEm)
	: CharWidthPerEm(IsUsableFactor(InCharWidthPerEm) ? InCharWidthPerEm : DefaultCharWidthPerEm)
	, LineHeightPerEm(IsUsableFactor(InLineHeightPerEm) ? InLineHeightPerEm : DefaultLineHeightPerEm)
{
}

FVector2D FSlateFixedTextMeasurer::MeasureText(const FString& Text, const FFontSpec& Font, float Scale)
{
	if (Text.IsEmpty() || !IsUsableScale(Scale))
	{
		return FVector2D::ZeroVector;
	}
	int32 Lines = 1;
	int32 Units = 0;
	int32 WidestUnits = 0;
	// A carriage return has no width, and a line break adds a line even at the end of the text.
	// For ab, a line break and abc, Lines is 2 and WidestUnits is 3.
	for (const TCHAR Unit : Text)
	{
		if (Unit == TEXT('\n'))
		{
			++Lines;
			Units = 0;
			continue;
		}
		if (Unit == TEXT('\r'))
		{
			continue;
		}
		++Units;
		WidestUnits = Units > WidestUnits ? Units : WidestUnits;
	}
	const FTextLineMetrics Metrics = GetLineMetrics(Font, Scale);
	const double Em = static_cast<double>(Metrics.PixelSize);
	return FVector2D(static_cast<double>(WidestUnits) * static_cast<double>(CharWidthPerEm) * Em,
		static_cast<double>(Lines) * static_cast<double>(Metrics.LineHeight));
}

FTextLineMetrics FSlateFixedTextMeasurer::GetLineMetrics(const FFontSpec& Font, float Scale)
{
	FTextLineMetrics Metrics;
	if (!IsUsableScale(Scale))
	{
		return Metrics;
	}
	Metrics.PixelSize = FFontSpec::ComputePixelSize(Font.Size, Scale);
	const float Em = static_cast<float>(Metrics.PixelSize);
	// Adding 0.5 before the floor rounds to whole pixels: a factor of 1.2 at 16 pixels gives 19.2,
	// so LineHeight is 19, Ascender 15 (from 15.2) and Descender -4.
	Metrics.LineHeight = std::floor(LineHeightPerEm * Em + 0.5f);
	Metrics.LineHeight = Metrics.LineHeight < 1.0f ? 1.0f : Metrics.LineHeight;
	Metrics.Ascender = std::floor(0.8f * Metrics.LineHeight + 0.5f);
	Metrics.Descender = Metrics.Ascender - Metrics.LineHeight;
	return Metrics;
}
