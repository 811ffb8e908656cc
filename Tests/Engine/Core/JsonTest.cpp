/*
 * Checks the JSON reader and writer against exact texts, mostly from tables with one row per case.
 * The usual path builds an object, writes it through WriteText, compares the UTF-8 bytes with a
 * literal, then parses the text and compares again, so layout, key order and values are pinned
 * together. Numbers are also swept in bulk, with snprintf's "%.17g" as the reference for writing
 * and strtod as the one for reading. Refused input is checked for its error code and for what
 * happens to the caller's output. The tests share no objects, but the process locale affects both
 * reference functions, so the test that changes it has to put it back.
 */
#include "Core/JsonSerializer.h"

#include "Core/JsonObject.h"
#include "Core/JsonValue.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Expected texts are narrow literals, so both sides are compared as UTF-8 bytes. Accented and
// astral characters therefore have to match in encoding as well as in meaning.
std::string Utf8Of(const FString& Text)
{
	return Text.ToUtf8();
}

// A failed write is recorded with EXPECT_TRUE, which does not stop the test. The caller still
// receives whatever the text holds, so one fault can show up as two failures: this one and the
// comparison that follows.
std::string WriteText(const FJsonObject& Object, EJsonPrintStyle Style)
{
	FString Text;
	EXPECT_TRUE(FJsonSerializer::Serialize(Object, Text, Style));
	return Utf8Of(Text);
}

// The preferences record with its default values, in the order the file lists its keys.
TSharedRef<FJsonObject> BuildDefaultPreferences(float Sensitivity)
{
	// The order of the calls below is the order of the keys in both expected texts. Moving, adding
	// or renaming a field means editing DefaultPreferencesPretty and DefaultPreferencesCondensed
	// in the same way, because they are compared byte for byte.
	TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
	Root->SetNumberField(TEXT("schema"), 1);
	// The float is widened to a double before it is written. 1.0f stays 1, but 1.15f has no exact
	// binary form and shows up as 1.1499999761581421.
	Root->SetNumberField(TEXT("sensitivity"), Sensitivity);
	Root->SetNumberField(TEXT("master"), 1.0f);
	Root->SetNumberField(TEXT("effects"), 1.0f);
	Root->SetNumberField(TEXT("textScale"), 1.0f);
	Root->SetBoolField(TEXT("invertY"), false);
	Root->SetBoolField(TEXT("reducedMotion"), false);
	Root->SetBoolField(TEXT("aimToggle"), false);
	Root->SetNumberField(TEXT("dismissedHints"), 0);
	Root->SetNumberField(TEXT("routeVariant"), 0);
	Root->SetBoolField(TEXT("technicalSamples"), false);
	Root->SetNumberField(TEXT("width"), 1280);
	Root->SetNumberField(TEXT("height"), 720);
	Root->SetNumberField(TEXT("mode"), 2);
	Root->SetNumberField(TEXT("quality"), 1);
	Root->SetNumberField(TEXT("fps"), 60);
	const TCHAR* const Bindings[][2] = {
		{TEXT("Forward+"), TEXT("W")},
		{TEXT("Forward-"), TEXT("S")},
		{TEXT("Right-"), TEXT("A")},
		{TEXT("Right+"), TEXT("D")},
		{TEXT("Jump"), TEXT("SpaceBar")},
		{TEXT("Sprint"), TEXT("LeftShift")},
		{TEXT("Aim"), TEXT("RightMouseButton")},
		{TEXT("Fire"), TEXT("LeftMouseButton")},
		{TEXT("Dash"), TEXT("LeftControl")},
		{TEXT("Melee"), TEXT("F")},
		{TEXT("Interact"), TEXT("E")},
		{TEXT("Lock"), TEXT("Q")},
		{TEXT("Revive"), TEXT("R")},
		{TEXT("Defense"), TEXT("One")},
		{TEXT("Utility"), TEXT("Two")},
		{TEXT("NextTarget"), TEXT("MouseScrollUp")},
	};
	TSharedPtr<FJsonObject> Keys = MakeShared<FJsonObject>();
	for (const auto& Binding : Bindings)
	{
		Keys->SetStringField(Binding[0], Binding[1]);
	}
	Root->SetObjectField(TEXT("keys"), Keys);
	return Root;
}

// The pretty layout in full: CRLF line ends, one tab per level, one space after each colon, the
// closing brace on its own line and no line break after the last one. A stray space or a bare line
// feed is a mismatch.
const char* const DefaultPreferencesPretty = "{\r\n"
											 "\t\"schema\": 1,\r\n"
											 "\t\"sensitivity\": 1,\r\n"
											 "\t\"master\": 1,\r\n"
											 "\t\"effects\": 1,\r\n"
											 "\t\"textScale\": 1,\r\n"
											 "\t\"invertY\": false,\r\n"
											 "\t\"reducedMotion\": false,\r\n"
											 "\t\"aimToggle\": false,\r\n"
											 "\t\"dismissedHints\": 0,\r\n"
											 "\t\"routeVariant\": 0,\r\n"
											 "\t\"technicalSamples\": false,\r\n"
											 "\t\"width\": 1280,\r\n"
											 "\t\"height\": 720,\r\n"
											 "\t\"mode\": 2,\r\n"
											 "\t\"quality\": 1,\r\n"
											 "\t\"fps\": 60,\r\n"
											 "\t\"keys\": {\r\n"
											 "\t\t\"Forward+\": \"W\",\r\n"
											 "\t\t\"Forward-\": \"S\",\r\n"
											 "\t\t\"Right-\": \"A\",\r\n"
											 "\t\t\"Right+\": \"D\",\r\n"
											 "\t\t\"Jump\": \"SpaceBar\",\r\n"
											 "\t\t\"Sprint\": \"LeftShift\",\r\n"
											 "\t\t\"Aim\": \"RightMouseButton\",\r\n"
											 "\t\t\"Fire\": \"LeftMouseButton\",\r\n"
											 "\t\t\"Dash\": \"LeftControl\",\r\n"
											 "\t\t\"Melee\": \"F\",\r\n"
											 "\t\t\"Interact\": \"E\",\r\n"
											 "\t\t\"Lock\": \"Q\",\r\n"
											 "\t\t\"Revive\": \"R\",\r\n"
											 "\t\t\"Defense\": \"One\",\r\n"
											 "\t\t\"Utility\": \"Two\",\r\n"
											 "\t\t\"NextTarget\": \"MouseScrollUp\"\r\n"
											 "\t}\r\n"
											 "}";

