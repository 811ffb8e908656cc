/*
 * Pins how switches and key=value pairs are read from a command line. Param looks for a bare
 * switch, while Value finds a key and copies the text after it, or converts that text to a 32-bit
 * or 64-bit integer. Tables hold the lines, and sentinel values placed in the outputs beforehand
 * show whether a failed lookup left them alone. Both functions skip text inside quotes when they
 * search.
 */
#include "Core/Parse.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct FParamCase
{
	const char* Name;
	const TCHAR* Line;
	const TCHAR* Switch;
	bool bExpected;
};

// A switch needs one - or / before it and must end at a blank, tab, line end or the end of the
// text; an equals sign or a comma after it makes it a different word. The name may be given with
// its own dash. An empty name never matches, not even a lone dash.
const FParamCase ParamCases[] = {
	{"Exact", TEXT("-KRVLAutoTest"), TEXT("KRVLAutoTest"), true},
	{"OtherCase", TEXT("-krvlautotest"), TEXT("KRVLAutoTest"), true},
	{"SlashPrefix", TEXT("/KRVLAutoTest"), TEXT("KRVLAutoTest"), true},
	{"AmongOthers", TEXT("-QAProfile  -KRVLAutoTest -KRVLPlayerFixture"), TEXT("KRVLAutoTest"), true},
	{"TabsAndLineEnds", TEXT("-A\t-KRVLAutoTest\r\n"), TEXT("KRVLAutoTest"), true},
	{"NameGivenWithDash", TEXT("-QAProfile"), TEXT("-QAProfile"), true},
	{"LongerWord", TEXT("-KRVLAutoTestX"), TEXT("KRVLAutoTest"), false},
	{"WithValue", TEXT("-KRVLAutoTest=1"), TEXT("KRVLAutoTest"), false},
	{"TrailingComma", TEXT("-KRVLAutoTest,"), TEXT("KRVLAutoTest"), false},
	{"InsideAnotherWord", TEXT("-XKRVLAutoTest"), TEXT("KRVLAutoTest"), false},
	{"NoPrefix", TEXT("KRVLAutoTest"), TEXT("KRVLAutoTest"), false},
	{"DoubleDash", TEXT("--KRVLAutoTest"), TEXT("KRVLAutoTest"), false},
	{"InsideQuotedValue", TEXT("-KRVLSaveRoot=\"/tmp/a -KRVLAutoTest\""), TEXT("KRVLAutoTest"), false},
	{"AfterQuotedValue", TEXT("-KRVLSaveRoot=\"/tmp/a b\" -KRVLAutoTest"), TEXT("KRVLAutoTest"), true},
	{"EmptyLine", TEXT(""), TEXT("KRVLAutoTest"), false},
	{"EmptyName", TEXT("- -X"), TEXT(""), false},
};

using FParseParam = testing::TestWithParam<FParamCase>;

TEST_P(FParseParam, MatchesWholeWordSwitchesIgnoringCase)
{
	const FParamCase& Case = GetParam();
	EXPECT_EQ(FParse::Param(Case.Line, Case.Switch), Case.bExpected);
}

// The row name becomes part of the test name, so GoogleTest needs it to be unique within the table
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FParseParam, testing::ValuesIn(ParamCases),
	[](const testing::TestParamInfo<FParamCase>& Info) { return std::string(Info.param.Name); });

struct FValueCase
{
	const char* Name;
	const TCHAR* Line;
	const TCHAR* Match;
	bool bPresent;
	const TCHAR* Expected; // the value when present
};

