/*
 * Checks that GUIDs are created distinct, print as fixed-width hexadecimal text, parse back from
 * that text, and compare by value. Parsing is strict: it takes 32 hexadecimal digits in either
 * case and leaves the output alone on refusal.
 */
#include "Core/Guid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
TEST(FGuid, NewGuidsAreValidAndDistinct)
{
	std::set<FGuid> Seen;
	for (int32 Index = 0; Index < 1000; ++Index)
	{
		const FGuid Guid = FGuid::NewGuid();
		ASSERT_TRUE(Guid.IsValid());
		// The set uses operator<, and insert reports false for a value already present, so a
		// repeat fails here.
		EXPECT_TRUE(Seen.insert(Guid).second);
	}
}

TEST(FGuid, TextIsThirtyTwoUpperCaseDigitsInWordOrder)
{
	const FGuid Guid(0x0123ABCDu, 0x00000001u, 0xFFFFFFFFu, 0x89ABCDEFu);
	EXPECT_EQ(Guid.ToString(), TEXT("0123ABCD00000001FFFFFFFF89ABCDEF"));
	EXPECT_EQ(FGuid().ToString(), TEXT("00000000000000000000000000000000"));
}

TEST(FGuid, ParsesItsTextBack)
{
	for (int32 Index = 0; Index < 100; ++Index)
	{
		const FGuid Original = FGuid::NewGuid();
		FGuid Parsed;
		ASSERT_TRUE(FGuid::Parse(Original.ToString(), Parsed));
		EXPECT_EQ(Parsed, Original);
	}

	FGuid Lower;
	ASSERT_TRUE(FGuid::Parse(TEXT("0123abcd00000001ffffffff89abcdef"), Lower));
	EXPECT_EQ(Lower, FGuid(0x0123ABCDu, 0x00000001u, 0xFFFFFFFFu, 0x89ABCDEFu));

	// Starts non-zero so that the check proves Parse wrote it. All zeros is well-formed text for
	// an invalid GUID, so parsing succeeds.
	FGuid Zero(1, 2, 3, 4);
	ASSERT_TRUE(FGuid::Parse(TEXT("00000000000000000000000000000000"), Zero));
	EXPECT_FALSE(Zero.IsValid());
}

struct FRefusedText
{
	const char* Name;
	const TCHAR* Text;
};

// The HexPrefix, NonHexLetter and blank rows are 32 characters long, so a length check alone would
// let them through.
const FRefusedText RefusedTexts[] = {
	{"Empty", TEXT("")},
	{"ThirtyOneDigits", TEXT("0123ABCD00000001FFFFFFFF89ABCDE")},
	{"ThirtyThreeDigits", TEXT("0123ABCD00000001FFFFFFFF89ABCDEF0")},
	{"Hyphenated", TEXT("0123ABCD-0000-0001-FFFF-FFFF89ABCDEF")},
	{"Braced", TEXT("{0123ABCD00000001FFFFFFFF89ABCDEF}")},
	{"NonHexLetter", TEXT("0123ABCG00000001FFFFFFFF89ABCDEF")},
	{"LeadingBlank", TEXT(" 123ABCD00000001FFFFFFFF89ABCDEF")},
	{"TrailingBlank", TEXT("0123ABCD00000001FFFFFFFF89ABCDE ")},
	{"HexPrefix", TEXT("0x23ABCD00000001FFFFFFFF89ABCDEF")},
	{"FullWidthDigit", TEXT("\uFF10123ABCD00000001FFFFFFFF89ABCDE")},
};

TEST(FGuid, RefusesOtherFormsAndLeavesTheOutputUntouched)
{
	const FGuid Untouched(0xA5A5A5A5u, 1, 2, 3);
	for (const FRefusedText& Case : RefusedTexts)
	{
		SCOPED_TRACE(Case.Name);
		FGuid Guid = Untouched;
		EXPECT_FALSE(FGuid::Parse(FString(Case.Text), Guid));
		EXPECT_EQ(Guid, Untouched);
	}
}

TEST(FGuid, OrdersAndHashesByValue)
{
	EXPECT_TRUE(FGuid(1, 0, 0, 0) < FGuid(1, 0, 0, 1));
	// The first word decides before later ones are looked at, however large those are.
	EXPECT_TRUE(FGuid(0, 0xFFFFFFFFu, 0, 0) < FGuid(1, 0, 0, 0));
	EXPECT_FALSE(FGuid(1, 2, 3, 4) < FGuid(1, 2, 3, 4));
	EXPECT_EQ(GetTypeHash(FGuid(1, 2, 3, 4)), GetTypeHash(FGuid(1, 2, 3, 4)));
	EXPECT_NE(GetTypeHash(FGuid(1, 2, 3, 4)), GetTypeHash(FGuid(4, 3, 2, 1)));

	FGuid Guid(1, 2, 3, 4);
	Guid.Invalidate();
	EXPECT_FALSE(Guid.IsValid());
	// One non-zero word is enough to be valid.
	EXPECT_TRUE(FGuid(0, 0, 0, 1).IsValid());
}
} // namespace