// Adjacent raw literals are joined with nothing between them, so each piece must carry its own
// trailing comma. A raw piece begins after R"( and ends at )", which keeps those delimiters out of
// the text.
const char* const DefaultPreferencesCondensed =
	R"({"schema":1,"sensitivity":1,"master":1,"effects":1,"textScale":1,"invertY":false,"reducedMotion":false,)"
	R"("aimToggle":false,"dismissedHints":0,"routeVariant":0,"technicalSamples":false,"width":1280,"height":720,)"
	R"("mode":2,"quality":1,"fps":60,"keys":{"Forward+":"W","Forward-":"S","Right-":"A","Right+":"D",)"
	R"("Jump":"SpaceBar","Sprint":"LeftShift","Aim":"RightMouseButton","Fire":"LeftMouseButton",)"
	R"("Dash":"LeftControl","Melee":"F","Interact":"E","Lock":"Q","Revive":"R","Defense":"One","Utility":"Two",)"
	R"("NextTarget":"MouseScrollUp"}})";

TSharedRef<FJsonObject> BuildEmpty()
{
	return MakeShared<FJsonObject>();
}

// The detail strings contain a semicolon, a colon and commas. Inside a string these must stay
// plain text and must not start a new line or gain a space in the pretty form.
TSharedRef<FJsonObject> BuildEvidence()
{
	TSharedRef<FJsonObject> Cases = MakeShared<FJsonObject>();
	TSharedPtr<FJsonObject> First = MakeShared<FJsonObject>();
	First->SetBoolField(TEXT("pass"), true);
	First->SetStringField(TEXT("detail"), TEXT("Durable save; cache counters checked"));
	Cases->SetObjectField(TEXT("layout_3_1"), First);
	TSharedPtr<FJsonObject> Second = MakeShared<FJsonObject>();
	Second->SetBoolField(TEXT("pass"), false);
	Second->SetStringField(TEXT("detail"),
		TEXT("Tecla no admitida: ESC, consola y atajos del sistema estan reservados."));
	Cases->SetObjectField(TEXT("reserved_keys"), Second);
	return Cases;
}

// Puts empty containers both as members and as array items, where the pretty form keeps them
// closed up as [] and {}. Non-empty arrays take one line per item, even for a single true. The
// time value has a binary fraction of .125, so it prints exactly.
TSharedRef<FJsonObject> BuildContainers()
{
	TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
	Root->SetArrayField(TEXT("empty_array"), FJsonValueArray());
	Root->SetObjectField(TEXT("empty_object"), MakeShared<FJsonObject>());
	TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
	Entry->SetStringField(TEXT("id"), TEXT("00000000000000000000000000000001"));
	Entry->SetArrayField(TEXT("mods"), FJsonValueArray{FJsonValue::MakeNumber(3), FJsonValue::MakeNull()});
	Root->SetArrayField(TEXT("entries"),
		FJsonValueArray{FJsonValue::MakeObject(Entry), FJsonValue::MakeArray(FJsonValueArray()),
			FJsonValue::MakeArray(FJsonValueArray{FJsonValue::MakeBool(true)}),
			FJsonValue::MakeObject(MakeShared<FJsonObject>())});
	Root->SetNumberField(TEXT("utc"), 1767225600.125);
	return Root;
}

struct FGoldenCase
{
	const char* Name;
	// A plain function pointer, so a row can use a named builder or a lambda without captures. The
	// object is built inside the test body, giving each run its own copy.
	TSharedRef<FJsonObject> (*Build)();
	const char* Pretty;
	const char* Condensed;
};

// Pretty and Condensed in one row must describe the same object in the same key order. The test
// parses each of them and expects the pretty text back from both.
const FGoldenCase GoldenCases[] = {
	{"EmptyRoot", &BuildEmpty, "{}", "{}"},
	{"DefaultPreferences", [] { return BuildDefaultPreferences(1.0f); }, DefaultPreferencesPretty,
		DefaultPreferencesCondensed},
	{"EvidenceCaseRecord", &BuildEvidence,
		"{\r\n"
		"\t\"layout_3_1\": {\r\n"
		"\t\t\"pass\": true,\r\n"
		"\t\t\"detail\": \"Durable save; cache counters checked\"\r\n"
		"\t},\r\n"
		"\t\"reserved_keys\": {\r\n"
		"\t\t\"pass\": false,\r\n"
		"\t\t\"detail\": \"Tecla no admitida: ESC, consola y atajos del sistema estan reservados.\"\r\n"
		"\t}\r\n"
		"}",
		R"({"layout_3_1":{"pass":true,"detail":"Durable save; cache counters checked"},)"
		R"("reserved_keys":{"pass":false,"detail":"Tecla no admitida: ESC, consola y atajos del sistema estan reservados."}})"},
	{"NestedAndEmptyContainers", &BuildContainers,
		"{\r\n"
		"\t\"empty_array\": [],\r\n"
		"\t\"empty_object\": {},\r\n"
		"\t\"entries\": [\r\n"
		"\t\t{\r\n"
		"\t\t\t\"id\": \"00000000000000000000000000000001\",\r\n"
		"\t\t\t\"mods\": [\r\n"
		"\t\t\t\t3,\r\n"
		"\t\t\t\tnull\r\n"
		"\t\t\t]\r\n"
		"\t\t},\r\n"
		"\t\t[],\r\n"
		"\t\t[\r\n"
		"\t\t\ttrue\r\n"
		"\t\t],\r\n"
		"\t\t{}\r\n"
		"\t],\r\n"
		"\t\"utc\": 1767225600.125\r\n"
		"}",
		R"({"empty_array":[],"empty_object":{},"entries":[{"id":"00000000000000000000000000000001","mods":[3,null]},)"
		R"([],[true],{}],"utc":1767225600.125})"},
};

class FJsonGolden : public testing::TestWithParam<FGoldenCase>
{
};

TEST_P(FJsonGolden, WritesExactTextsAndReadsThemBack)
{
	const FGoldenCase& Case = GetParam();
	const TSharedRef<FJsonObject> Object = Case.Build();
	EXPECT_EQ(WriteText(*Object, EJsonPrintStyle::Pretty), Case.Pretty);
	EXPECT_EQ(WriteText(*Object, EJsonPrintStyle::Condensed), Case.Condensed);

	// Both texts read back to the same object, and writing that object again gives the same bytes.
	for (const char* Text : {Case.Pretty, Case.Condensed})
	{
		TSharedPtr<FJsonObject> Parsed;
		// ASSERT rather than EXPECT, because Parsed is dereferenced on the next lines and would be
		// null after a failed read.
		ASSERT_TRUE(FJsonSerializer::DeserializeObject(FString::FromUtf8(Text), Parsed));
		EXPECT_TRUE(Parsed->DeepEquals(*Object, ESearchCase::CaseSensitive));
		// Even the condensed text must come back as the pretty one, so no layout of the source is
		// remembered. The byte comparison also pins the key order after a round trip.
		EXPECT_EQ(WriteText(*Parsed, EJsonPrintStyle::Pretty), Case.Pretty);
	}
}

