/*
 * Reads the process's memory use and the processor name from /proc. Each getter loads text up to a
 * byte cap and hands it to a parser; the parsers touch no files and write their output only on
 * success, and the getters turn failure into 0 or a fixed text.
 */
#include "Engine/PlatformInfo.h"

#include "Core/Array.h"

#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace
{
// /proc files report a size of 0, so they are read as streams; these caps bound what is kept.
constexpr size_t MaxStatmBytes = 256;
constexpr size_t MaxCpuInfoBytes = 1 << 20;

bool ReadProcText(const char* Path, size_t MaxBytes, FString& OutText)
{
	std::ifstream Stream(Path, std::ios::binary);
	if (!Stream)
	{
		return false;
	}
	std::string Bytes;
	char Chunk[4096];
	// The last chunk is usually short, which puts the stream in a failed state, yet gcount still
	// reports its bytes. Testing gcount rather than the stream keeps that tail.
	while (Bytes.size() < MaxBytes && Stream.read(Chunk, sizeof(Chunk)).gcount() > 0)
	{
		Bytes.append(Chunk, static_cast<size_t>(Stream.gcount()));
	}
	// Whole chunks can overshoot the cap: with a cap of 256, the first read may bring 4096 bytes.
	if (Bytes.size() > MaxBytes)
	{
		Bytes.resize(MaxBytes);
	}
	OutText = FString::FromUtf8(Bytes);
	return true;
}

// Reads one unsigned decimal number at Index, skipping blanks before it; false when there is no digit.
bool ReadUnsigned(const FString& Text, int32& Index, uint64& OutValue)
{
	while (Index < Text.Len() && (Text[Index] == u' ' || Text[Index] == u'\t'))
	{
		++Index;
	}
	if (Index >= Text.Len() || !FChar::IsDigit(Text[Index]))
	{
		return false;
	}
	uint64 Value = 0;
	while (Index < Text.Len() && FChar::IsDigit(Text[Index]))
	{
		const uint64 Digit = static_cast<uint64>(Text[Index] - u'0');
		// Checks for overflow before multiplying. With Value 1844674407370955161, a next digit of
		// 5 gives exactly the 64-bit maximum and passes; a 6 lowers the limit to
		// 1844674407370955160 and is refused.
		if (Value > (~0ull - Digit) / 10)
		{
			return false;
		}
		Value = Value * 10 + Digit;
		++Index;
	}
	OutValue = Value;
	return true;
}
} // namespace

bool FPlatformInfo::ParseStatmResidentPages(const FString& StatmText, uint64& OutPages)
{
	int32 Index = 0;
	uint64 TotalPages = 0;
	uint64 ResidentPages = 0;
	// Both calls share Index, so the first number is read mainly to step past it: "5000 1200 300"
	// yields 1200.
	if (!ReadUnsigned(StatmText, Index, TotalPages) || !ReadUnsigned(StatmText, Index, ResidentPages))
	{
		return false;
	}
	OutPages = ResidentPages;
	return true;
}

bool FPlatformInfo::ParseCpuInfoModelName(const FString& CpuInfoText, FString& OutBrand)
{
	TArray<FString> Lines;
	CpuInfoText.ParseIntoArray(Lines, TEXT("\n"), true);
	for (const FString& Line : Lines)
	{
		FString Key;
		FString Value;
		if (!Line.Split(TEXT(":"), &Key, &Value))
		{
			continue;
		}
		if (!Key.TrimStartAndEnd().Equals(TEXT("model name"), ESearchCase::IgnoreCase))
		{
			continue;
		}
		const FString Brand = Value.TrimStartAndEnd();
		if (Brand.IsEmpty())
		{
			return false;
		}
		OutBrand = Brand;
		return true;
	}
	return false;
}

uint64 FPlatformInfo::GetWorkingSetBytes()
{
	FString Text;
	uint64 Pages = 0;
	if (!ReadProcText("/proc/self/statm", MaxStatmBytes, Text) || !ParseStatmResidentPages(Text, Pages))
	{
		return 0;
	}
	const long PageSize = sysconf(_SC_PAGESIZE);
	// sysconf returns -1 on failure, which the signed test catches before the cast could make it
	// huge. 1200 pages of 4096 bytes give 4915200.
	return PageSize > 0 ? Pages * static_cast<uint64>(PageSize) : 0;
}

FString FPlatformInfo::GetProcessorBrand()
{
	FString Text;
	FString Brand;
	if (ReadProcText("/proc/cpuinfo", MaxCpuInfoBytes, Text) && ParseCpuInfoModelName(Text, Brand))
	{
		return Brand;
	}
	return FString(UnknownProcessorText);
}
