/*
 * Builds font specs and maps point sizes to whole pixels.
 */
#include "Engine/FontSpec.h"

#include <cmath>

namespace
{
// Points at 96 dots per inch: one point is 4/3 pixels.
constexpr float PixelsPerPoint = 4.0f / 3.0f;
} // namespace

FFontSpec FFontSpec::MakeRegular(int32 SizePoints)
{
	FFontSpec Font;
	Font.Size = SizePoints;
	return Font;
}

int32 FFontSpec::ComputePixelSize(int32 SizePoints, float Scale)
{
	const float UsedScale = std::isfinite(Scale) && Scale > 0.0f ? Scale : 1.0f;
	const float Pixels = static_cast<float>(SizePoints) * UsedScale * PixelsPerPoint;
	// Both limits are tested before the cast, since converting an out-of-range float to an integer
	// is undefined.
	if (!(Pixels >= static_cast<float>(MinPixelSize)))
	{
		return MinPixelSize;
	}
	if (Pixels >= static_cast<float>(MaxPixelSize))
	{
		return MaxPixelSize;
	}
	// 10 points at scale 1 are 13.33 pixels, giving 13.
	return static_cast<int32>(std::floor(Pixels + 0.5f));
}