// The match text includes the equals sign, so a bare switch of the same name does not count.
// Unlike a switch, a key may stand without a dash, but it must still begin a word. Unquoted values
// end at a blank, tab or comma; quoted ones run to the closing quote, or to the end of the line if
// there is none.
const FValueCase ValueCases[] = {
	{"Plain", TEXT("-KRVLSaveRoot=/tmp/saves -QAProfile"), TEXT("KRVLSaveRoot="), true, TEXT("/tmp/saves")},
	{"StopsAtBlank", TEXT("-KRVLSaveRoot=/tmp/a b"), TEXT("KRVLSaveRoot="), true, TEXT("/tmp/a")},
	{"StopsAtTab", TEXT("-KRVLSaveRoot=a\tb"), TEXT("KRVLSaveRoot="), true, TEXT("a")},
	{"StopsAtComma", TEXT("-KRVLSaveRoot=a,b"), TEXT("KRVLSaveRoot="), true, TEXT("a")},
	{"QuotedKeepsBlanks", TEXT("-KRVLSaveRoot=\"/tmp/a b,c\" -X"), TEXT("KRVLSaveRoot="), true, TEXT("/tmp/a b,c")},
	{"QuotedUnterminated", TEXT("-KRVLSaveRoot=\"/tmp/a b"), TEXT("KRVLSaveRoot="), true, TEXT("/tmp/a b")},
	{"PresentButEmpty", TEXT("-KRVLSaveRoot= -QAProfile"), TEXT("KRVLSaveRoot="), true, TEXT("")},
	{"EmptyAtEnd", TEXT("-QAProfile -KRVLSaveRoot="), TEXT("KRVLSaveRoot="), true, TEXT("")},
	{"EmptyQuoted", TEXT("-KRVLSaveRoot=\"\""), TEXT("KRVLSaveRoot="), true, TEXT("")},
	{"OtherCase", TEXT("-krvlsaveroot=X"), TEXT("KRVLSaveRoot="), true, TEXT("X")},
	{"MatchGivenWithDash", TEXT("-KRVLProbe=Blocked"), TEXT("-KRVLProbe="), true, TEXT("Blocked")},
	{"WithoutPrefix", TEXT("KRVLProbe=Bare"), TEXT("KRVLProbe="), true, TEXT("Bare")},
	{"FirstWins", TEXT("-KRVLLivePhase=one -KRVLLivePhase=two"), TEXT("KRVLLivePhase="), true, TEXT("one")},
	{"KeepsAccents", TEXT("-KRVLSaveRoot=/tmp/Caída"), TEXT("KRVLSaveRoot="), true, TEXT("/tmp/Caída")},
	{"Absent", TEXT("-QAProfile"), TEXT("KRVLSaveRoot="), false, nullptr},
	{"SwitchWithoutEquals", TEXT("-KRVLSaveRoot"), TEXT("KRVLSaveRoot="), false, nullptr},
	{"InsideAnotherWord", TEXT("-XKRVLSaveRoot=x"), TEXT("KRVLSaveRoot="), false, nullptr},
	{"InsideQuotedValue", TEXT("-Other=\"-KRVLSaveRoot=inner\""), TEXT("KRVLSaveRoot="), false, nullptr},
	{"EmptyLine", TEXT(""), TEXT("KRVLSaveRoot="), false, nullptr},
};

using FParseValue = testing::TestWithParam<FValueCase>;

TEST_P(FParseValue, ReadsTextToTheNextSeparatorOrClosingQuote)
{
	const FValueCase& Case = GetParam();
	// The sentinel separates two results that would look alike: an absent key leaves the output
	// untouched, while a key with nothing after it returns true and sets the output to empty.
	FString Value = TEXT("untouched");
	EXPECT_EQ(FParse::Value(Case.Line, Case.Match, Value), Case.bPresent);
	// Absent rows carry a null Expected, so it may be turned into a string only when the key is
	// present.
	EXPECT_EQ(Value, Case.bPresent ? FString(Case.Expected) : FString(TEXT("untouched")));
}

INSTANTIATE_TEST_SUITE_P(Table, FParseValue, testing::ValuesIn(ValueCases),
	[](const testing::TestParamInfo<FValueCase>& Info) { return std::string(Info.param.Name); });

