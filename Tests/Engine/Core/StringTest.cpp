/*
 * Pins down the behaviour of the UTF-16 string: formatting, UTF-8 conversion, searching, editing,
 * splitting and number parsing. Several tests run a table of inputs through one call and compare
 * the exact text. Outputs often start with a marker value, so that a refused call can be seen to
 * leave them alone. The locale test changes process-wide state and puts it back before it ends.
 */
#include "Core/String.h"

#include "Core/Array.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>

namespace
{
struct FPrintfCase
{
	const char* Name;
	FString Actual;
	const char16_t* Expected;
};

TEST(FString, PrintfFormatsEveryConversionTheGameUses)
{
	// The rounding rows follow the exact binary value, with ties going to the even digit: 2.25
	// gives 2.2 and 2.5 gives 2, while 1.005 is stored slightly below its decimal form and gives
	// 1.00. %s takes TCHAR text and %hs narrow UTF-8. A null string prints as (null), and a lone
	// percent at the end stays in the text.
	const FPrintfCase Cases[] = {
		{"Int", FString::Printf(TEXT("%d"), -42), u"-42"},
		{"Int64", FString::Printf(TEXT("%lld"), static_cast<long long>(INT64_MIN)), u"-9223372036854775808"},
		{"Unsigned", FString::Printf(TEXT("%u"), 4294967295u), u"4294967295"},
		{"HexLower", FString::Printf(TEXT("%x"), 0xBEEFu), u"beef"},
		{"HexPadded", FString::Printf(TEXT("%08x"), 0x69d340d8u), u"69d340d8"},
		{"HexUpperPadded", FString::Printf(TEXT("%08X"), 0xABCu), u"00000ABC"},
		{"TwoDigits", FString::Printf(TEXT("Part_%02d"), 7), u"Part_07"},
		{"OneDecimal", FString::Printf(TEXT("%.1f"), 2.25), u"2.2"},
		{"TwoDecimals", FString::Printf(TEXT("%.2f H/s"), 1.005), u"1.00 H/s"},
		{"ThreeDecimals", FString::Printf(TEXT("%.3f s"), 0.5), u"0.500 s"},
		{"NoDecimals", FString::Printf(TEXT("%.0f"), 2.5), u"2"},
		{"Roundtrip", FString::Printf(TEXT("%.17g"), static_cast<double>(1.15f)), u"1.1499999761581421"},
		{"WholeG", FString::Printf(TEXT("%.17g"), 1.0), u"1"},
		{"NegativeZero", FString::Printf(TEXT("%.17g"), -0.0), u"-0"},
		{"Percent", FString::Printf(TEXT("100%%")), u"100%"},
		{"WideString", FString::Printf(TEXT("KRVL_TEST %s %s: %s"), TEXT("A"), TEXT("PASS"), TEXT("ñ")),
			u"KRVL_TEST A PASS: ñ"},
		{"NarrowString", FString::Printf(TEXT("[%hs]"), "caf\xc3\xa9"), u"[café]"},
		{"PaddedString", FString::Printf(TEXT("[%-4s|%4s]"), TEXT("ab"), TEXT("cd")), u"[ab  |  cd]"},
		{"NullString", FString::Printf(TEXT("%s"), static_cast<const TCHAR*>(nullptr)), u"(null)"},
		{"Char", FString::Printf(TEXT("%c"), u'Z'), u"Z"},
		{"DanglingPercent", FString::Printf(TEXT("50%")), u"50%"},
	};
	for (const FPrintfCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Case.Actual.GetStdString(), std::u16string(Case.Expected));
	}
}

