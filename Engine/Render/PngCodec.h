#pragma once

// FPngCodec: PNG files of rendered frames: 8-bit RGB (no alpha, no high dynamic range) marked as sRGB on the way
// out, any PNG back in as 8-bit RGBA. Decoding checks the signature, the header and the size before it
// allocates, and refuses pictures larger than MaxDimension on a side.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"
#include "Render/RenderImage.h"

struct FPngCodec
{
	static constexpr int32 MaxDimension = 16384; // pixels per side
	static constexpr uint8 Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

	// OutBytes gets the PNG of Image's colour (alpha dropped); false (OutBytes emptied) for an invalid image.
	[[nodiscard]] static bool Encode(const FRenderImage& Image, TArray<uint8>& OutBytes);
	// OutImage gets the picture as RGBA; false (OutImage emptied, OutError set when given) for bytes that are not
	// a readable PNG or are too large.
	[[nodiscard]] static bool Decode(const TArray<uint8>& Bytes, FRenderImage& OutImage, FString* OutError = nullptr);
};
