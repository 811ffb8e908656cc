/*
 * Fixes the text form of a commit epoch: a KV1 mark, the epoch in decimal and a CRC of the epoch's
 * own characters, parted by blanks. A table feeds good and bad texts to Parse and checks both the
 * verdict and the output value. A second test goes the other way: it formats epochs, compares them
 * with text built here from the CRC function, and parses them back.
 */
#include "Korvanthel/Persistence/KVCommitEpoch.h"

#include "Core/Crc.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Parse rejects negative epochs, so no accepted text can yield this value. Finding it after a
// failed call shows that the output was left alone.
constexpr int64 Untouched = -77;

// The checksum token of an epoch token, in eight lower-case digits.
std::string CrcOf(const char* EpochToken)
{
	return FString::Printf(TEXT("%08x"), FCrc::StrCrc32(*FString::FromUtf8(EpochToken))).ToUtf8();
}

std::string Marker(const char* Prefix, const char* EpochToken, const char* Suffix = "")
{
	return std::string(Prefix) + EpochToken + " " + CrcOf(EpochToken) + Suffix;
}

struct FParseCase
{
	const char* Name;
	std::string Text;
	EKVEpochParse Expected;
	int64 ExpectedEpoch;
};

// The InvalidNumber rows carry a matching checksum, so only the number is wrong with them. A word
// whose checksum does not match, as in WordForTheEpoch, is Damaged instead: the checksum is judged
// before the number. The largest int64 is valid, and one more is InvalidNumber rather than a
// wrapped value.
const FParseCase ParseCases[] = {
	{"EpochOne", "KV1 1 69d340d8", EKVEpochParse::Valid, 1},
	{"EpochZero", Marker("KV1 ", "0"), EKVEpochParse::Valid, 0},
	{"LowerCaseMagic", "kv1 1 69d340d8", EKVEpochParse::Valid, 1},
	{"UpperCaseChecksum", "KV1 1 69D340D8", EKVEpochParse::Valid, 1},
	{"BlanksTabsAndLineEndsAround", "\t KV1\r\n1  69d340d8\n", EKVEpochParse::Valid, 1},
	{"LargestEpoch", Marker("KV1 ", "9223372036854775807"), EKVEpochParse::Valid, 9223372036854775807ll},
	{"PlusSign", Marker("KV1 ", "+12"), EKVEpochParse::Valid, 12},
	{"ShortChecksumToken", "KV1 7 " + FString::Printf(TEXT("%x"), FCrc::StrCrc32(TEXT("7"))).ToUtf8(),
		EKVEpochParse::Valid, 7},
	{"Empty", "", EKVEpochParse::Damaged, Untouched},
	{"TwoTokens", "KV1 1", EKVEpochParse::Damaged, Untouched},
	{"FourTokens", "KV1 1 69d340d8 x", EKVEpochParse::Damaged, Untouched},
	{"OtherMagic", "KV2 1 69d340d8", EKVEpochParse::Damaged, Untouched},
	{"ChecksumMismatch", "KV1 2 69d340d8", EKVEpochParse::Damaged, Untouched},
	{"ChecksumWithNineDigits", "KV1 1 069d340d8", EKVEpochParse::Damaged, Untouched},
	{"ChecksumWithTrailingText", "KV1 1 69d340d8z", EKVEpochParse::Damaged, Untouched},
	{"ChecksumWithPrefix", "KV1 1 0x69d340d8", EKVEpochParse::Damaged, Untouched},
	{"WordForTheEpoch", "KV1 damaged 00000000", EKVEpochParse::Damaged, Untouched},
	{"NegativeEpoch", Marker("KV1 ", "-1"), EKVEpochParse::InvalidNumber, Untouched},
	{"EpochBeyond64Bits", Marker("KV1 ", "9223372036854775808"), EKVEpochParse::InvalidNumber, Untouched},
	{"EpochWithTrailingLetters", Marker("KV1 ", "12abc"), EKVEpochParse::InvalidNumber, Untouched},
	{"EpochWithoutDigits", Marker("KV1 ", "abc"), EKVEpochParse::InvalidNumber, Untouched},
	{"LoneSign", Marker("KV1 ", "-"), EKVEpochParse::InvalidNumber, Untouched},
	{"TwoSigns", Marker("KV1 ", "+-3"), EKVEpochParse::InvalidNumber, Untouched},
};

using FKVCommitEpochParse = testing::TestWithParam<FParseCase>;

TEST_P(FKVCommitEpochParse, ReadsTheEpochOrNamesWhatIsWrong)
{
	const FParseCase& Case = GetParam();
	int64 Epoch = Untouched;
	EXPECT_EQ(FKVCommitEpoch::Parse(FString::FromUtf8(Case.Text), Epoch), Case.Expected);
	EXPECT_EQ(Epoch, Case.ExpectedEpoch);
}

INSTANTIATE_TEST_SUITE_P(Table, FKVCommitEpochParse, testing::ValuesIn(ParseCases),
	[](const testing::TestParamInfo<FParseCase>& Info) { return std::string(Info.param.Name); });

TEST(FKVCommitEpoch, FormatsTheLineThatParsesBack)
{
	// A literal line, so that Format is also held to a checksum that this test did not compute.
	EXPECT_EQ(FKVCommitEpoch::Format(1).ToUtf8(), "KV1 1 69d340d8");
	for (const int64 Epoch : {0ll, 2ll, 4096ll, 9223372036854775807ll})
	{
		SCOPED_TRACE(Epoch);
		const FString Text = FKVCommitEpoch::Format(Epoch);
		EXPECT_EQ(Text.ToUtf8(), Marker("KV1 ", std::to_string(Epoch).c_str()));
		int64 Parsed = Untouched;
		EXPECT_EQ(FKVCommitEpoch::Parse(Text, Parsed), EKVEpochParse::Valid);
		EXPECT_EQ(Parsed, Epoch);
	}
}
} // namespace
