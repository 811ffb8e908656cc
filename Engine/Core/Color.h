#pragma once

// FColor: an 8-bit colour. Fields lie in memory as B, G, R, A, so ToPackedARGB reads 0xAARRGGBB; the
// constructor still takes (R, G, B, A). Whether the bytes are sRGB-encoded or linear is the user's choice:
// FLinearColor::ToFColor(true) and FLinearColor::FromSRGBColor give and take sRGB.

#include "Core/CoreTypes.h"
#include "Core/String.h"

struct FColor
{
	uint8 B = 0;
	uint8 G = 0;
	uint8 R = 0;
	uint8 A = 0;

	constexpr FColor() = default;
	constexpr FColor(uint8 InR, uint8 InG, uint8 InB, uint8 InA = 255)
		: B(InB)
		, G(InG)
		, R(InR)
		, A(InA)
	{
	}

	static const FColor White;
	static const FColor Black;
	static const FColor Transparent; // (0, 0, 0, 0)
	static const FColor Red;
	static const FColor Green;
	static const FColor Blue;
	static const FColor Yellow;
	static const FColor Cyan;
	static const FColor Magenta;

	constexpr bool operator==(const FColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
	constexpr bool operator!=(const FColor& C) const { return !(*this == C); }

	// 0xAARRGGBB.
	constexpr uint32 ToPackedARGB() const
	{
		return (static_cast<uint32>(A) << 24) | (static_cast<uint32>(R) << 16) | (static_cast<uint32>(G) << 8)
			| static_cast<uint32>(B);
	}
	// "(R=%d,G=%d,B=%d,A=%d)"
	FString ToString() const;
};

inline constexpr FColor FColor::White{255, 255, 255, 255};
inline constexpr FColor FColor::Black{0, 0, 0, 255};
inline constexpr FColor FColor::Transparent{0, 0, 0, 0};
inline constexpr FColor FColor::Red{255, 0, 0, 255};
inline constexpr FColor FColor::Green{0, 255, 0, 255};
inline constexpr FColor FColor::Blue{0, 0, 255, 255};
inline constexpr FColor FColor::Yellow{255, 255, 0, 255};
inline constexpr FColor FColor::Cyan{0, 255, 255, 255};
inline constexpr FColor FColor::Magenta{255, 0, 255, 255};

// Most code that takes an 8-bit colour also converts from the linear one.
#include "Core/LinearColor.h"
