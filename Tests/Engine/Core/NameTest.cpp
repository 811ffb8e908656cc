/*
 * Fixes the identity rules of FName: comparison ignores case, a numeric suffix is split from the
 * text, and empty text equals None.
 */
#include "Core/Name.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(FName, IsCaseInsensitiveAndKeepsTheFirstSpelling)
{
	const FName First(TEXT("KvFirstSpelling"));
	const FName Second(TEXT("KVFIRSTSPELLING"));
	EXPECT_EQ(First, Second);
	// The spelling seen first is the one printed, so this text must not be used in another case
	// earlier in the same process.
	EXPECT_EQ(Second.ToString(), FString(TEXT("KvFirstSpelling")));
	EXPECT_NE(FName(TEXT("Forward")), FName(TEXT("Right")));
}

TEST(FName, StoresNumberSuffixesAndPrintsThemBack)
{
	struct FCase
	{
		const char16_t* Text;
		const char16_t* Plain;
		int32 Number;
	};
	// Number holds the suffix plus one, leaving 0 for no suffix: Name_47 stores 48. A suffix stays
	// in the text when it has a leading zero (Part_07 could not be printed back from 7) or when
	// nothing precedes the underscore. Big_1234567890 also stays whole, although the number fits
	// int32.
	const FCase Cases[] = {
		{u"Name_47", u"Name", 48},
		{u"Part_0", u"Part", 1},
		{u"Part_07", u"Part_07", 0},
		{u"Maná_7", u"Maná", 8},
		{u"_5", u"_5", 0},
		{u"Trailing_", u"Trailing_", 0},
		{u"Big_1234567890", u"Big_1234567890", 0},
		{u"WireProbe_1026", u"WireProbe", 1027},
		{u"A_1_2", u"A_1", 3},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.Text).ToUtf8());
		const FName Name(Case.Text);
		EXPECT_EQ(Name.ToString().GetStdString(), std::u16string(Case.Text));
		EXPECT_EQ(Name.GetPlainNameString().GetStdString(), std::u16string(Case.Plain));
		EXPECT_EQ(Name.GetNumber(), Case.Number);
	}
	EXPECT_NE(FName(TEXT("Name_1")), FName(TEXT("Name_2")));
	// The two-argument form takes the stored number, so 48 here means the suffix _47.
	EXPECT_EQ(FName(FName(TEXT("Name")), 48), FName(TEXT("name_47")));
}

TEST(FName, EmptyAndNoneAreTheSameName)
{
	EXPECT_TRUE(FName().IsNone());
	EXPECT_TRUE(FName(TEXT("")).IsNone());
	EXPECT_TRUE(FName(TEXT("none")).IsNone());
	EXPECT_EQ(FName().ToString(), FString(TEXT("None")));
	EXPECT_EQ(NAME_None, FName(TEXT("None")));
}
} // namespace
