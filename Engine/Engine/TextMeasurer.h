#pragma once

// ITextMeasurer: text measurement with the metrics the renderer draws with (the render module's FreeType text
// shaper implements it, with or without a GPU). Sizes are pixels. A text is split into lines at '\n' ('\r' is
// ignored, a tab counts as a space); its size is the widest line's advance by the line count times the line
// height. Empty text, and a scale that is not a positive finite number, measure (0, 0).

#include "Core/Vector2D.h"
#include "Engine/FontSpec.h"

class FString;

// Vertical metrics of one font at one pixel size.
struct FTextLineMetrics
{
	int32 PixelSize = 0;     // em in pixels (FFontSpec::ComputePixelSize)
	float Ascender = 0.0f;   // baseline below the line's top, pixels (whole)
	float Descender = 0.0f;  // lowest point below the baseline, pixels (whole, negative or 0)
	float LineHeight = 0.0f; // distance between the tops of two lines, pixels (whole)
};

class ITextMeasurer
{
public:
	virtual ~ITextMeasurer() = default;

	// The size of Text drawn in Font at Scale (see above). Measuring the same text twice gives the same size.
	virtual FVector2D MeasureText(const FString& Text, const FFontSpec& Font, float Scale) = 0;
	// Line metrics of Font at Scale; zeros for a scale that is not a positive finite number.
	virtual FTextLineMetrics GetLineMetrics(const FFontSpec& Font, float Scale) = 0;
};