TEST(FString, PrintfIgnoresTheProcessNumericLocale)
{
	const char* Previous = std::setlocale(LC_NUMERIC, nullptr);
	// Copied, because the text setlocale points to may be overwritten by the next setlocale call.
	const std::string Saved = Previous != nullptr ? Previous : "C";
	const char* CommaLocales[] = {"de_DE.UTF-8", "es_ES.UTF-8", "fr_FR.UTF-8", "de_DE", "es_ES"};
	bool bSet = false;
	for (const char* Locale : CommaLocales)
	{
		if (std::setlocale(LC_NUMERIC, Locale) != nullptr)
		{
			bSet = true;
			break;
		}
	}
	EXPECT_EQ(FString::Printf(TEXT("%.2f"), 1.5).GetStdString(), u"1.50");
	double Parsed = 0.0;
	EXPECT_TRUE(FString(TEXT("2.75")).TryParseDouble(Parsed));
	EXPECT_EQ(Parsed, 2.75);
	// Restored before the skip below, which returns from the test; otherwise a comma locale would
	// leak into later tests. The checks above use EXPECT, not ASSERT, so a failure still gets
	// here.
	std::setlocale(LC_NUMERIC, Saved.c_str());
	if (!bSet)
	{
		GTEST_SKIP() << "no comma locale installed; ran under the C locale only";
	}
}

