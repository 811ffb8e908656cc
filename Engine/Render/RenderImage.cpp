/*
 * Checks a picture's byte count against its size and reads single pixels.
 */
#include "Render/RenderImage.h"

bool FRenderImage::IsValid() const
{
	// Counted in 64 bits: 40000 x 40000 x 4 would overflow int32.
	return Width > 0 && Height > 0 && static_cast<int64>(Pixels.Num()) == static_cast<int64>(Width) * Height * 4;
}

FColor FRenderImage::GetPixel(int32 X, int32 Y) const
{
	if (!IsValid() || X < 0 || Y < 0 || X >= Width || Y >= Height)
	{
		return FColor::Transparent;
	}
	const int32 Offset = (Y * Width + X) * 4;
	return FColor(Pixels[Offset], Pixels[Offset + 1], Pixels[Offset + 2], Pixels[Offset + 3]);
}
