#pragma once

// FFontSpec: the font a text is drawn in: a typeface of the engine's one family and a size in points.
// The project's one size mapping: N points at scale S have an em of RoundHalfUp(float(N) * S * 4 / 3) pixels
// (points at 96 dots per inch), computed in single precision and kept within 1..512, so the HUD canvas, the
// widgets and every measurement agree. Typefaces: "Regular" (Roboto Regular, DejaVu Sans for the characters it
// lacks) and "Bold" (Roboto Bold, DejaVu Sans Bold); any other name draws as "Regular".

#include "Core/CoreTypes.h"
#include "Core/Name.h"

struct FFontSpec
{
	static constexpr int32 SmallFontSizePoints = 10; // the HUD canvas's small font: 13 px at scale 1
	static constexpr int32 MinPixelSize = 1;
	static constexpr int32 MaxPixelSize = 512;

	FName Typeface = FName(TEXT("Regular"));
	int32 Size = SmallFontSizePoints; // points

	// The engine's small font ("Regular" at 10 points), the HUD's default.
	static FFontSpec GetSmallFont() { return FFontSpec(); }
	// The font "Regular" at a size in points.
	static FFontSpec MakeRegular(int32 SizePoints);
	// The em in pixels of SizePoints at Scale by the mapping above; a scale that is not a positive finite number
	// counts as 1 (callers that must draw nothing for such a scale test it first).
	static int32 ComputePixelSize(int32 SizePoints, float Scale);

	bool operator==(const FFontSpec& Other) const { return Typeface == Other.Typeface && Size == Other.Size; }
	bool operator!=(const FFontSpec& Other) const { return !(*this == Other); }
};