TEST(FString, Utf8RoundTripsAndReplacesInvalidInput)
{
	struct FCase
	{
		const char* Name;
		std::string Utf8;
		std::u16string Utf16;
	};
	// Malformed input yields one U+FFFD per broken sequence, not per byte: the three bytes of the
	// encoded surrogate give a single one. A byte that cannot continue a sequence is decoded on
	// its own, so the 'a' after E2 82 survives. Literals are split where the next letter is a hex
	// digit, which the \x escape would otherwise swallow.
	const FCase Cases[] = {
		{"Ascii", "abc", u"abc"},
		{"Latin",
			"Mand\xc3\xad"
			"bula \xc3\xb1",
			u"Mandíbula ñ"},
		{"ThreeByte", "\xe2\x82\xac", u"€"},
		{"FourByte", "\xf0\x9f\x98\x80", u"\U0001F600"},
		{"LoneContinuation",
			"a\x80"
			"b",
			u"a\uFFFDb"},
		{"TruncatedTwoByte", "a\xc3", u"a\uFFFD"},
		{"BrokenThreeByte",
			"\xe2\x82"
			"a",
			u"\uFFFDa"},
		{"Overlong", "\xc0\xaf", u"\uFFFD"},
		{"EncodedSurrogate", "\xed\xa0\x80", u"\uFFFD"},
		{"InvalidLead", "\xff", u"\uFFFD"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString Decoded = FString::FromUtf8(Case.Utf8);
		EXPECT_EQ(Decoded.GetStdString(), Case.Utf16);
	}
	EXPECT_EQ(FString(u"Maná_7 \U0001F600").ToUtf8(), "Man\xc3\xa1_7 \xf0\x9f\x98\x80");
	const char16_t LoneHigh[] = {u'a', 0xD800, u'b', 0};
	EXPECT_EQ(FString(LoneHigh).ToUtf8(),
		"a\xef\xbf\xbd"
		"b");
}

TEST(FString, SearchesFoldAsciiOnly)
{
	const FString Text(TEXT("Estructura de Perfil"));
	EXPECT_EQ(Text.Find(TEXT("perfil")), 14);
	EXPECT_EQ(Text.Find(TEXT("perfil"), ESearchCase::CaseSensitive), INDEX_NONE);
	EXPECT_EQ(Text.Find(TEXT("e"), ESearchCase::IgnoreCase, ESearchDir::FromEnd), 15);
	EXPECT_TRUE(Text.StartsWith(TEXT("ESTRUCTURA")));
	EXPECT_TRUE(Text.EndsWith(TEXT("FIL")));
	EXPECT_FALSE(FString(TEXT("Ñ")).Equals(TEXT("ñ"), ESearchCase::IgnoreCase));
	EXPECT_TRUE(FString(TEXT("Abandoned")).Equals(TEXT("ABANDONED"), ESearchCase::IgnoreCase));
	EXPECT_NE(FString(TEXT("a")), FString(TEXT("A")));
}

TEST(FString, ReplaceScansLeftToRightWithoutOverlap)
{
	// Matches are taken at 0 and 2; the one at 1 overlaps the first and is skipped.
	EXPECT_EQ(FString(TEXT("aaaa")).Replace(TEXT("aa"), TEXT("b")).GetStdString(), u"bb");
	EXPECT_EQ(FString(TEXT("x.X.x")).Replace(TEXT("x"), TEXT("yy")).GetStdString(), u"yy.yy.yy");
	EXPECT_EQ(FString(TEXT("x.X")).Replace(TEXT("x"), TEXT("y"), ESearchCase::CaseSensitive).GetStdString(), u"y.X");
	EXPECT_EQ(FString(TEXT("abc")).Replace(TEXT(""), TEXT("z")).GetStdString(), u"abc");
}

TEST(FString, SplitsAndTrims)
{
	TArray<FString> Pieces;
	EXPECT_EQ(FString(TEXT(" KV1\t12 \r\n abcd1234  ")).ParseIntoArrayWS(Pieces), 3);
	ASSERT_EQ(Pieces.Num(), 3);
	EXPECT_EQ(Pieces[0], FString(TEXT("KV1")));
	EXPECT_EQ(Pieces[2], FString(TEXT("abcd1234")));
	// Kept, the empty pieces make four: a, empty, b, empty. Culled, only a and b remain.
	EXPECT_EQ(FString(TEXT("a,,b,")).ParseIntoArray(Pieces, TEXT(","), false), 4);
	EXPECT_EQ(FString(TEXT("a,,b,")).ParseIntoArray(Pieces, TEXT(","), true), 2);
	FString Left;
	FString Right = TEXT("untouched");
	EXPECT_TRUE(FString(TEXT("key=value=x")).Split(TEXT("="), &Left, &Right));
	EXPECT_EQ(Left, FString(TEXT("key")));
	EXPECT_EQ(Right, FString(TEXT("value=x")));
	FString Kept = TEXT("kept");
	EXPECT_FALSE(FString(TEXT("novalue")).Split(TEXT("="), &Kept, nullptr));
	EXPECT_EQ(Kept, FString(TEXT("kept")));
	EXPECT_EQ(FString(TEXT(" \t x y \r\n")).TrimStartAndEnd(), FString(TEXT("x y")));
	EXPECT_EQ(FString(TEXT("abcdef")).Mid(2, 100), FString(TEXT("cdef")));
	// The range is clipped, not shifted: -3 up to 2 loses its negative part and leaves indices 0
	// and 1.
	EXPECT_EQ(FString(TEXT("abcdef")).Mid(-3, 5), FString(TEXT("ab")));
	EXPECT_EQ(FString(TEXT("abc")).Right(10), FString(TEXT("abc")));
	EXPECT_EQ(FString(TEXT("abc")).LeftChop(1), FString(TEXT("ab")));
}

// The range is clipped as Mid clips it; what lies behind it moves only by the difference in length.
TEST(FString, ReplacesARangeInPlace)
{
	struct FRangeCase
	{
		const char* Name;
		int32 Start;
		int32 Count;
		const TCHAR* With;
		const TCHAR* Expected;
	};
	// NegativeStart covers -3 up to 2, so only a and b are replaced. A start beyond the end is
	// pulled back to it, which turns the call into an append.
	const FRangeCase Cases[] = {
		{"SameLength", 0, 3, TEXT("XYZ"), TEXT("XYZdef")},
		{"Longer", 1, 2, TEXT("1234"), TEXT("a1234def")},
		{"Shorter", 0, 4, TEXT("-"), TEXT("-ef")},
		{"Empty", 2, 2, TEXT(""), TEXT("abef")},
		{"InsertAtEnd", 6, 3, TEXT("!"), TEXT("abcdef!")},
		{"CountPastTheEnd", 4, 100, TEXT("Z"), TEXT("abcdZ")},
		{"NegativeStart", -3, 5, TEXT("Q"), TEXT("Qcdef")},
		{"StartPastTheEnd", 50, 2, TEXT("Q"), TEXT("abcdefQ")},
	};
	for (const FRangeCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FString Text = TEXT("abcdef");
		Text.ReplaceRangeInline(Case.Start, Case.Count, Case.With);
		EXPECT_EQ(Text, FString(Case.Expected));
	}
}

TEST(FString, ParsesNumbersOrRefusesWithoutTouchingTheOutput)
{
	struct FCase
	{
		const char16_t* Text;
		bool bExpectOk;
		int64 Expected;
	};
	// Blanks around the number are allowed; anything else left over is a refusal.
	// 9223372036854775808 is one above the largest int64 and must fail rather than wrap, while the
	// negative of the same magnitude still fits.
	const FCase Cases[] = {
		{u"0", true, 0},
		{u"  -17 ", true, -17},
		{u"+5", true, 5},
		{u"9223372036854775807", true, INT64_MAX},
		{u"-9223372036854775808", true, INT64_MIN},
		{u"9223372036854775808", false, 0},
		{u"", false, 0},
		{u"-", false, 0},
		{u"12a", false, 0},
		{u"1 2", false, 0},
		{u"0x10", false, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.Text).ToUtf8());
		int64 Value = 12345;
		EXPECT_EQ(FString(Case.Text).TryParseInt64(Value), Case.bExpectOk);
		EXPECT_EQ(Value, Case.bExpectOk ? Case.Expected : 12345);
	}
	int32 Narrow = 7;
	EXPECT_FALSE(FString(TEXT("2147483648")).TryParseInt32(Narrow));
	EXPECT_EQ(Narrow, 7);
	uint64 Hex = 0;
	EXPECT_TRUE(FString(TEXT("69d340D8")).TryParseHexUInt64(Hex));
	EXPECT_EQ(Hex, 0x69d340d8u);
	// Stricter than TryParseInt64: here a trailing blank is refused.
	EXPECT_FALSE(FString(TEXT("69d340d8 ")).TryParseHexUInt64(Hex));
	EXPECT_FALSE(FString(TEXT("")).TryParseHexUInt64(Hex));
	double Real = 0.0;
	EXPECT_FALSE(FString(TEXT("nan")).TryParseDouble(Real));
	EXPECT_FALSE(FString(TEXT("1e999")).TryParseDouble(Real));
	EXPECT_TRUE(FString(TEXT("-1.5e2")).TryParseDouble(Real));
	EXPECT_EQ(Real, -150.0);
}

