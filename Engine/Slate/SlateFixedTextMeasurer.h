#pragma once

// FSlateFixedTextMeasurer: deterministic text metrics without font files. A font of em E pixels (the project's
// point-to-pixel mapping, FFontSpec::ComputePixelSize) advances CharWidthPerEm x E pixels per UTF-16 unit and
// has lines of round(LineHeightPerEm x E) pixels. Lines split at '\n', '\r' is ignored, a tab counts as one
// unit. The widget layer lays out with it when the renderer measures no text (the null renderer); tests use it
// to compute layouts by hand.

#include "Engine/TextMeasurer.h"

class FSlateFixedTextMeasurer final : public ITextMeasurer
{
public:
	static constexpr float DefaultCharWidthPerEm = 0.5f; // about an average letter of a sans face
	static constexpr float DefaultLineHeightPerEm = 1.25f;

	FSlateFixedTextMeasurer() = default;
	// Factors that are not positive and finite fall back to the defaults.
	FSlateFixedTextMeasurer(float InCharWidthPerEm, float InLineHeightPerEm);

	FVector2D MeasureText(const FString& Text, const FFontSpec& Font, float Scale) override;
	FTextLineMetrics GetLineMetrics(const FFontSpec& Font, float Scale) override;

private:
	float CharWidthPerEm = DefaultCharWidthPerEm;
	float LineHeightPerEm = DefaultLineHeightPerEm;
};
