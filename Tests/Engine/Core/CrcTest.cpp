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

// The CRC one bit at a time, straight from the definition: the model the fast paths are held to.
uint32 BitwiseCrc32(const uint8* Bytes, int64 Length, uint32 Crc)
{
	uint32 Running = ~Crc;
	for (int64 Index = 0; Index < Length; ++Index)
	{
		Running ^= Bytes[Index];
		for (int32 Bit = 0; Bit < 8; ++Bit)
		{
			Running = (Running >> 1) ^ ((Running & 1u) != 0 ? 0xEDB88320u : 0u);
		}
	}
	return ~Running;
}

// Lengths on both sides of the block sizes of the folding paths (16 and 64 bytes; 256 bytes from 512 on, where
// the processor has 512-bit carry-less multiplication, with every kind of remainder after the last 256), at
// unaligned starts and with a seed, as the snapshot files (tens to hundreds of kilobytes) and their pieces reach
// it.
TEST(FCrc, MemCrc32AgreesWithTheBitwiseDefinitionAtEveryBlockBoundary)
{
	std::vector<uint8> Bytes(70000 + 8);
	uint32 State = 0x9E3779B9u;
	for (uint8& Byte : Bytes)
	{
		State = State * 1664525u + 1013904223u;
		Byte = static_cast<uint8>(State >> 24);
	}
	for (const int64 Length :
		{63, 64, 65, 79, 80, 127, 128, 129, 143, 511, 512, 513, 527, 575, 767, 768, 1000, 4097, 70000})
	{
		for (const int64 Offset : {0, 1, 7})
		{
			for (const uint32 Seed : {0u, 0xCBF43926u})
			{
				SCOPED_TRACE(testing::Message() << Length << " bytes at " << Offset << " from " << Seed);
				EXPECT_EQ(FCrc::MemCrc32(Bytes.data() + Offset, Length, Seed),
					BitwiseCrc32(Bytes.data() + Offset, Length, Seed));
			}
		}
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