// The row name becomes the last part of the test name, as in
// Table/FJsonGolden.WritesExactTextsAndReadsThemBack/EmptyRoot. GoogleTest needs these names to be
// unique and made of letters, digits or underscores, so a space or a repeated name breaks the
// registration.
INSTANTIATE_TEST_SUITE_P(Table, FJsonGolden, testing::ValuesIn(GoldenCases),
	[](const testing::TestParamInfo<FGoldenCase>& Info) { return std::string(Info.param.Name); });

TEST(FJsonSerializer, WritesAWidenedFloatWithSeventeenDigits)
{
	const std::string Text = WriteText(*BuildDefaultPreferences(1.15f), EJsonPrintStyle::Pretty);
	// The search text includes the line break before and the comma after, so the whole line has to
	// match. Searching for the digits alone would also accept a longer number that starts with
	// them.
	EXPECT_NE(Text.find("\r\n\t\"sensitivity\": 1.1499999761581421,\r\n"), std::string::npos) << Text;
}

struct FNumberCase
{
	const char* Name;
	double Value;
	const char* Expected;
};

TEST(FJsonSerializer, WritesNumbersAsPercentSeventeenG)
{
	// With %.17g the exponent form begins at a decimal exponent of 17 or below -4. So
	// 12345678901234567, with exponent 16, stays whole but ends in 8, since doubles of that size
	// are 2 apart and the odd value must round. 123456789012345678 has exponent 17 and becomes
	// 1.2345678901234568e+17. NaN and the infinities have no JSON form, and the rows expect null.
	const FNumberCase Cases[] = {
		{"One", 1.0, "1"},
		{"Zero", 0.0, "0"},
		{"NegativeZero", -0.0, "-0"},
		{"WidenedFloat", static_cast<double>(1.15f), "1.1499999761581421"},
		{"Tenth", 0.1, "0.10000000000000001"},
		{"Half", -2.5, "-2.5"},
		{"LargeWhole", 1280.0, "1280"},
		{"Int32Min", -2147483648.0, "-2147483648"},
		{"TwoTo53", 9007199254740992.0, "9007199254740992"},
		{"SeventeenDigitWhole", 12345678901234567.0, "12345678901234568"},
		{"Exponent", 1e21, "1e+21"},
		{"EighteenDigitWhole", 123456789012345678.0, "1.2345678901234568e+17"},
		{"SmallFraction", 1e-7, "9.9999999999999995e-08"},
		{"Smallest", 5e-324, "4.9406564584124654e-324"},
		{"Largest", DBL_MAX, "1.7976931348623157e+308"},
		{"UnixMillis", 1767225600.125, "1767225600.125"},
		{"NaN", std::numeric_limits<double>::quiet_NaN(), "null"},
		{"Infinity", std::numeric_limits<double>::infinity(), "null"},
		{"NegativeInfinity", -std::numeric_limits<double>::infinity(), "null"},
	};
	for (const FNumberCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Utf8Of(FJsonSerializer::NumberToText(Case.Value)), Case.Expected);
		// Checks the table itself against the C library. Non-finite rows are left out because
		// snprintf prints words such as nan or inf for them, not null.
		if (std::isfinite(Case.Value))
		{
			char Printed[64];
			std::snprintf(Printed, sizeof(Printed), "%.17g", Case.Value);
			EXPECT_STREQ(Printed, Case.Expected);
		}
		// The same number written as a member, to show that the object writer and NumberToText
		// agree, null included.
		FJsonObject Object;
		Object.SetNumberField(TEXT("n"), Case.Value);
		EXPECT_EQ(WriteText(Object, EJsonPrintStyle::Condensed), std::string("{\"n\":") + Case.Expected + "}");
	}
}

// Deterministic doubles of the families where a 17-digit writer goes wrong: halfway cases (a binary fraction
// whose exact decimal has 18 digits ending in 5), neighbours of powers of ten, decimal fractions, widened floats,
// the ends of the fixed form, and random bit patterns over the whole range.
std::vector<double> NumberSweep()
{
	std::vector<double> Values;
	for (int32 Bits = 1; Bits <= 60; ++Bits)
	{
		// With Bits and Step both 1 this adds 1.5, 1000.5 and -0.5. At high Bits the first sum
		// runs out of mantissa and rounds, so 1 + 1/2^60 is plain 1.0 again. The third value stays
		// exact, as ldexp changes only the exponent.
		for (int32 Step = 1; Step < 400; ++Step)
		{
			Values.push_back(1.0 + Step / std::ldexp(1.0, Bits));
			Values.push_back(Step * 1000.0 + Step / std::ldexp(1.0, Bits));
			Values.push_back(-std::ldexp(static_cast<double>(Step), -Bits));
		}
	}
	for (int32 Exponent = -8; Exponent <= 18; ++Exponent)
	{
		// Walks 40 doubles out from each power of ten in both directions; the first step adds the
		// power twice. The range 1e-8 to 1e18 includes 1e-4 and 1e17, where the text switches
		// between the fixed and the exponent form and where rounding may carry into a new digit.
		const double Power = std::pow(10.0, Exponent);
		double Below = Power;
		double Above = Power;
		for (int32 Step = 0; Step < 40; ++Step)
		{
			Values.push_back(Below);
			Values.push_back(Above);
			Below = std::nextafter(Below, 0.0);
			Above = std::nextafter(Above, HUGE_VAL);
		}
	}
	for (int32 Numerator = 1; Numerator < 3000; ++Numerator)
	{
		// Decimal fractions that binary cannot hold exactly, reached by two routes that may round
		// differently: 3 / 1000.0 is rounded once, while 3 * 0.1 gives 0.30000000000000004. The
		// division by 7.0f happens in float and is then widened, leaving digits far from any short
		// decimal. The last line yields times with fractions of .125 or .625.
		Values.push_back(Numerator / 1000.0);
		Values.push_back(Numerator * 0.1);
		Values.push_back(static_cast<double>(static_cast<float>(Numerator) / 7.0f));
		Values.push_back(1767225600.125 + Numerator * 37.5);
	}
	for (double Edge : {9007199254740991.5, 4503599627370495.5, 9007199254740990.0, 99999999999999984.0, 1e17, 0.0001,
			 0.00009999999999999999, 0.99999999999999994, 9.9999999999999982})
	{
		// Both signs of each edge. 1e17 prints as 1e+17, while 99999999999999984, the next double
		// below it, keeps its 17 digits in the fixed form. In the same way 0.0001 is fixed and the
		// value just under it is not.
		Values.push_back(Edge);
		Values.push_back(-Edge);
	}
	uint64 State = 0x9E3779B97F4A7C15ull;
	for (int32 Draw = 0; Draw < 60000; ++Draw)
	{
		// A linear congruential step that relies on unsigned arithmetic wrapping at 64 bits. The
		// fixed seed gives the same values on each run, so a failure can be repeated.
		State = State * 6364136223846793005ull + 1442695040888963407ull;
		double Value = 0.0;
		std::memcpy(&Value, &State, sizeof(Value));
		// Random bits can have the exponent field all ones, which means NaN or infinity. Those are
		// skipped because the writer gives null for them while printf does not, and null would not
		// read back as a number.
		if (std::isfinite(Value))
		{
			Values.push_back(Value);
		}
		// The same mantissa bits with exponents of the magnitudes documents hold (about 1e-5 to 1e17).
		const uint64 Magnitude = (State & 0x800FFFFFFFFFFFFFull) | (static_cast<uint64>(1006 + Draw % 76) << 52);
		// The mask keeps the sign and the 52 mantissa bits and clears the exponent. The new
		// exponent field runs from 1006 to 1081; less the bias of 1023 that is 2^-17 to 2^58. It
		// never reaches 2047, so this value needs no finite check.
		std::memcpy(&Value, &Magnitude, sizeof(Value));
		Values.push_back(Value);
	}
	return Values;
}

