/*
 * Converts between rendered images and PNG bytes in memory through libpng's simplified png_image
 * interface. Encode drops alpha, asks for the size and then writes; Decode reads the header,
 * checks it and then reads the pixels. Both empty their output first and leave it empty on
 * failure.
 */
#include "Render/PngCodec.h"

#include <png.h>

#include <cstring>

namespace
{
void SetError(FString* OutError, const FString& Message)
{
	if (OutError != nullptr)
	{
		*OutError = Message;
	}
}
} // namespace

bool FPngCodec::Encode(const FRenderImage& Image, TArray<uint8>& OutBytes)
{
	OutBytes.Reset();
	if (!Image.IsValid() || Image.Width > MaxDimension || Image.Height > MaxDimension)
	{
		return false;
	}
	TArray<uint8> Rgb;
	// The side limit keeps these int32 products in range: 16384 * 16384 * 4 is 1073741824, below
	// the int32 maximum of 2147483647.
	Rgb.AddZeroed(Image.Width * Image.Height * 3);
	for (int32 Pixel = 0; Pixel < Image.Width * Image.Height; ++Pixel)
	{
		Rgb[Pixel * 3] = Image.Pixels[Pixel * 4];
		Rgb[Pixel * 3 + 1] = Image.Pixels[Pixel * 4 + 1];
		Rgb[Pixel * 3 + 2] = Image.Pixels[Pixel * 4 + 2];
	}
	png_image Png;
	// libpng expects the structure zeroed, with the version set, before its first use.
	std::memset(&Png, 0, sizeof(Png));
	Png.version = PNG_IMAGE_VERSION;
	Png.width = static_cast<png_uint_32>(Image.Width);
	Png.height = static_cast<png_uint_32>(Image.Height);
	Png.format = PNG_FORMAT_RGB;
	png_alloc_size_t Size = 0;
	// The first call only sizes the file; the second writes it.
	if (png_image_write_to_memory(&Png, nullptr, &Size, 0, Rgb.GetData(), 0, nullptr) == 0 || Size == 0)
	{
		png_image_free(&Png);
		return false;
	}
	OutBytes.AddZeroed(static_cast<int32>(Size));
	if (png_image_write_to_memory(&Png, OutBytes.GetData(), &Size, 0, Rgb.GetData(), 0, nullptr) == 0)
	{
		png_image_free(&Png);
		OutBytes.Reset();
		return false;
	}
	png_image_free(&Png);
	// Size now holds the bytes really written; whatever was reserved beyond that is cut off.
	OutBytes.RemoveAt(static_cast<int32>(Size), OutBytes.Num() - static_cast<int32>(Size));
	return true;
}

bool FPngCodec::Decode(const TArray<uint8>& Bytes, FRenderImage& OutImage, FString* OutError)
{
	OutImage = FRenderImage();
	// The length is tested first, so memcmp does not read past a buffer shorter than the
	// signature.
	if (Bytes.Num() < static_cast<int32>(sizeof(Signature))
		|| std::memcmp(Bytes.GetData(), Signature, sizeof(Signature)) != 0)
	{
		SetError(OutError, FString(TEXT("not a PNG: the signature is missing")));
		return false;
	}
	png_image Png;
	std::memset(&Png, 0, sizeof(Png));
	Png.version = PNG_IMAGE_VERSION;
	if (png_image_begin_read_from_memory(&Png, Bytes.GetData(), static_cast<size_t>(Bytes.Num())) == 0)
	{
		SetError(OutError, FString::FromUtf8(Png.message));
		png_image_free(&Png);
		return false;
	}
	if (Png.width == 0 || Png.height == 0 || Png.width > static_cast<png_uint_32>(MaxDimension)
		|| Png.height > static_cast<png_uint_32>(MaxDimension))
	{
		SetError(OutError, FString::Printf(TEXT("PNG of %ux%u pixels refused"), Png.width, Png.height));
		png_image_free(&Png);
		return false;
	}
	// Chosen between the two read calls, this makes libpng convert whatever the file stores to
	// four 8-bit channels; a file without alpha comes out opaque.
	Png.format = PNG_FORMAT_RGBA;
	// Filled locally and moved out only on success, so a failure halfway leaves OutImage empty.
	FRenderImage Image;
	Image.Width = static_cast<int32>(Png.width);
	Image.Height = static_cast<int32>(Png.height);
	Image.Pixels.AddZeroed(Image.Width * Image.Height * 4);
	if (png_image_finish_read(&Png, nullptr, Image.Pixels.GetData(), 0, nullptr) == 0)
	{
		SetError(OutError, FString::FromUtf8(Png.message));
		png_image_free(&Png);
		return false;
	}
	png_image_free(&Png);
	OutImage = std::move(Image);
	return true;
}
