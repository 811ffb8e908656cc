#include "Core/Crc.h"

#include "Core/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
struct FMemCrcCase
{
	const char* Name;
	const char* Bytes;
	uint32 Expected;
};

// Published check values of the standard CRC-32.
const FMemCrcCase MemCrcCases[] = {
	{"Empty", "", 0x00000000u},
	{"SingleA", "a", 0xE8B7BE43u},
	{"CheckString", "123456789", 0xCBF43926u},
	{"QuickBrownFox", "The quick brown fox jumps over the lazy dog", 0x414FA339u},
};

TEST(FCrc, MemCrc32MatchesStandardCheckValues)
{
	for (const FMemCrcCase& Case : MemCrcCases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(FCrc::MemCrc32(Case.Bytes, static_cast<int64>(std::strlen(Case.Bytes))), Case.Expected);
	}
}

TEST(FCrc, MemCrc32ContinuesAPreviousResult)
{
	const char* Text = "123456789";
	for (int64 Split = 0; Split <= 9; ++Split)
	{
		SCOPED_TRACE(Split);
		const uint32 Head = FCrc::MemCrc32(Text, Split);
		EXPECT_EQ(FCrc::MemCrc32(Text + Split, 9 - Split, Head), 0xCBF43926u);
	}
}

TEST(FCrc, MemCrc32ReturnsTheSeedForNoBytes)
{
	const char Byte = 'x';
	EXPECT_EQ(FCrc::MemCrc32(nullptr, 10, 0x1234u), 0x1234u);
	EXPECT_EQ(FCrc::MemCrc32(&Byte, 0, 0x1234u), 0x1234u);
	EXPECT_EQ(FCrc::MemCrc32(&Byte, -5, 0x1234u), 0x1234u);
}

// Each unit as four little-endian bytes: low, high, 0, 0.
std::vector<uint8> WidenUnits(const std::u16string& Units)
{
	std::vector<uint8> Bytes;
	for (const char16_t Unit : Units)
	{
		Bytes.push_back(static_cast<uint8>(Unit & 0xFF));
		Bytes.push_back(static_cast<uint8>(Unit >> 8));
		Bytes.push_back(0);
		Bytes.push_back(0);
	}
	return Bytes;
}

TEST(FCrc, StrCrc32TakesEachUnitAsALittleEndianWord)
{
	// The commit-epoch record of epoch 1 carries the string CRC of "1".
	EXPECT_EQ(FCrc::StrCrc32(TEXT("1")), 0x69D340D8u);
	EXPECT_EQ(FString::Printf(TEXT("KV1 %s %08x"), TEXT("1"), FCrc::StrCrc32(TEXT("1"))), TEXT("KV1 1 69d340d8"));
	EXPECT_EQ(FCrc::StrCrc32(TEXT("")), 0u);
	EXPECT_EQ(FCrc::StrCrc32(nullptr, 7u), 7u);

	const std::u16string Cases[] = {
		u"123456789",
		u"\u00e9\u20ac\uffff", // units above 0xFF keep their high byte
		u"0.0,0.0,0.0:0.0:0.00:1:0;",
	};
	for (const std::u16string& Text : Cases)
	{
		const std::vector<uint8> Bytes = WidenUnits(Text);
		EXPECT_EQ(FCrc::StrCrc32(Text.c_str()), FCrc::MemCrc32(Bytes.data(), static_cast<int64>(Bytes.size())));
	}
}

TEST(FCrc, StrCrc32HandlesLongTextAndEmbeddedZeros)
{
	// Longer than one internal batch, with a length that is not a multiple of it.
	std::u16string Long;
	for (int32 Index = 0; Index < 1000; ++Index)
	{
		Long.push_back(static_cast<char16_t>(u'A' + Index % 26 + (Index % 7 == 0 ? 0x100 : 0)));
	}
	const std::vector<uint8> LongBytes = WidenUnits(Long);
	EXPECT_EQ(FCrc::StrCrc32(Long.c_str()), FCrc::MemCrc32(LongBytes.data(), static_cast<int64>(LongBytes.size())));

	const std::u16string WithZero(u"ab\0cd", 5);
	const std::vector<uint8> ZeroBytes = WidenUnits(WithZero);
	EXPECT_EQ(FCrc::StrCrc32Units(WithZero.data(), 5), FCrc::MemCrc32(ZeroBytes.data(), 20));
	EXPECT_EQ(FCrc::StrCrc32(WithZero.data()), FCrc::StrCrc32(TEXT("ab")));
}
} // namespace
