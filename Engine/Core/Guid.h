#pragma once

// FGuid: a 128-bit identifier as four 32-bit words A, B, C, D. All four zero means "none" (invalid).
// Text form: 32 upper-case hexadecimal digits, A then B then C then D, each as %08X; the parser accepts exactly
// 32 hex digits (either case) and nothing else.

#include "Core/CoreTypes.h"
#include "Core/String.h"

struct FGuid
{
	uint32 A = 0;
	uint32 B = 0;
	uint32 C = 0;
	uint32 D = 0;

	constexpr FGuid() = default;
	constexpr FGuid(uint32 InA, uint32 InB, uint32 InC, uint32 InD)
		: A(InA)
		, B(InB)
		, C(InC)
		, D(InD)
	{
	}

	// 128 bits from the operating system's random source; never all zero.
	static FGuid NewGuid();
	// True for exactly 32 hex digits (either case, no blanks, hyphens or braces); OutGuid is untouched otherwise.
	// "000...0" parses to the invalid GUID and still returns true: the text is well formed.
	[[nodiscard]] static bool Parse(const FString& Text, FGuid& OutGuid);

	// Valid when any word is non-zero.
	constexpr bool IsValid() const { return (A | B | C | D) != 0; }
	void Invalidate() { A = B = C = D = 0; }
	// 32 upper-case hex digits.
	FString ToString() const;

	constexpr bool operator==(const FGuid& Other) const
	{
		return A == Other.A && B == Other.B && C == Other.C && D == Other.D;
	}
	constexpr bool operator!=(const FGuid& Other) const { return !(*this == Other); }
	// Orders by A, then B, C, D (the same order as the text).
	constexpr bool operator<(const FGuid& Other) const
	{
		return A != Other.A ? A < Other.A : (B != Other.B ? B < Other.B : (C != Other.C ? C < Other.C : D < Other.D));
	}
	// Word access in A, B, C, D order; any other index reads D.
	uint32& operator[](int32 Index) { return Index == 0 ? A : (Index == 1 ? B : (Index == 2 ? C : D)); }
	uint32 operator[](int32 Index) const { return Index == 0 ? A : (Index == 1 ? B : (Index == 2 ? C : D)); }
};

uint32 GetTypeHash(const FGuid& Guid);

template <>
struct std::hash<FGuid>
{
	size_t operator()(const FGuid& Guid) const { return GetTypeHash(Guid); }
};
