/*
 * Checks how text becomes positioned glyphs, measured sizes and coverage bitmaps. A font size and
 * a scale are first mapped to whole pixels; the shaper then picks a face for each character, falls
 * back to a second font or to a box, and adds up the line widths. Most tests use the installed
 * fonts, and the last one gives the shaper paths that do not exist to show that layout goes on
 * without a font. A FaceIndex of INDEX_NONE marks a glyph that is drawn as a box.
 */
#include "Render/TextShaper.h"

#include "Engine/FontSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
// The expected value is SizePoints * Scale * 96 / 72, rounded. 12 points at 1.3 give 20.8 and so
// 21 pixels; 3 points at 1.125 give exactly 4.5 and so 5; 400 points at 2 give about 1067 and are
// capped at 512.
struct FPixelSizeCase
{
	const char* Name;
	int32 SizePoints;
	float Scale;
	int32 ExpectedPixels;
};

// Points at 96 dots per inch, rounded half up in single precision, within 1..512.
const FPixelSizeCase PixelSizeCases[] = {
	{"SmallFont", 10, 1.0f, 13},
	{"MenuLabel", 12, 1.0f, 16},
	{"MenuLabelAt130", 12, 1.3f, 21},
	{"TitleAt130", 22, 1.3f, 38},
	{"HudAtNarrowLayout", 10, 0.85f, 11},
	{"HalfRoundsUp", 3, 1.125f, 5},
	{"NotANumberCountsAsOne", 12, std::numeric_limits<float>::quiet_NaN(), 16},
	{"NegativeCountsAsOne", 12, -2.0f, 16},
	{"ZeroSizeIsOnePixel", 0, 1.0f, 1},
	{"HugeIsCapped", 400, 2.0f, 512},
};

using FFontSpecPixelSize = testing::TestWithParam<FPixelSizeCase>;

TEST_P(FFontSpecPixelSize, MapsPointsAndScaleToWholePixels)
{
	const FPixelSizeCase& Case = GetParam();
	EXPECT_EQ(FFontSpec::ComputePixelSize(Case.SizePoints, Case.Scale), Case.ExpectedPixels);
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, FFontSpecPixelSize, testing::ValuesIn(PixelSizeCases),
	[](const testing::TestParamInfo<FPixelSizeCase>& Info) { return std::string(Info.param.Name); });

// Each test gets a new shaper and so starts with an empty cache.
class FTextShaperTest : public testing::Test
{
protected:
	FTextShaper Shaper;
	const FFontSpec Font = FFontSpec::GetSmallFont();
};

TEST_F(FTextShaperTest, FindsRobotoRegularAndDejaVuBehindIt)
{
	ASSERT_TRUE(Shaper.HasFonts()) << "fonts-roboto-unhinted and fonts-dejavu-core provide the engine's fonts";
	const FShapedText& Shaped = Shaper.ShapeText(FString(TEXT("A")), Font, 1.0f);
	ASSERT_EQ(Shaped.Lines.Num(), 1);
	ASSERT_EQ(Shaped.Lines[0].Glyphs.Num(), 1);
	EXPECT_TRUE(Shaper.GetFacePath(Shaped.Lines[0].Glyphs[0].FaceIndex).Contains(FString(TEXT("Roboto-Regular"))));
	bool bHasDejaVu = false;
	// The fallback's position in the face list is left open, so all faces are searched.
	for (int32 Face = 0; Face < Shaper.GetNumFaces(); ++Face)
	{
		bHasDejaVu = bHasDejaVu || Shaper.GetFacePath(Face).Contains(FString(TEXT("DejaVuSans")));
	}
	EXPECT_TRUE(bHasDejaVu);
}

// Leaves out the control characters from 0x7F to 0x9F. The ranges hold 95 and 96 characters, 191
// together, so at least 183 glyphs are expected.
TEST_F(FTextShaperTest, EveryLatin1CharacterHasARealGlyph)
{
	FString Text;
	for (TCHAR Unit = 0x20; Unit < 0x7F; ++Unit)
	{
		Text.AppendChar(Unit);
	}
	for (TCHAR Unit = 0xA0; Unit <= 0xFF; ++Unit)
	{
		Text.AppendChar(Unit);
	}
	const FShapedText& Shaped = Shaper.ShapeText(Text, Font, 1.0f);
	ASSERT_EQ(Shaped.Lines.Num(), 1);
	EXPECT_GE(Shaped.Lines[0].Glyphs.Num(), Text.Len() - 8) << "ligatures may merge a few";
	for (const FShapedGlyph& Glyph : Shaped.Lines[0].Glyphs)
	{
		// A box would carry INDEX_NONE here.
		EXPECT_NE(Glyph.FaceIndex, INDEX_NONE);
	}
}