TEST(FJsonSerializer, WritesEveryNumberAsPrintfDoesAndReadsItBack)
{
	for (const double Value : NumberSweep())
	{
		char Printed[64];
		std::snprintf(Printed, sizeof(Printed), "%.17g", Value);
		const std::string Written = Utf8Of(FJsonSerializer::NumberToText(Value));
		// ASSERT stops at the first bad value; the sweep holds up to about 206,000 numbers, and a
		// systematic fault would otherwise flood the log. The hexfloat output identifies the exact
		// double, which the decimal text might not if the writer is wrong.
		ASSERT_EQ(Written, Printed) << "bits " << std::hexfloat << Value;
		TSharedPtr<FJsonValue> Read;
		ASSERT_TRUE(FJsonSerializer::DeserializeUtf8(Written, Read)) << Written;
		// Exact equality is the right test: 17 significant digits are enough to tell any two
		// doubles apart, so a correct reader must return the very same value.
		ASSERT_EQ(Read->AsNumber(), Value) << Written;
	}
}

TEST(FJsonSerializer, ReadsNumberTextsAsStrtodDoes)
{
	// Integers of every length around the 19 digits a uint64 holds exactly, with fractions and exponents.
	std::vector<std::string> Texts = {"0", "-0", "0.0", "-0.0", "1e-400", "-1e-400", "4.9406564584124654e-324",
		"2.2250738585072011e-308", "1.7976931348623157e308", "9007199254740993", "-9223372036854775808",
		"9223372036854775807", "9223372036854775808", "18446744073709551615", "18446744073709551616",
		"99999999999999999999", "123456789012345678901234567890", "0.1e1", "10E-1", "1.5e+3", "-25e-1"};
	uint64 State = 12345;
	for (int32 Digits = 1; Digits <= 24; ++Digits)
	{
		for (int32 Draw = 0; Draw < 40; ++Draw)
		{
			std::string Text = Draw % 2 == 0 ? "" : "-";
			for (int32 Digit = 0; Digit < Digits; ++Digit)
			{
				State = State * 6364136223846793005ull + 1442695040888963407ull;
				// Takes the digit from the high bits of the state, because the low bits of a
				// generator modulo a power of two repeat after short periods.
				const int32 Value = static_cast<int32>((State >> 33) % 10);
				// JSON forbids a leading zero, so a first digit of 0 is replaced by 7. Without
				// this, texts such as 012 would be refused and the test would fail for a reason
				// unrelated to number values.
				Text.push_back(static_cast<char>('0' + (Digit == 0 && Value == 0 ? 7 : Value)));
			}
			Texts.push_back(Text);
			// The substr drops the minus sign before the digits are reused as the fraction. For
			// "-12" the three texts are "-12", "-12.12" and, on the next line, "-12e-6".
			Texts.push_back(Text + "." + Text.substr(Text[0] == '-' ? 1 : 0));
			Texts.push_back(Text + "e-" + std::to_string(Digits * 3));
		}
	}
	for (const std::string& Text : Texts)
	{
		SCOPED_TRACE(Text);
		// strtod follows LC_NUMERIC, so this reference is valid only while the decimal separator
		// is a point.
		const double Expected = std::strtod(Text.c_str(), nullptr);
		for (const bool bUtf16 : {false, true})
		{
			TSharedPtr<FJsonValue> Read;
			ASSERT_TRUE(bUtf16 ? FJsonSerializer::Deserialize(FString::FromUtf8(Text), Read)
							   : FJsonSerializer::DeserializeUtf8(Text, Read));
			const double Value = Read->AsNumber();
			// An integer text reads as an integer first, so "-0" loses its sign; every other text is strtod's.
			const bool bIntegerZero = Text == "-0";
			// The sign is compared separately because 0.0 == -0.0 holds, so the value check below
			// would miss a lost sign. "-1e-400" underflows to -0 and must keep its minus, while
			// plain "-0" must not.
			EXPECT_EQ(std::signbit(Value), bIntegerZero ? false : std::signbit(Expected));
			EXPECT_EQ(Value, Expected);
		}
	}
}

TEST(FJsonSerializer, EscapesOnlyQuotesBackslashesAndControls)
{
	struct FEscapeCase
	{
		const char* Name;
		FString Text;
		const char* Expected;
	};
	const FEscapeCase Cases[] = {
		{"Plain", FString(TEXT("KRVL ok")), R"("KRVL ok")"},
		{"Quote", FString(TEXT("say \"hi\"")), R"("say \"hi\"")"},
		{"Backslash", FString(TEXT("C:\\Saved\\x")), R"("C:\\Saved\\x")"},
		{"ShortControls", FString(TEXT("\b\f\n\r\t")), R"("\b\f\n\r\t")"},
		{"Nul", FString(TEXT("a\0b"), 3), R"("a\u0000b")"},
		{"OtherControls", FString(TEXT("\x01\x1f\x0b")), R"("\u0001\u001f\u000b")"},
		{"DeleteIsRaw", FString(TEXT("\x7f")), "\"\x7f\""},
		{"SlashIsRaw", FString(TEXT("a/b")), R"("a/b")"},
		{"AccentsRaw", FString(TEXT("Configuración válida ñ")), "\"Configuración válida ñ\""},
		{"LineSeparatorRaw", FString(TEXT("\u2028")), "\"\u2028\""},
		{"SurrogatePairRaw", FString(TEXT("\U0001F600")), "\"\U0001F600\""},
	};
	for (const FEscapeCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FString Written;
		ASSERT_TRUE(
			FJsonSerializer::SerializeValue(*FJsonValue::MakeString(Case.Text), Written, EJsonPrintStyle::Condensed));
		EXPECT_EQ(Utf8Of(Written), Case.Expected);

		// Keys follow the same rules, and the text reads back unit for unit.
		FJsonObject Object;
		// The same text serves as key and value, so the expected literal must appear on both sides
		// of the colon.
		Object.SetStringField(Case.Text, Case.Text);
		const std::string ObjectText = WriteText(Object, EJsonPrintStyle::Pretty);
		EXPECT_EQ(ObjectText, std::string("{\r\n\t") + Case.Expected + ": " + Case.Expected + "\r\n}");
		TSharedPtr<FJsonObject> Parsed;
		ASSERT_TRUE(FJsonSerializer::DeserializeObject(FString::FromUtf8(ObjectText), Parsed));
		ASSERT_EQ(Parsed->Num(), 1);
		// Looks at the stored key directly, while the next line finds the value by looking the key
		// up. A key cut short at the embedded nul would fail here.
		EXPECT_TRUE(Parsed->GetValues()[0].Key == Case.Text);
		EXPECT_TRUE(Parsed->GetStringField(Case.Text) == Case.Text);
	}
}

