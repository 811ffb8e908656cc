/*
 * Makes 128-bit ids and converts them to and from 32 hex digits. NewGuid draws 16 bytes from
 * getrandom, falls back to /dev/urandom and then to a clock mix, and copies them into the words A
 * to D, drawing again while the result is invalid. ToString writes upper case; Parse reads either
 * case back into the same words.
 */
#include "Core/Guid.h"

#include "Core/Logging.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string_view>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace
{
constexpr int32 GuidBytes = 16;
constexpr int32 GuidHexDigits = 32;
constexpr int32 WordHexDigits = 8;
// A fresh draw that comes back all zero (one chance in 2^128, or a broken source) is retried this many times.
constexpr int32 MaxDrawAttempts = 4;

// Fills Bytes completely from getrandom(); false when the call is unavailable or fails.
bool FillFromGetRandom(uint8* Bytes, int32 Count)
{
	int32 Filled = 0;
	while (Filled < Count)
	{
		// May deliver fewer bytes than asked or be interrupted by a signal, so the loop resumes at
		// Bytes + Filled.
		const ssize_t Read = getrandom(Bytes + Filled, static_cast<size_t>(Count - Filled), 0);
		if (Read < 0)
		{
			if (errno == EINTR)
			{
				continue;
			}
			return false;
		}
		Filled += static_cast<int32>(Read);
	}
	return true;
}

bool FillFromDevURandom(uint8* Bytes, int32 Count)
{
	const int Descriptor = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
	if (Descriptor < 0)
	{
		return false;
	}
	int32 Filled = 0;
	bool bOk = true;
	while (Filled < Count)
	{
		const ssize_t Read = read(Descriptor, Bytes + Filled, static_cast<size_t>(Count - Filled));
		if (Read < 0 && errno == EINTR)
		{
			continue;
		}
		// Zero means end of file; without counting it as failure the loop would never end.
		// Breaking instead of returning lets close() run.
		if (Read <= 0)
		{
			bOk = false;
			break;
		}
		Filled += static_cast<int32>(Read);
	}
	close(Descriptor);
	return bOk;
}

// One SplitMix64 step. It is a bijection, so different inputs always give different outputs.
uint64 MixSplit64(uint64 Value)
{
	Value += 0x9E3779B97F4A7C15ull;
	Value = (Value ^ (Value >> 30)) * 0xBF58476D1CE4E5B9ull;
	Value = (Value ^ (Value >> 27)) * 0x94D049BB133111EBull;
	return Value ^ (Value >> 31);
}

// Last resort when the system offers no random source: unique enough within and across processes, not random.
void FillFromClock(uint8* Bytes, int32 Count, int32 Attempt)
{
	timespec Real{};
	timespec Mono{};
	clock_gettime(CLOCK_REALTIME, &Real);
	clock_gettime(CLOCK_MONOTONIC, &Mono);
	const uint64 Stack = reinterpret_cast<uintptr_t>(&Real);
	uint64 Seed = static_cast<uint64>(Real.tv_sec) * 1000000000ull + static_cast<uint64>(Real.tv_nsec);
	// The process id sits in the upper 32 bits, clear of the nanoseconds, which stay below 2^30.
	Seed ^= MixSplit64(static_cast<uint64>(Mono.tv_nsec) ^ (static_cast<uint64>(getpid()) << 32) ^ Stack);
	// Makes a redraw differ even if the clocks have not advanced.
	Seed += static_cast<uint64>(Attempt);
	for (int32 Index = 0; Index < Count; Index += 8)
	{
		Seed = MixSplit64(Seed);
		const int32 Chunk = Count - Index < 8 ? Count - Index : 8;
		std::memcpy(Bytes + Index, &Seed, static_cast<size_t>(Chunk));
	}
}

int32 HexDigitValue(TCHAR Unit)
{
	if (Unit >= u'0' && Unit <= u'9')
	{
		return Unit - u'0';
	}
	if (Unit >= u'A' && Unit <= u'F')
	{
		return Unit - u'A' + 10;
	}
	if (Unit >= u'a' && Unit <= u'f')
	{
		return Unit - u'a' + 10;
	}
	return -1;
}
} // namespace

FGuid FGuid::NewGuid()
{
	FGuid Result;
	// Relies on a default FGuid being invalid; otherwise nothing would be drawn.
	for (int32 Attempt = 0; Attempt < MaxDrawAttempts && !Result.IsValid(); ++Attempt)
	{
		uint8 Bytes[GuidBytes] = {};
		if (!FillFromGetRandom(Bytes, GuidBytes) && !FillFromDevURandom(Bytes, GuidBytes))
		{
			UE_LOG(LogCore, Warning, TEXT("FGuid::NewGuid: no system random source; using the clock"));
			FillFromClock(Bytes, GuidBytes, Attempt);
		}
		std::memcpy(&Result.A, Bytes + 0, sizeof(uint32));
		std::memcpy(&Result.B, Bytes + 4, sizeof(uint32));
		std::memcpy(&Result.C, Bytes + 8, sizeof(uint32));
		std::memcpy(&Result.D, Bytes + 12, sizeof(uint32));
	}
	if (!Result.IsValid())
	{
		// Every source kept returning zeros: still honour "never all zero".
		Result.D = 1;
	}
	return Result;
}

// Takes exactly 32 hex digits, without braces or hyphens. OutGuid is written only on success.
bool FGuid::Parse(const FString& Text, FGuid& OutGuid)
{
	if (Text.Len() != GuidHexDigits)
	{
		return false;
	}
	uint32 Words[4] = {};
	for (int32 Index = 0; Index < GuidHexDigits; ++Index)
	{
		const int32 Digit = HexDigitValue(Text[Index]);
		if (Digit < 0)
		{
			return false;
		}
		// Digits 0 to 7 fill Words[0], 8 to 15 Words[1], and so on, most significant first: "1F"
		// shifts in as 0x1, then 0x1F.
		uint32& Word = Words[Index / WordHexDigits];
		Word = (Word << 4) | static_cast<uint32>(Digit);
	}
	OutGuid = FGuid(Words[0], Words[1], Words[2], Words[3]);
	return true;
}

FString FGuid::ToString() const
{
	// "%08X" of each word, without the formatter: the text of every order id is made this way.
	constexpr char16_t UpperHexDigits[] = u"0123456789ABCDEF";
	constexpr int32 BitsPerDigit = 4;
	char16_t Text[GuidHexDigits];
	int32 Next = 0;
	for (const uint32 Word : {A, B, C, D})
	{
		// Shift runs from 28 down to 0, which keeps leading zeros: 0x1F becomes "0000001F".
		for (int32 Shift = (WordHexDigits - 1) * BitsPerDigit; Shift >= 0; Shift -= BitsPerDigit)
		{
			Text[Next++] = UpperHexDigits[(Word >> Shift) & 0xFu];
		}
	}
	// Text has no terminator, so its length is passed explicitly.
	return FString(std::u16string_view(Text, GuidHexDigits));
}

uint32 GetTypeHash(const FGuid& Guid)
{
	return HashCombine(HashCombine(HashCombine(Guid.A, Guid.B), Guid.C), Guid.D);
}