TEST_F(FTextShaperTest, CharactersRobotoLacksComeFromDejaVuAndUnknownOnesAreBoxes)
{
	// U+2588 (full block) is in DejaVu Sans only; U+E000 (private use) is in neither.
	const FShapedText& Shaped = Shaper.ShapeText(FString(TEXT("a\x2588\xE000")), Font, 1.0f);
	ASSERT_EQ(Shaped.Lines.Num(), 1);
	const TArray<FShapedGlyph>& Glyphs = Shaped.Lines[0].Glyphs;
	ASSERT_EQ(Glyphs.Num(), 3);
	EXPECT_TRUE(Shaper.GetFacePath(Glyphs[1].FaceIndex).Contains(FString(TEXT("DejaVu"))));
	EXPECT_EQ(Glyphs[2].FaceIndex, INDEX_NONE);
	const float Em = static_cast<float>(FFontSpec::ComputePixelSize(Font.Size, 1.0f));
	// The box is the last glyph, so the line width minus its X is its advance, which is rounded to
	// whole pixels.
	EXPECT_FLOAT_EQ(Shaped.Lines[0].Width - Glyphs[2].X, std::round(Em * FTextShaper::MissingGlyphAdvanceEm));
	FGlyphBitmap Box;
	ASSERT_TRUE(Shaper.RasterizeGlyph(Glyphs[2], Shaped.Metrics.PixelSize, Box));
	// An outline needs more than two pixels each way to have an empty middle.
	ASSERT_GT(Box.Width, 2);
	ASSERT_GT(Box.Height, 2);
	// An outline: edges covered, the middle empty.
	EXPECT_EQ(Box.Coverage[0], 255);
	EXPECT_EQ(Box.Coverage[Box.Width * Box.Height - 1], 255);
	// Coverage holds one byte per pixel, row by row, so the index is row * Width + column.
	EXPECT_EQ(Box.Coverage[(Box.Height / 2) * Box.Width + Box.Width / 2], 0);
}

TEST_F(FTextShaperTest, LinesBreakAtNewlinesAndControlsDrop)
{
	const FTextLineMetrics Metrics = Shaper.GetLineMetrics(Font, 1.0f);
	ASSERT_GT(Metrics.LineHeight, 0.0f);
	EXPECT_EQ(Metrics.PixelSize, 13);
	EXPECT_GT(Metrics.Ascender, 0.0f);
	EXPECT_LE(Metrics.Descender, 0.0f);
	// The descender is zero or negative, so subtracting it adds the part below the baseline.
	EXPECT_FLOAT_EQ(Metrics.LineHeight, Metrics.Ascender - Metrics.Descender);

	const FVector2D Single = Shaper.MeasureText(FString(TEXT("secundarios")), Font, 1.0f);
	// A carriage return with its newline counts as one break. The width is that of the longest
	// line, and "Ag" is shorter than the second one.
	const FVector2D TwoLines = Shaper.MeasureText(FString(TEXT("Ag\r\nsecundarios")), Font, 1.0f);
	EXPECT_DOUBLE_EQ(TwoLines.X, Single.X);
	EXPECT_DOUBLE_EQ(TwoLines.Y, 2.0 * Metrics.LineHeight);
	// A tab is as wide as one space.
	EXPECT_EQ(Shaper.MeasureText(FString(TEXT("a\tb")), Font, 1.0f),
		Shaper.MeasureText(FString(TEXT("a b")), Font, 1.0f));
	// The literal is split because a hex escape takes in every hex digit that follows, and "b" is
	// one.
	EXPECT_EQ(Shaper.MeasureText(FString(TEXT("a\x01\x7F"
											  "b")),
				  Font, 1.0f),
		Shaper.MeasureText(FString(TEXT("ab")), Font, 1.0f));
	// A trailing newline opens a second, empty line that still counts towards the height.
	EXPECT_DOUBLE_EQ(Shaper.MeasureText(FString(TEXT("end\n")), Font, 1.0f).Y, 2.0 * Metrics.LineHeight);
}

// Measuring is stricter than ComputePixelSize: a negative scale counts as one there, but here it
// gives a line height of zero.
TEST_F(FTextShaperTest, EmptyTextAndBadScalesMeasureNothing)
{
	EXPECT_EQ(Shaper.MeasureText(FString(), Font, 1.0f), FVector2D::ZeroVector);
	EXPECT_EQ(Shaper.MeasureText(FString(TEXT("x")), Font, 0.0f), FVector2D::ZeroVector);
	EXPECT_EQ(Shaper.MeasureText(FString(TEXT("x")), Font, std::numeric_limits<float>::infinity()),
		FVector2D::ZeroVector);
	EXPECT_EQ(Shaper.GetLineMetrics(Font, -1.0f).LineHeight, 0.0f);
}