// "abc" and "-0" both return 0, so only the flag tells a missing number from a real zero. End is
// left at the first unread unit, here the comma.
TEST(FString, LeadingParseReportsWhetherADigitWasRead)
{
	bool bReadDigit = true;
	const TCHAR* End = nullptr;
	const TCHAR* Text = TEXT("  42,rest");
	EXPECT_EQ(FString::ParseLeadingInt64(Text, bReadDigit, &End), 42);
	EXPECT_TRUE(bReadDigit);
	EXPECT_EQ(*End, u',');
	EXPECT_EQ(FString::ParseLeadingInt64(TEXT("abc"), bReadDigit), 0);
	EXPECT_FALSE(bReadDigit);
	EXPECT_EQ(FString::ParseLeadingInt64(TEXT("-0"), bReadDigit), 0);
	EXPECT_TRUE(bReadDigit);
}

TEST(FString, LeftChopInlineDropsTheLastUnitsAndKeepsTheStorage)
{
	struct FChopCase
	{
		int32 Count;
		const TCHAR* Expected;
	};
	// The text is 7 units long: chopping 7 or 9 empties it, and a negative count removes nothing.
	const FChopCase Cases[] = {{0, TEXT("{\"a\":1}")}, {1, TEXT("{\"a\":1")}, {7, TEXT("")}, {9, TEXT("")},
		{-2, TEXT("{\"a\":1}")}};
	for (const FChopCase& Case : Cases)
	{
		FString Text = TEXT("{\"a\":1}");
		Text.Reserve(64);
		const TCHAR* const Storage = *Text;
		Text.LeftChopInline(Case.Count);
		EXPECT_EQ(Text, FString(Case.Expected)) << Case.Count;
		// Compares addresses, not text: chopping must keep the buffer, even when nothing is left
		// in it.
		EXPECT_EQ(*Text, Storage);
	}
}
} // namespace