// Long texts whose escapes fall before, across and after the points where the writer's buffer grows.
TEST(FJsonSerializer, EscapesLongTextsWhereverTheBufferGrows)
{
	struct FLongCase
	{
		const char* Name;
		int32 PlainUnits;   // 'a' units first
		int32 ControlUnits; // then U+0001 units, each written as \u0001
		int32 TailUnits;    // then 'z' units
	};
	// Each control unit grows to six units, so output size cannot be judged from input length:
	// 3000 controls become 18,000 units, plus the quotes and brackets. The other rows shift where
	// the escapes start and put a long plain run after them.
	const FLongCase Cases[] = {
		{"OnlyControls", 0, 3000, 0},
		{"ControlsAfterAFullFirstBuffer", 1030, 40, 0},
		{"ControlsAroundTheGrowth", 1000, 20, 5000},
		{"LongPlainTail", 5, 1, 70000},
	};
	for (const FLongCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		std::u16string Units(static_cast<size_t>(Case.PlainUnits), u'a');
		Units.append(static_cast<size_t>(Case.ControlUnits), u'\x01');
		Units.append(static_cast<size_t>(Case.TailUnits), u'z');
		std::string Expected = "[\"" + std::string(static_cast<size_t>(Case.PlainUnits), 'a');
		for (int32 Control = 0; Control < Case.ControlUnits; ++Control)
		{
			Expected += "\\u0001";
		}
		Expected += std::string(static_cast<size_t>(Case.TailUnits), 'z') + "\"]";
		// Units is moved from here and must not be read afterwards. Expected was built from the
		// counts, not from Units, so it stays valid.
		const FString Text(std::move(Units));
		FString Written;
		ASSERT_TRUE(
			FJsonSerializer::SerializeValue(*FJsonValue::MakeArray(FJsonValueArray{FJsonValue::MakeString(Text)}),
				Written, EJsonPrintStyle::Condensed));
		// Comparing inside EXPECT_TRUE reports only that the texts differ. EXPECT_EQ would print
		// both, up to 70,000 characters each.
		EXPECT_TRUE(Utf8Of(Written) == Expected);
		TSharedPtr<FJsonValue> Read;
		ASSERT_TRUE(FJsonSerializer::Deserialize(Written, Read));
		ASSERT_EQ(Read->AsArray().Num(), 1);
		EXPECT_TRUE(Read->AsArray()[0]->AsString() == Text);
	}
}

// Writes all the openings and then all the closings, with nothing in between: "[" and "]" at 2
// levels give [[]]. With {"a": as the opening, the innermost member has no value, so the caller
// has to fill that gap to get valid JSON.
FString Nested(const TCHAR* Open, const TCHAR* Close, int32 Levels)
{
	FString Text;
	for (int32 Level = 0; Level < Levels; ++Level)
	{
		Text += Open;
	}
	for (int32 Level = 0; Level < Levels; ++Level)
	{
		Text += Close;
	}
	return Text;
}

struct FParseErrorCase
{
	std::string Name;
	FString Text;
	EJsonParseError Expected;
	// Chooses the entry point: true parses with DeserializeObject, which also refuses other roots,
	// and false uses Deserialize, which takes any root. The defaults here let most rows give just
	// a name, a text and an error.
	bool bObjectRoot = true;
	FJsonParseOptions Options = FJsonParseOptions();
};

