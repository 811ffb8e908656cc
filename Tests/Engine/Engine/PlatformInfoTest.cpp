/*
 * Checks two text parsers, one for a process's resident memory pages and one for the processor's
 * model name, and then takes live readings. The parsers work on fixed strings, so their cases do
 * not depend on the machine. Each output starts with a marker value, which a refused parse has to
 * leave alone.
 */
#include "Engine/PlatformInfo.h"

#include <gtest/gtest.h>

namespace
{
struct FStatmCase
{
	const char* Name;
	const TCHAR* Text;
	bool bExpectParsed;
	uint64 ExpectedPages;
};

// Differs from every page count the valid cases expect, so a refused parse that still wrote its
// output would be noticed.
constexpr uint64 Untouched = 777;

TEST(FPlatformInfoTest, StatmGivesTheResidentPagesOrRefuses)
{
	// The second number is the one wanted: 5312 in the typical line. 12345678901 does not fit in
	// 32 bits and must come back whole, while a number too large for 64 bits is refused, not cut
	// down.
	const FStatmCase Cases[] = {
		{"Typical", TEXT("23871 5312 2048 372 0 7263 0\n"), true, 5312},
		{"ExtraBlanks", TEXT("  10   20 30"), true, 20},
		{"Large", TEXT("99999999999 12345678901 0"), true, 12345678901ull},
		{"OneNumber", TEXT("23871"), false, Untouched},
		{"Empty", TEXT(""), false, Untouched},
		{"NotNumbers", TEXT("abc def"), false, Untouched},
		{"Negative", TEXT("10 -20"), false, Untouched},
		{"Overflow", TEXT("1 99999999999999999999999"), false, Untouched},
	};
	for (const FStatmCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		uint64 Pages = Untouched;
		EXPECT_EQ(FPlatformInfo::ParseStatmResidentPages(FString(Case.Text), Pages), Case.bExpectParsed);
		EXPECT_EQ(Pages, Case.ExpectedPages);
	}
}

TEST(FPlatformInfoTest, CpuInfoGivesTheFirstModelName)
{
	struct FCpuCase
	{
		const char* Name;
		const TCHAR* Text;
		bool bExpectParsed;
		const TCHAR* ExpectedBrand;
	};
	// The first model name wins, so "Other" is ignored. The value begins after the first colon,
	// and a later colon belongs to it. A value made only of blanks counts as missing.
	const FCpuCase Cases[] = {
		{"X86",
			TEXT("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n"
				 "processor\t: 1\nmodel name\t: Other\n"),
			true, TEXT("Intel(R) Xeon(R) CPU @ 2.20GHz")},
		{"ColonInValue", TEXT("model name : AMD EPYC 7B13: 64-Core\n"), true, TEXT("AMD EPYC 7B13: 64-Core")},
		{"NoModelName", TEXT("processor : 0\nBogoMIPS : 50.00\n"), false, TEXT("kept")},
		{"EmptyValue", TEXT("model name\t:   \n"), false, TEXT("kept")},
		{"Empty", TEXT(""), false, TEXT("kept")},
	};
	for (const FCpuCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FString Brand(TEXT("kept"));
		EXPECT_EQ(FPlatformInfo::ParseCpuInfoModelName(FString(Case.Text), Brand), Case.bExpectParsed);
		EXPECT_EQ(Brand, FString(Case.ExpectedBrand));
	}
}

TEST(FPlatformInfoTest, LiveReadingsAreSane)
{
	// This process has some memory resident, and the brand is never empty.
	EXPECT_GT(FPlatformInfo::GetWorkingSetBytes(), 1024u * 1024u);
	EXPECT_FALSE(FPlatformInfo::GetProcessorBrand().IsEmpty());
}
} // namespace
