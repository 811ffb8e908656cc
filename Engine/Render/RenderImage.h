#pragma once

// FRenderImage: an 8-bit RGBA picture, rows from top to bottom, colours sRGB-encoded (what a screenshot holds).

#include "Core/Array.h"
#include "Core/Color.h"
#include "Core/CoreTypes.h"

struct FRenderImage
{
	int32 Width = 0;
	int32 Height = 0;
	TArray<uint8> Pixels; // Width x Height x 4 bytes: R, G, B, A

	// True when the size has an area and the pixel bytes match it.
	bool IsValid() const;
	// The pixel at (X, Y) from the top left; transparent black outside the picture.
	FColor GetPixel(int32 X, int32 Y) const;
};
