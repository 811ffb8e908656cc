/*
 * Round-trips a generated picture through the codec, then checks what it refuses. The damaged
 * inputs are mostly copies of one good encoded file with a single thing changed, so each refusal
 * has a known cause. Outputs are filled before the failing calls, because a refusal must also
 * clear what the caller passed in.
 */
#include "Render/PngCodec.h"

#include "Core/Crc.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// At 37 x 21 the largest channel values are 252, 220 and 168, so nothing wraps at 256 and swapped
// axes or channels would show up as a mismatch.
FRenderImage MakeGradient(int32 Width, int32 Height)
{
	FRenderImage Image;
	Image.Width = Width;
	Image.Height = Height;
	for (int32 Y = 0; Y < Height; ++Y)
	{
		for (int32 X = 0; X < Width; ++X)
		{
			Image.Pixels.Add(static_cast<uint8>(X * 7));
			Image.Pixels.Add(static_cast<uint8>(Y * 11));
			Image.Pixels.Add(static_cast<uint8>((X + Y) * 3));
			Image.Pixels.Add(255);
		}
	}
	return Image;
}

// Rewrites the header's width (big-endian at byte 16) and its chunk checksum, so only the size is wrong.
void SetHeaderWidth(TArray<uint8>& Png, uint32 Width)
{
	for (int32 Byte = 0; Byte < 4; ++Byte)
	{
		Png[16 + Byte] = static_cast<uint8>(Width >> (24 - 8 * Byte));
	}
	// A PNG chunk checksum covers type and data but not the length field: 4 type bytes from offset
	// 12 plus 13 header bytes make 17, and the checksum follows at 29.
	const uint32 Crc = FCrc::MemCrc32(Png.GetData() + 12, 17);
	for (int32 Byte = 0; Byte < 4; ++Byte)
	{
		Png[29 + Byte] = static_cast<uint8>(Crc >> (24 - 8 * Byte));
	}
}

TEST(FPngCodec, RoundTripsOpaqueColourExactly)
{
	const FRenderImage Source = MakeGradient(37, 21);
	TArray<uint8> Png;
	ASSERT_TRUE(FPngCodec::Encode(Source, Png));
	ASSERT_GT(Png.Num(), 8);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(Png.GetData()), 8),
		std::string(reinterpret_cast<const char*>(FPngCodec::Signature), 8));
	FRenderImage Decoded;
	ASSERT_TRUE(FPngCodec::Decode(Png, Decoded));
	EXPECT_EQ(Decoded.Width, 37);
	EXPECT_EQ(Decoded.Height, 21);
	EXPECT_EQ(Decoded.Pixels, Source.Pixels);
}

TEST(FPngCodec, RefusesDamagedOrOversizedFilesAndInvalidImages)
{
	TArray<uint8> Good;
	ASSERT_TRUE(FPngCodec::Encode(MakeGradient(8, 8), Good));
	struct FCase
	{
		const char* Name;
		TArray<uint8> Bytes;
	};
	TArray<uint8> Truncated(Good.GetData(), Good.Num() / 2);
	TArray<uint8> BadSignature = Good;
	BadSignature[1] = 'Q';
	TArray<uint8> Oversized = Good;
	SetHeaderWidth(Oversized, static_cast<uint32>(FPngCodec::MaxDimension) + 1);
	TArray<uint8> ZeroWidth = Good;
	SetHeaderWidth(ZeroWidth, 0);
	const FCase Cases[] = {
		{"Empty", TArray<uint8>()},
		{"SignatureOnly", TArray<uint8>(FPngCodec::Signature, 8)},
		{"Truncated", Truncated},
		{"BadSignature", BadSignature},
		{"Oversized", Oversized},
		{"ZeroWidth", ZeroWidth},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Starts out valid, so the last check of the loop proves that Decode invalidates it on
		// failure.
		FRenderImage Image = MakeGradient(2, 2);
		FString Error;
		EXPECT_FALSE(FPngCodec::Decode(Case.Bytes, Image, &Error));
		EXPECT_FALSE(Error.IsEmpty());
		EXPECT_FALSE(Image.IsValid());
	}
	FRenderImage Broken = MakeGradient(4, 4);
	// Drops one RGBA pixel: 60 bytes remain where 4 x 4 needs 64.
	Broken.Pixels.RemoveAt(0, 4);
	TArray<uint8> Out = Good;
	EXPECT_FALSE(FPngCodec::Encode(Broken, Out));
	EXPECT_TRUE(Out.IsEmpty());
	EXPECT_FALSE(FPngCodec::Encode(FRenderImage(), Out));
}
} // namespace