TEST_F(FTextShaperTest, KerningNarrowsPairsAndScaleGrowsText)
{
	// Scale 2 makes the em 27 pixels, large enough for the kerning between A and V to show.
	const double Pair = Shaper.MeasureText(FString(TEXT("AV")), Font, 2.0f).X;
	const double Apart =
		Shaper.MeasureText(FString(TEXT("A")), Font, 2.0f).X + Shaper.MeasureText(FString(TEXT("V")), Font, 2.0f).X;
	EXPECT_LT(Pair, Apart);
	const double Small = Shaper.MeasureText(FString(TEXT("VELDRAN 0.3.14")), Font, 1.0f).X;
	const double Large = Shaper.MeasureText(FString(TEXT("VELDRAN 0.3.14")), Font, 1.3f).X;
	// 10 points at 1.3 are 17.33 pixels, rounded to 17, so the expected growth is 17 / 13 = 1.31
	// and not exactly 1.3.
	EXPECT_NEAR(Large / Small, 17.0 / 13.0, 0.08) << "13 and 17 pixel ems";
}

TEST_F(FTextShaperTest, MeasuringTwiceGivesTheSameSizeFromTheCache)
{
	const FString Text(TEXT("[E] terminal | ESC menu"));
	const FVector2D First = Shaper.MeasureText(Text, Font, 1.3f);
	// Both counters are noted after the first call, so the second must add one cache hit and no
	// shaping.
	const int64 Shaped = Shaper.GetNumShaped();
	const int64 Hits = Shaper.GetNumCacheHits();
	const FVector2D Second = Shaper.MeasureText(Text, Font, 1.3f);
	EXPECT_EQ(First, Second);
	EXPECT_EQ(Shaper.GetNumShaped(), Shaped);
	EXPECT_EQ(Shaper.GetNumCacheHits(), Hits + 1);
	// Another shaper on the same files agrees to the bit.
	FTextShaper Other;
	EXPECT_EQ(Other.MeasureText(Text, Font, 1.3f), First);
}

TEST_F(FTextShaperTest, BoldIsItsOwnTypefaceAndUnknownNamesFallBackToRegular)
{
	FFontSpec Bold = Font;
	Bold.Typeface = FName(TEXT("Bold"));
	FFontSpec Unknown = Font;
	Unknown.Typeface = FName(TEXT("Condensed"));
	const FString Text(TEXT("GUARDIA LISTA"));
	// A wider result shows that Bold uses a face of its own; equal sizes below show that an
	// unknown typeface is measured as regular.
	EXPECT_GT(Shaper.MeasureText(Text, Bold, 1.0f).X, Shaper.MeasureText(Text, Font, 1.0f).X);
	EXPECT_EQ(Shaper.MeasureText(Text, Unknown, 1.0f), Shaper.MeasureText(Text, Font, 1.0f));
}

TEST(FTextShaperWithoutFonts, DrawsBoxesWithAFixedAdvanceAndNeverFails)
{
	FFontFileSet Missing;
	Missing.Regular.Add(FString(TEXT("/nonexistent/Roboto-Regular.ttf")));
	Missing.Bold.Add(FString(TEXT("/nonexistent/Roboto-Bold.ttf")));
	FTextShaper Shaper(Missing);
	EXPECT_FALSE(Shaper.HasFonts());
	const FFontSpec Font = FFontSpec::GetSmallFont();
	const FShapedText& Shaped = Shaper.ShapeText(FString(TEXT("abc")), Font, 1.0f);
	ASSERT_EQ(Shaped.Lines.Num(), 1);
	ASSERT_EQ(Shaped.Lines[0].Glyphs.Num(), 3);
	// Each advance is rounded before the three are added; rounding the sum could give another
	// width.
	const float Advance = std::round(13.0f * FTextShaper::MissingGlyphAdvanceEm);
	EXPECT_FLOAT_EQ(Shaped.Lines[0].Width, 3.0f * Advance);
	// Lines keep a height without a font, so text still takes up room in a layout.
	EXPECT_GT(Shaped.Metrics.LineHeight, 0.0f);
	FGlyphBitmap Box;
	EXPECT_TRUE(Shaper.RasterizeGlyph(Shaped.Lines[0].Glyphs[0], Shaped.Metrics.PixelSize, Box));
	FShapedGlyph Bogus;
	// No face was loaded, so index 7 refers to nothing. Box still holds the bitmap from the call
	// above and must come back empty.
	Bogus.FaceIndex = 7;
	EXPECT_FALSE(Shaper.RasterizeGlyph(Bogus, 13, Box));
	EXPECT_TRUE(Box.Coverage.IsEmpty());
}
} // namespace