TEST(FJsonSerializer, RefusesEveryTextOutsideTheStrictGrammarAndLimits)
{
	FJsonParseOptions NineUnits;
	// One less than the ten units of {"ab":"c"} in the OverSizeLimit row, so that text is refused
	// by the smallest possible margin.
	NineUnits.MaxInputUnits = 9;
	FJsonParseOptions RefuseDuplicates;
	RefuseDuplicates.bRefuseDuplicateKeys = true;
	const std::vector<FParseErrorCase> Cases = {
		{"Empty", FString(), EJsonParseError::Syntax},
		{"OnlyBlanks", FString(TEXT(" \r\n\t")), EJsonParseError::Syntax},
		{"TrailingCommaObject", FString(TEXT("{\"a\":1,}")), EJsonParseError::Syntax},
		{"TrailingCommaArray", FString(TEXT("{\"a\":[1,]}")), EJsonParseError::Syntax},
		{"LineComment", FString(TEXT("{\"a\":1 // note\n}")), EJsonParseError::Syntax},
		{"BlockComment", FString(TEXT("{/* note */\"a\":1}")), EJsonParseError::Syntax},
		{"LeadingZero", FString(TEXT("{\"a\":01}")), EJsonParseError::Syntax},
		{"NegativeLeadingZero", FString(TEXT("{\"a\":-01}")), EJsonParseError::Syntax},
		{"PlusSign", FString(TEXT("{\"a\":+1}")), EJsonParseError::Syntax},
		{"BareFraction", FString(TEXT("{\"a\":.5}")), EJsonParseError::Syntax},
		{"DanglingPoint", FString(TEXT("{\"a\":1.}")), EJsonParseError::Syntax},
		{"HexNumber", FString(TEXT("{\"a\":0x10}")), EJsonParseError::Syntax},
		{"NaNLiteral", FString(TEXT("{\"a\":NaN}")), EJsonParseError::Syntax},
		{"InfinityLiteral", FString(TEXT("{\"a\":Infinity}")), EJsonParseError::Syntax},
		{"Overflow", FString(TEXT("{\"a\":1e400}")), EJsonParseError::NumberOutOfRange},
		{"NegativeOverflow", FString(TEXT("{\"a\":-1.5e309}")), EJsonParseError::NumberOutOfRange},
		{"SingleQuotes", FString(TEXT("{'a':1}")), EJsonParseError::Syntax},
		{"UnquotedKey", FString(TEXT("{a:1}")), EJsonParseError::Syntax},
		{"RawNewlineInString", FString(TEXT("{\"a\":\"x\ny\"}")), EJsonParseError::Syntax},
		{"RawTabInString", FString(TEXT("{\"a\":\"x\ty\"}")), EJsonParseError::Syntax},
		{"UnknownEscape", FString(TEXT("{\"a\":\"\\x41\"}")), EJsonParseError::Syntax},
		{"ShortUnicodeEscape", FString(TEXT("{\"a\":\"\\u41\"}")), EJsonParseError::Syntax},
		{"LoneHighSurrogateEscape", FString(TEXT("{\"a\":\"\\ud800\"}")), EJsonParseError::Syntax},
		{"LoneLowSurrogateEscape", FString(TEXT("{\"a\":\"\\udc00\"}")), EJsonParseError::Syntax},
		{"HighThenLetterEscape", FString(TEXT("{\"a\":\"\\ud800\\u0041\"}")), EJsonParseError::Syntax},
		{"LoneHighSurrogateUnit", FString(TEXT("{\"a\":\"\xD800\"}")), EJsonParseError::InvalidEncoding},
		{"LoneLowSurrogateUnit", FString(TEXT("{\"\xDC00\":1}")), EJsonParseError::InvalidEncoding},
		{"UnterminatedString", FString(TEXT("{\"a\":\"x}")), EJsonParseError::Syntax},
		{"UnclosedObject", FString(TEXT("{\"a\":1")), EJsonParseError::Syntax},
		{"MissingColon", FString(TEXT("{\"a\" 1}")), EJsonParseError::Syntax},
		{"TruncatedLiteral", FString(TEXT("{\"a\":tru}")), EJsonParseError::Syntax},
		{"CapitalLiteral", FString(TEXT("{\"a\":True}")), EJsonParseError::Syntax},
		{"SecondRoot", FString(TEXT("{} {}")), EJsonParseError::Syntax},
		{"TrailingGarbage", FString(TEXT("{}x")), EJsonParseError::Syntax},
		{"NulAfterRoot", FString(TEXT("{}\0"), 3), EJsonParseError::Syntax},
		{"NulThenMoreText", FString(TEXT("{\"a\":1}\0{\"b\":2}"), 15), EJsonParseError::Syntax},
		{"NulInString", FString(TEXT("{\"a\":\"x\0\"}"), 10), EJsonParseError::Syntax},
		{"ArrayRoot", FString(TEXT("[]")), EJsonParseError::RootNotObject},
		{"NumberRoot", FString(TEXT("1")), EJsonParseError::RootNotObject},
		{"StringRoot", FString(TEXT("\"x\"")), EJsonParseError::RootNotObject},
		{"NullRoot", FString(TEXT("null")), EJsonParseError::RootNotObject},
		{"Depth257Arrays", TEXT("{\"a\":") + Nested(TEXT("["), TEXT("]"), 256) + TEXT("}"), EJsonParseError::TooDeep},
		{"Depth257Objects", Nested(TEXT("{\"a\":"), TEXT("}"), 256).Replace(TEXT(":}"), TEXT(":{}}")),
			EJsonParseError::TooDeep},
		{"Depth257AnyRoot", Nested(TEXT("["), TEXT("]"), 257), EJsonParseError::TooDeep, false},
		{"OverSizeLimit", FString(TEXT("{\"ab\":\"c\"}")), EJsonParseError::TooLarge, true, NineUnits},
		{"DuplicateRefused", FString(TEXT("{\"a\":1,\"b\":2,\"a\":3}")), EJsonParseError::DuplicateKey, true,
			RefuseDuplicates},
		{"NestedDuplicateRefused", FString(TEXT("{\"o\":{\"k\":1,\"k\":1}}")), EJsonParseError::DuplicateKey, true,
			RefuseDuplicates},
	};
	for (const FParseErrorCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FJsonParseResult Result;
		bool bParsed = false;
		if (Case.bObjectRoot)
		{
			// Starts from a real object, so that a parse which cleared or replaced the output
			// would change the pointer. Before is only compared, never dereferenced, as the old
			// object could be gone by then.
			TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
			const FJsonObject* Before = Object.Get();
			bParsed = FJsonSerializer::DeserializeObject(Case.Text, Object, Case.Options, &Result);
			EXPECT_EQ(Object.Get(), Before) << "a refused parse leaves the output untouched";
		}
		else
		{
			TSharedPtr<FJsonValue> Value;
			bParsed = FJsonSerializer::Deserialize(Case.Text, Value, Case.Options, &Result);
			EXPECT_FALSE(Value.IsValid());
		}
		EXPECT_FALSE(bParsed);
		EXPECT_EQ(static_cast<int>(Result.Error), static_cast<int>(Case.Expected));
		EXPECT_FALSE(Result.Message.IsEmpty());
	}
}

TEST(FJsonSerializer, AcceptsTheLimitsThemselves)
{
	// 256 levels are read (the root object is the first); the size limit is inclusive.
	const FString Deepest = TEXT("{\"a\":") + Nested(TEXT("["), TEXT("]"), 255) + TEXT("}");
	TSharedPtr<FJsonObject> Object;
	FJsonParseResult Result;
	ASSERT_TRUE(FJsonSerializer::DeserializeObject(Deepest, Object, FJsonParseOptions(), &Result))
		<< Utf8Of(Result.Message);
	EXPECT_EQ(Result.Error, EJsonParseError::None);
	FString Written;
	ASSERT_TRUE(FJsonSerializer::Serialize(*Object, Written, EJsonPrintStyle::Condensed));
	// Deepest contains no blanks, so the condensed writer must reproduce it exactly. This shows
	// that the writer accepts the same 256 levels as the reader.
	EXPECT_TRUE(Written == Deepest);

	TSharedPtr<FJsonValue> DeepestArray;
	// Here the root array is itself the first level, so 256 brackets are allowed where the text
	// above had room for 255 inside its object.
	EXPECT_TRUE(FJsonSerializer::Deserialize(Nested(TEXT("["), TEXT("]"), 256), DeepestArray));

	// The limit counts UTF-16 units for FString text and bytes for UTF-8 text: "é" is one unit, two bytes.
	FJsonParseOptions NineUnits;
	NineUnits.MaxInputUnits = 9;
	const FString Accented = TEXT("{\"a\":\"é\"}");
	// Guards the example itself: if the accent were stored as a separate combining mark, the text
	// would have ten units and the limit check below would mean something else.
	ASSERT_EQ(Accented.Len(), 9);
	EXPECT_TRUE(FJsonSerializer::DeserializeObject(Accented, Object, NineUnits));
	EXPECT_EQ(Utf8Of(Object->GetStringField(TEXT("a"))), "é");
	// The same text takes ten bytes in UTF-8, one over the limit, so it must be refused although
	// its nine UTF-16 units were just accepted.
	EXPECT_FALSE(FJsonSerializer::DeserializeObjectUtf8(Accented.ToUtf8(), Object, NineUnits, &Result));
	EXPECT_EQ(Result.Error, EJsonParseError::TooLarge);
}

