/*
 * Checks how FCommandLine joins program arguments into one line, quotes them so that FParse can
 * read them back, and replaces or restores that line. Building is a pure conversion, while
 * Initialize, Set and Reset change static state: Initialize records the original, Set swaps the
 * current line and Reset returns to the original. A revision lets callers notice such changes.
 */
#include "Core/CommandLine.h"

#include "Core/Parse.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct FBuildCase
{
	const char* Name;
	std::vector<const char*> Arguments; // argv[0] is the program
	const TCHAR* Expected;
};

// The program name is dropped. An argument with a blank gets quotes: around the value if an '='
// comes before the blank, otherwise around the whole argument. The first '=' is the one that
// splits, so -Title=a=b c becomes -Title="a=b c". Arguments already quoted stay as they are.
const FBuildCase BuildCases[] = {
	{"ProgramOnly", {"Korvanthel"}, TEXT("")},
	{"Switches", {"Korvanthel", "-KRVLAutoTest", "-QAProfile"}, TEXT("-KRVLAutoTest -QAProfile")},
	{"ValueWithBlank", {"Korvanthel", "-KRVLSaveRoot=/tmp/my saves", "-X"}, TEXT("-KRVLSaveRoot=\"/tmp/my saves\" -X")},
	{"ValueWithEqualsAndBlank", {"Korvanthel", "-Title=a=b c"}, TEXT("-Title=\"a=b c\"")},
	{"PlainWithBlank", {"Korvanthel", "two words"}, TEXT("\"two words\"")},
	{"BlankBeforeEquals", {"Korvanthel", "a b=c"}, TEXT("\"a b=c\"")},
	{"AlreadyQuoted", {"Korvanthel", "-A=\"x y\""}, TEXT("-A=\"x y\"")},
	{"Utf8", {"Korvanthel", "-KRVLSaveRoot=/tmp/Caída"}, TEXT("-KRVLSaveRoot=/tmp/Caída")},
};

TEST(FCommandLine, BuildsOneLineFromTheArguments)
{
	for (const FBuildCase& Case : BuildCases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(FCommandLine::BuildFromArgV(static_cast<int32>(Case.Arguments.size()), Case.Arguments.data()),
			Case.Expected);
	}
	// A null array gives an empty line whatever the count says.
	EXPECT_EQ(FCommandLine::BuildFromArgV(3, nullptr), TEXT(""));
}

TEST(FCommandLine, QuotedValueReadsBackWhole)
{
	const char* Arguments[] = {"Korvanthel", "-KRVLSaveRoot=/tmp/my saves", "-KRVLAutoTest"};
	const FString Line = FCommandLine::BuildFromArgV(3, Arguments);
	FString Root;
	// The quotes added while building keep the blank inside the value; without them it would end
	// at "/tmp/my".
	ASSERT_TRUE(FParse::Value(*Line, TEXT("KRVLSaveRoot="), Root));
	EXPECT_EQ(Root, TEXT("/tmp/my saves"));
	EXPECT_TRUE(FParse::Param(*Line, TEXT("KRVLAutoTest")));
}

TEST(FCommandLine, SetReplacesAndResetRestoresTheOriginal)
{
	const char* Arguments[] = {"Korvanthel", "-Offscreen"};
	FCommandLine::Initialize(2, Arguments);
	EXPECT_EQ(FString(FCommandLine::Get()), TEXT("-Offscreen"));
	FCommandLine::Set(TEXT("-KRVLAutoTest -KRVLSaveRoot=/tmp/x"));
	EXPECT_EQ(FString(FCommandLine::Get()), TEXT("-KRVLAutoTest -KRVLSaveRoot=/tmp/x"));
	EXPECT_EQ(FString(FCommandLine::GetOriginal()), TEXT("-Offscreen"));
	FCommandLine::Reset();
	EXPECT_EQ(FString(FCommandLine::Get()), TEXT("-Offscreen"));
	// Leaves the shared line empty for whichever test runs next.
	FCommandLine::Initialize(0, nullptr);
	EXPECT_EQ(FString(FCommandLine::Get()), TEXT(""));
}

// Whoever parsed the line once sees every replacement, even one that puts the same text back.
TEST(FCommandLine, EveryReplacementMovesTheRevision)
{
	// Revisions are only compared with each other, so earlier tests may have moved the starting
	// value.
	const uint32 Start = FCommandLine::GetRevision();
	FCommandLine::Set(TEXT("-A"));
	const uint32 AfterSet = FCommandLine::GetRevision();
	FCommandLine::Set(TEXT("-A"));
	const uint32 AfterSameSet = FCommandLine::GetRevision();
	FCommandLine::Reset();
	const uint32 AfterReset = FCommandLine::GetRevision();
	// Reading must not count as a replacement.
	static_cast<void>(FCommandLine::Get());
	EXPECT_NE(AfterSet, Start);
	EXPECT_NE(AfterSameSet, AfterSet);
	EXPECT_NE(AfterReset, AfterSameSet);
	EXPECT_EQ(FCommandLine::GetRevision(), AfterReset);
}
} // namespace