TEST(FParse, ValueCanRunPastCommas)
{
	FString Value;
	// The last argument turns off the stop at commas, but a blank still ends the value: a,b c
	// gives a,b.
	ASSERT_TRUE(FParse::Value(TEXT("-KRVLDurableScenario=a,b c"), TEXT("KRVLDurableScenario="), Value, false));
	EXPECT_EQ(Value, TEXT("a,b"));
	// A null line or a null match counts as not found.
	EXPECT_FALSE(FParse::Value(nullptr, TEXT("A="), Value));
	EXPECT_FALSE(FParse::Value(TEXT("-A=1"), nullptr, Value));
}

// Success is recorded separately for each width because a number can fit int64 and not int32, as
// 99999999999 does.
struct FIntCase
{
	const char* Name;
	const TCHAR* Line;
	bool bInt32;
	int32 Int32Value;
	bool bInt64;
	int64 Int64Value;
};

// No row has these numbers as a parsed result, so finding them afterwards proves that a failed
// parse wrote nothing.
constexpr int32 Untouched32 = -777;
constexpr int64 Untouched64 = -888;

// The whole value must be a decimal integer: 12abc, 0x10 and 1.5 are refused, not cut short. A bad
// first occurrence ends the search even if a good one follows. The lowest int32 is written as
// -2147483647 - 1 because 2147483648 on its own does not fit an int.
const FIntCase IntCases[] = {
	{"Positive", TEXT("-KRVLNavigationSeed=73129"), true, 73129, true, 73129},
	{"Negative", TEXT("-KRVLNavigationSeed=-5 -X"), true, -5, true, -5},
	{"Quoted", TEXT("-KRVLNavigationSeed=\"42\""), true, 42, true, 42},
	{"BeforeComma", TEXT("-KRVLNavigationSeed=5,6"), true, 5, true, 5},
	{"Int32Limit", TEXT("-KRVLNavigationSeed=-2147483648"), true, -2147483647 - 1, true, -2147483648LL},
	{"BeyondInt32", TEXT("-KRVLNavigationSeed=99999999999"), false, Untouched32, true, 99999999999LL},
	{"BeyondInt64", TEXT("-KRVLNavigationSeed=99999999999999999999"), false, Untouched32, false, Untouched64},
	{"TrailingLetters", TEXT("-KRVLNavigationSeed=12abc"), false, Untouched32, false, Untouched64},
	{"Hex", TEXT("-KRVLNavigationSeed=0x10"), false, Untouched32, false, Untouched64},
	{"Decimal", TEXT("-KRVLNavigationSeed=1.5"), false, Untouched32, false, Untouched64},
	{"Empty", TEXT("-KRVLNavigationSeed="), false, Untouched32, false, Untouched64},
	{"SignOnly", TEXT("-KRVLNavigationSeed=-"), false, Untouched32, false, Untouched64},
	{"Absent", TEXT("-KRVLAutoTest"), false, Untouched32, false, Untouched64},
	{"BadFirstNotSkipped", TEXT("-KRVLNavigationSeed=x -KRVLNavigationSeed=3"), false, Untouched32, false, Untouched64},
};

TEST(FParse, IntegerValuesAreWholeNumbersInRange)
{
	for (const FIntCase& Case : IntCases)
	{
		SCOPED_TRACE(Case.Name);
		// Both outputs start afresh for each row; otherwise a number from an earlier row could
		// hide a wrong write.
		int32 Value32 = Untouched32;
		int64 Value64 = Untouched64;
		// The type of the output argument selects the overload, so the same line is read once per
		// width.
		EXPECT_EQ(FParse::Value(Case.Line, TEXT("KRVLNavigationSeed="), Value32), Case.bInt32);
		EXPECT_EQ(Value32, Case.Int32Value);
		EXPECT_EQ(FParse::Value(Case.Line, TEXT("KRVLNavigationSeed="), Value64), Case.bInt64);
		EXPECT_EQ(Value64, Case.Int64Value);
	}
}
} // namespace