TEST(FJsonSerializer, WriterRefusesNestingItCouldNotReadBack)
{
	TSharedPtr<FJsonObject> Root = MakeShared<FJsonObject>();
	TSharedPtr<FJsonObject> Leaf = Root;
	// Starting at 1 counts the root as the first level, so the loop adds MaxDepth - 1 children and
	// ends exactly at the limit. Root keeps the chain alive, and Leaf only marks its end.
	for (int32 Level = 1; Level < FJsonValue::MaxDepth; ++Level)
	{
		TSharedPtr<FJsonObject> Child = MakeShared<FJsonObject>();
		Leaf->SetObjectField(TEXT("a"), Child);
		Leaf = Child;
	}
	FString Text;
	EXPECT_TRUE(FJsonSerializer::Serialize(*Root, Text, EJsonPrintStyle::Pretty));
	// One more object makes MaxDepth + 1 levels. Text still holds the successful output from
	// before, so the check for an empty text proves that a failed write clears it.
	Leaf->SetObjectField(TEXT("a"), MakeShared<FJsonObject>());
	EXPECT_FALSE(FJsonSerializer::Serialize(*Root, Text, EJsonPrintStyle::Pretty));
	EXPECT_TRUE(Text.IsEmpty());
}

TEST(FJsonSerializer, ReadsValidTextsToTheirValues)
{
	struct FAcceptCase
	{
		const char* Name;
		FString Text;
		const char* Condensed;
	};
	// 18446744073709551615 is beyond int64 and reads as the nearest double, 2^64, which prints as
	// 1.8446744073709552e+19. The ManyDigits text is the full decimal expansion of the double 0.1,
	// so it must land on that same double. In the duplicate row the later value wins but keeps the
	// first position, so a stays ahead of b.
	const FAcceptCase Cases[] = {
		{"AllWhitespaceKinds", FString(TEXT(" \t\r\n{ \"a\" :\t1 ,\r\n\"b\":[ ] }\n")), R"({"a":1,"b":[]})"},
		{"ExponentForms", FString(TEXT("{\"a\":1E2,\"b\":1e+2,\"c\":-25e-1,\"d\":0.5}")),
			R"({"a":100,"b":100,"c":-2.5,"d":0.5})"},
		{"IntegerZeroLosesSign", FString(TEXT("{\"a\":-0}")), R"({"a":0})"},
		{"FractionZeroKeepsSign", FString(TEXT("{\"a\":-0.0}")), R"({"a":-0})"},
		{"Underflow", FString(TEXT("{\"a\":1e-400}")), R"({"a":0})"},
		{"BeyondInt64", FString(TEXT("{\"a\":18446744073709551615,\"b\":-9223372036854775809}")),
			R"({"a":1.8446744073709552e+19,"b":-9.2233720368547758e+18})"},
		{"ManyDigits", FString(TEXT("{\"a\":0.1000000000000000055511151231257827021181583404541015625}")),
			R"({"a":0.10000000000000001})"},
		{"Escapes", FString(TEXT("{\"a\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\u0001\"}")),
			"{\"a\":\"\\\"\\\\/\\b\\f\\n\\r\\t\u00e9\\u0001\"}"},
		{"SurrogatePairEscape", FString(TEXT("{\"a\":\"\\ud83d\\ude00\"}")), "{\"a\":\"\U0001F600\"}"},
		{"SurrogatePairUnits", FString(TEXT("{\"\U0001F600\":\"ñ\"}")), "{\"\U0001F600\":\"ñ\"}"},
		{"ByteOrderMarkSkipped", FString(TEXT("\xFEFF{}")), "{}"},
		{"DuplicateLastWinsInFirstPlace", FString(TEXT("{\"a\":1,\"b\":2,\"a\":{\"c\":3}}")), R"({"a":{"c":3},"b":2})"},
		{"EmptyKey", FString(TEXT("{\"\":\"\"}")), R"({"":""})"},
	};
	for (const FAcceptCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TSharedPtr<FJsonObject> Object;
		FJsonParseResult Result;
		ASSERT_TRUE(FJsonSerializer::DeserializeObject(Case.Text, Object, FJsonParseOptions(), &Result))
			<< Utf8Of(Result.Message);
		EXPECT_EQ(Result.Error, EJsonParseError::None);
		EXPECT_TRUE(Result.Message.IsEmpty());
		EXPECT_EQ(WriteText(*Object, EJsonPrintStyle::Condensed), Case.Condensed);

		// The same text as UTF-8 bytes reads to the same value.
		TSharedPtr<FJsonObject> FromUtf8;
		ASSERT_TRUE(FJsonSerializer::DeserializeObjectUtf8(Case.Text.ToUtf8(), FromUtf8));
		EXPECT_EQ(WriteText(*FromUtf8, EJsonPrintStyle::Condensed), Case.Condensed);
	}
}

TEST(FJsonSerializer, ReadsAnyRootWhenNoObjectIsAskedFor)
{
	struct FRootCase
	{
		const char* Text;
		EJson Type;
		const char* Condensed;
	};
	// Scalars are valid roots on this path, and blanks around a root are dropped: " true " is
	// written back as true.
	const FRootCase Cases[] = {
		{"null", EJson::Null, "null"},
		{" true ", EJson::Boolean, "true"},
		{"-12.5", EJson::Number, "-12.5"},
		{"\"x\"", EJson::String, "\"x\""},
		{"[1,[2,{}]]", EJson::Array, "[1,[2,{}]]"},
		{"{\"a\":[]}", EJson::Object, "{\"a\":[]}"},
	};
	for (const FRootCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		TSharedPtr<FJsonValue> Value;
		ASSERT_TRUE(FJsonSerializer::DeserializeUtf8(Case.Text, Value));
		EXPECT_EQ(Value->GetType(), Case.Type);
		FString Written;
		ASSERT_TRUE(FJsonSerializer::SerializeValue(*Value, Written, EJsonPrintStyle::Condensed));
		EXPECT_EQ(Utf8Of(Written), Case.Condensed);
	}
}

