/*
 * Pins how float linear colours turn into 8-bit colours and back. A table drives the sRGB encoder
 * through both curve segments and through out-of-range input, then a loop over every byte value
 * shows that decoding followed by encoding loses nothing. The bool given to ToFColor chooses
 * between the sRGB curve (true) and plain scaling (false). The remaining tests fix the byte layout
 * of FColor, the colour operators and clamping.
 */
#include "Core/LinearColor.h"

#include "Core/Color.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
struct FSRGBCase
{
	const char* Name;
	float Linear;
	uint8 Encoded;
};

// Bytes from the sRGB curve evaluated separately: 12.92 x up to 0.0031308, else 1.055 x^(1/2.4) - 0.055,
// times 255, rounded to nearest (MidGray and ThreeQuarters would come out one lower if truncated).
const FSRGBCase SRGBCases[] = {
	{"Black", 0.0f, 0},
	{"LinearSegment", 0.001f, 3},    // 3.29
	{"SegmentEdge", 0.0031308f, 10}, // 10.31
	{"Dark", 0.01f, 25},             // 25.46
	{"Shadow", 0.05f, 63},           // 63.19
	{"Quarter", 0.25f, 137},         // 136.96
	{"MidGray", 0.5f, 188},          // 187.52
	{"ThreeQuarters", 0.75f, 225},   // 224.61
	{"Bright", 0.9f, 243},           // 243.45
	{"White", 1.0f, 255},
	{"AboveOne", 4.0f, 255},
	{"Negative", -0.5f, 0},
	{"NaN", std::numeric_limits<float>::quiet_NaN(), 0},
};

TEST(FLinearColor, ToFColorEncodesSRGBAndRounds)
{
	for (const FSRGBCase& Case : SRGBCases)
	{
		SCOPED_TRACE(Case.Name);
		// Alpha is never curved: 0.5 always becomes 128 (127.5 rounded up).
		const FColor Color = FLinearColor(Case.Linear, Case.Linear, Case.Linear, 0.5f).ToFColor(true);
		EXPECT_EQ(Color, FColor(Case.Encoded, Case.Encoded, Case.Encoded, 128));
	}
	// Without the curve a channel is only scaled by 255 and rounded: 0.5 gives 127.5 and so 128,
	// 0.2 gives 51.
	EXPECT_EQ(FLinearColor(0.5f, 0.2f, 1.0f, 1.0f).ToFColor(false), FColor(128, 51, 255, 255));
	EXPECT_EQ(FLinearColor(0.0f, 1.0f, 1.0f, 1.0f).ToFColor(true), FColor::Cyan);
}

TEST(FLinearColor, EveryByteSurvivesDecodeAndEncode)
{
	for (int32 Value = 0; Value < 256; ++Value)
	{
		SCOPED_TRACE(Value);
		const uint8 Byte = static_cast<uint8>(Value);
		// Green runs against the other channels (Value 10 gives green 245), so mixing green up
		// with a neighbour fails the comparison.
		const FColor Original(Byte, static_cast<uint8>(255 - Value), Byte, Byte);
		// Each decoder must be paired with the matching flag: a curved decode needs a curved
		// encode, a plain one a plain encode.
		ASSERT_EQ(FLinearColor::FromSRGBColor(Original).ToFColor(true), Original);
		ASSERT_EQ(FLinearColor::ReinterpretFromColor(Original).ToFColor(false), Original);
	}
	EXPECT_NEAR(FLinearColor::FromSRGBColor(FColor(128, 0, 255, 255)).R, 0.2158605f, 1e-6f);
	EXPECT_NEAR(FLinearColor::FromSRGB(0.5f, 1.0f, 0.0f).R, 0.2140411f, 1e-6f);
	EXPECT_EQ(FLinearColor::FromSRGB(0.5f, 1.0f, 0.0f).A, 1.0f);
}

TEST(FColor, StoresBlueGreenRedAlphaInMemory)
{
	const FColor Color(0x11, 0x22, 0x33, 0x44);
	uint8 Bytes[4] = {};
	std::memcpy(Bytes, &Color, sizeof(Bytes));
	EXPECT_EQ(Bytes[0], 0x33);
	EXPECT_EQ(Bytes[1], 0x22);
	EXPECT_EQ(Bytes[2], 0x11);
	EXPECT_EQ(Bytes[3], 0x44);
	EXPECT_EQ(Color.ToPackedARGB(), 0x44112233u);
	EXPECT_EQ(Color.ToString(), TEXT("(R=17,G=34,B=51,A=68)"));
}

TEST(FLinearColor, ArithmeticAndClamping)
{
	const FLinearColor Sum = FLinearColor::Red * 0.5f + FLinearColor::Blue;
	// Alpha takes part in the operators and nothing clamps the sum: 1 * 0.5 + 1 = 1.5.
	EXPECT_TRUE(Sum.Equals(FLinearColor(0.5f, 0.0f, 1.0f, 1.5f)));
	EXPECT_EQ(FLinearColor(2.0f, -1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()).GetClamped(),
		FLinearColor(1.0f, 0.0f, 0.5f, 0.0f));
	EXPECT_EQ(FLinearColor::White.CopyWithNewOpacity(0.25f), FLinearColor(1.0f, 1.0f, 1.0f, 0.25f));
}
} // namespace
