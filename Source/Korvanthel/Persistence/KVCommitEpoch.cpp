/*
 * Turns a commit epoch into one checksummed line of text and back. Parse settles the token count,
 * the first token and the checksum before it looks at the number, so a damaged text and an intact
 * one with an unusable number give different results. The checksum covers the epoch's exact
 * characters, not its value: "01" and "1" need different checksums.
 */
#include "Korvanthel/Persistence/KVCommitEpoch.h"

#include "Core/Array.h"
#include "Core/Crc.h"

#include <limits>

namespace
{
constexpr int32 TokenCount = 3;

bool ReadHexDigit(TCHAR Unit, uint32& OutDigit)
{
	if (Unit >= u'0' && Unit <= u'9')
	{
		OutDigit = static_cast<uint32>(Unit - u'0');
		return true;
	}
	if (Unit >= u'a' && Unit <= u'f')
	{
		OutDigit = static_cast<uint32>(Unit - u'a' + 10);
		return true;
	}
	if (Unit >= u'A' && Unit <= u'F')
	{
		OutDigit = static_cast<uint32>(Unit - u'A' + 10);
		return true;
	}
	return false;
}

// 1 to 8 hexadecimal digits and nothing else.
bool ParseChecksum(const FString& Token, uint32& OutValue)
{
	// The length cap also keeps the shifts below from pushing a digit out of the 32 bits.
	if (Token.IsEmpty() || Token.Len() > FKVCommitEpoch::MaxChecksumDigits)
	{
		return false;
	}
	uint32 Value = 0;
	for (int32 Index = 0; Index < Token.Len(); ++Index)
	{
		uint32 Digit = 0;
		if (!ReadHexDigit(Token[Index], Digit))
		{
			return false;
		}
		Value = (Value << 4) | Digit;
	}
	OutValue = Value;
	return true;
}

// An optional sign, then decimal digits only; the magnitude must fit a signed 64-bit value.
bool ParseDecimal(const FString& Token, bool& bOutNegative, uint64& OutMagnitude)
{
	int32 Index = 0;
	bool bNegative = false;
	if (Index < Token.Len() && (Token[Index] == u'+' || Token[Index] == u'-'))
	{
		bNegative = Token[Index] == u'-';
		++Index;
	}
	if (Index >= Token.Len())
	{
		return false;
	}
	constexpr uint64 Limit = static_cast<uint64>(std::numeric_limits<int64>::max());
	uint64 Magnitude = 0;
	for (; Index < Token.Len(); ++Index)
	{
		if (!FChar::IsDigit(Token[Index]))
		{
			return false;
		}
		const uint64 Digit = static_cast<uint64>(Token[Index] - u'0');
		// Tested before multiplying so that nothing wraps. With Magnitude at 922337203685477580, a
		// digit 7 has that same bound and passes, giving the largest int64; a digit 8 lowers the
		// bound to 922337203685477579 and is refused.
		if (Magnitude > (Limit - Digit) / 10)
		{
			return false;
		}
		Magnitude = Magnitude * 10 + Digit;
	}
	bOutNegative = bNegative;
	OutMagnitude = Magnitude;
	return true;
}
} // namespace

FString FKVCommitEpoch::Format(int64 Epoch)
{
	const FString Decimal = FString::FromInt(Epoch);
	return FString::Printf(TEXT("%s %s %08x"), MagicToken, *Decimal, FCrc::StrCrc32(*Decimal));
}

EKVEpochParse FKVCommitEpoch::Parse(const FString& Text, int64& OutEpoch)
{
	TArray<FString> Tokens;
	Text.ParseIntoArrayWS(Tokens);
	uint32 Checksum = 0;
	// The count comes first because the later conditions index Tokens.
	if (Tokens.Num() != TokenCount || !Tokens[0].Equals(MagicToken, ESearchCase::IgnoreCase)
		|| !ParseChecksum(Tokens[2], Checksum) || Checksum != FCrc::StrCrc32(*Tokens[1]))
	{
		return EKVEpochParse::Damaged;
	}
	bool bNegative = false;
	uint64 Magnitude = 0;
	// A minus sign is refused only with a nonzero magnitude: "-0" reads as epoch 0, "-5" is
	// InvalidNumber.
	if (!ParseDecimal(Tokens[1], bNegative, Magnitude) || (bNegative && Magnitude != 0))
	{
		return EKVEpochParse::InvalidNumber;
	}
	OutEpoch = static_cast<int64>(Magnitude);
	return EKVEpochParse::Valid;
}