TEST(FJsonSerializer, RefusesMalformedUtf8Bytes)
{
	const char* const Cases[] = {
		"{\"a\":\"\xff\"}",             // never valid in UTF-8
		"{\"a\":\"\xc0\xaf\"}",         // overlong '/'
		"{\"a\":\"\xed\xa0\x80\"}",     // encoded surrogate
		"{\"a\":\"\xe2\x82\"}",         // truncated sequence
		"{\"a\":\"\xf4\x90\x80\x80\"}", // above U+10FFFF
		"{\"a\":1}\xc3",                // stray byte after the root
	};
	for (const char* Text : Cases)
	{
		SCOPED_TRACE(Text);
		TSharedPtr<FJsonObject> Object;
		FJsonParseResult Result;
		EXPECT_FALSE(FJsonSerializer::DeserializeObjectUtf8(Text, Object, FJsonParseOptions(), &Result));
		// Bad bytes count as Syntax, even the encoded surrogate, whereas a lone surrogate unit in
		// UTF-16 text gives InvalidEncoding. Callers that tell the errors apart need to know which
		// input form they passed.
		EXPECT_EQ(Result.Error, EJsonParseError::Syntax);
		EXPECT_FALSE(Object.IsValid());
	}
	TSharedPtr<FJsonObject> Object;
	// The counterpart with well-formed bytes: a two-byte and a four-byte sequence. The four-byte
	// one becomes a surrogate pair, so the string holds three UTF-16 units.
	ASSERT_TRUE(FJsonSerializer::DeserializeObjectUtf8("{\"a\":\"\xc3\xb1\xf0\x9f\x98\x80\"}", Object));
	EXPECT_TRUE(Object->GetStringField(TEXT("a")) == FString(TEXT("ñ\U0001F600")));
}

TEST(FJsonSerializer, WriterFailuresLeaveNoPartialText)
{
	struct FFailCase
	{
		const char* Name;
		TSharedRef<FJsonObject> (*Build)();
		// Whether the condensed style can write what the pretty style refuses. Only the raw row
		// sets it: raw text is copied as it stands in the condensed form.
		bool bCondensedWrites;
	};
	const FFailCase Cases[] = {
		{"NoneValue",
			[]
			{
				TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
				// A default-constructed value is not a JSON null. MakeNull is written as null,
				// while this one makes the write fail in both styles.
				Object->SetField(TEXT("a"), MakeShared<FJsonValue>());
				return Object;
			},
			false},
		{"NullArrayItem",
			[]
			{
				TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
				// The null pointer comes after a valid item, so a writer working from left to
				// right already has text to take back when it fails.
				Object->SetArrayField(TEXT("a"), FJsonValueArray{FJsonValue::MakeNumber(1), TSharedPtr<FJsonValue>()});
				return Object;
			},
			false},
		{"RawValueInPretty",
			[]
			{
				TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
				Object->SetRawField(TEXT("a"), TEXT("[1,2]"));
				return Object;
			},
			true},
	};
	for (const FFailCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const TSharedRef<FJsonObject> Object = Case.Build();
		// The two calls treat a failure differently. Serialize owns the whole text and leaves it
		// empty, so "old" is gone too. AppendObject must cut back only what it added and leave the
		// caller's prefix as it was.
		FString Replaced = TEXT("old");
		EXPECT_FALSE(FJsonSerializer::Serialize(*Object, Replaced, EJsonPrintStyle::Pretty));
		EXPECT_TRUE(Replaced.IsEmpty());
		FString Appended = TEXT("{\"prefix\":");
		EXPECT_FALSE(FJsonSerializer::AppendObject(*Object, Appended, EJsonPrintStyle::Pretty));
		EXPECT_EQ(Utf8Of(Appended), "{\"prefix\":");
		FString Condensed;
		EXPECT_EQ(FJsonSerializer::Serialize(*Object, Condensed, EJsonPrintStyle::Condensed), Case.bCondensedWrites);
	}
}

TEST(FJsonSerializer, CondensedWriterSplicesRawTextAfterExistingText)
{
	FJsonObject Report;
	Report.SetNumberField(TEXT("schema"), 1);
	Report.SetStringField(TEXT("version"), TEXT("0.3.14"));
	Report.SetRawField(TEXT("loadout"), TEXT("[{\"slot\":0}]"));
	Report.SetRawField(TEXT("route"), TEXT("[]"));
	// Setting loadout a second time replaces its value but not its position, so it is still
	// written before route. Raw text goes in without quotes or escaping, so it has to be valid
	// JSON already.
	Report.SetRawField(TEXT("loadout"), TEXT("[{\"slot\":1}]"));

	FString Text = TEXT("prefix ");
	ASSERT_TRUE(FJsonSerializer::AppendObject(Report, Text, EJsonPrintStyle::Condensed));
	EXPECT_EQ(Utf8Of(Text), R"(prefix {"schema":1,"version":"0.3.14","loadout":[{"slot":1}],"route":[]})");
}

// The process locale must change neither the written nor the read numbers.
TEST(FJsonSerializer, NumbersIgnoreTheProcessLocale)
{
	const char* const Previous = std::setlocale(LC_NUMERIC, nullptr);
	// Copied because the string returned by setlocale may be overwritten by the next call to it.
	const std::string Saved = Previous != nullptr ? Previous : "C";
	if (std::setlocale(LC_NUMERIC, "es_ES.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
	{
		// A failed setlocale changes nothing, so leaving here needs no restore.
		GTEST_SKIP() << "no locale with a decimal comma is installed";
	}
	TSharedPtr<FJsonObject> Object;
	const bool bParsed =
		FJsonSerializer::DeserializeObject(TEXT("{\"a\":1.5,\"b\":-2.25e1,\"c\":1.1499999761581421}"), Object);
	FString Written;
	// The && keeps Object from being dereferenced when the parse failed.
	const bool bWritten = bParsed && FJsonSerializer::Serialize(*Object, Written, EJsonPrintStyle::Condensed);
	// Restored before the first ASSERT, since a failing ASSERT returns at once. A decimal comma
	// left in place would make snprintf print 1,5 and strtod stop at the point in later tests that
	// use them as references.
	std::setlocale(LC_NUMERIC, Saved.c_str());
	ASSERT_TRUE(bParsed);
	ASSERT_TRUE(bWritten);
	EXPECT_EQ(Object->GetNumberField(TEXT("a")), 1.5);
	EXPECT_EQ(Object->GetNumberField(TEXT("b")), -22.5);
	EXPECT_EQ(Object->GetNumberField(TEXT("c")), static_cast<double>(1.15f));
	EXPECT_EQ(Utf8Of(Written), R"({"a":1.5,"b":-22.5,"c":1.1499999761581421})");
}
} // namespace
