#pragma once

// Facts about the process and the machine for benchmark evidence, read from /proc on demand.
// Every reader returns a safe value when its source is missing or malformed; the parsers are exposed so the
// rules can be tested on fixed text.

#include "Core/CoreTypes.h"
#include "Core/String.h"

struct FPlatformInfo
{
	// Text reported when /proc/cpuinfo has no "model name" line (some virtual machines and ARM kernels).
	static constexpr const TCHAR* UnknownProcessorText = TEXT("Unknown processor");

	// The process's working set (resident set size) in bytes; 0 when /proc/self/statm cannot be read.
	static uint64 GetWorkingSetBytes();
	// The processor brand text, for example "AMD Ryzen 7 5800X 8-Core Processor"; UnknownProcessorText when absent.
	static FString GetProcessorBrand();

	// The resident page count: the second number of a /proc/self/statm line. False (OutPages untouched) when
	// the text does not start with two unsigned decimal numbers.
	[[nodiscard]] static bool ParseStatmResidentPages(const FString& StatmText, uint64& OutPages);
	// The value of the first "model name" line of /proc/cpuinfo text, trimmed. False (OutBrand untouched) when
	// there is no such line or its value is empty.
	[[nodiscard]] static bool ParseCpuInfoModelName(const FString& CpuInfoText, FString& OutBrand);
};
