#pragma once

// FKVCommitEpoch: the text of "commit.epoch", the last committed critical epoch of a profile folder. One line
// without a line end, UTF-8 without byte-order mark: "KV1 <epoch> <crc>", the epoch in decimal and the string
// CRC-32 of that decimal text (every UTF-16 unit as a 32-bit little-endian value) in eight lower-case
// hexadecimal digits. Epoch 1 reads "KV1 1 69d340d8".

#include "Core/CoreTypes.h"
#include "Core/String.h"

enum class EKVEpochParse : uint8
{
	Valid,         // OutEpoch holds the committed epoch (0 or more)
	Damaged,       // not three tokens, a first token other than "KV1" (any case), or a checksum that does not match
	InvalidNumber, // the checksum matches but the epoch is negative, not a decimal number or beyond 64 bits
};

class FKVCommitEpoch
{
public:
	static constexpr const TCHAR* MagicToken = TEXT("KV1");
	static constexpr int32 MaxChecksumDigits = 8;

	// "KV1 <Epoch> <crc>" for Epoch 0 or more.
	static FString Format(int64 Epoch);

	// Reads the text of the file. Tokens are separated by blanks, tabs, CR and LF (empty pieces dropped). The
	// checksum token must be 1 to 8 hexadecimal digits (either case) with nothing else and equal the string
	// CRC-32 of the epoch token; the epoch token is an optional sign and decimal digits only, inside the signed
	// 64-bit range, and not negative. OutEpoch is set only for Valid.
	[[nodiscard]] static EKVEpochParse Parse(const FString& Text, int64& OutEpoch);
};
