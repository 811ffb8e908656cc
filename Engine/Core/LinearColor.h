#pragma once

// FLinearColor: a colour of four floats (red, green, blue, alpha) in linear light, the form that tints meshes
// and colours the menu and HUD. Conversion to 8 bits uses the standard sRGB curve (linear segment 12.92 below
// 0.0031308, else 1.055 x^(1/2.4) - 0.055) on R, G and B, never on alpha; components are clamped to [0, 1]
// (NaN counts as 0) and rounded to the nearest byte.

#include "Core/Color.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"

struct FLinearColor
{
	float R = 0.0f;
	float G = 0.0f;
	float B = 0.0f;
	float A = 0.0f;

	constexpr FLinearColor() = default;
	constexpr FLinearColor(float InR, float InG, float InB, float InA = 1.0f)
		: R(InR)
		, G(InG)
		, B(InB)
		, A(InA)
	{
	}

	static const FLinearColor White;
	static const FLinearColor Black;
	static const FLinearColor Transparent; // (0, 0, 0, 0)
	static const FLinearColor Gray;        // 0.5 linear
	static const FLinearColor Red;
	static const FLinearColor Green;
	static const FLinearColor Blue;
	static const FLinearColor Yellow;

	// Decodes sRGB bytes to linear light (alpha / 255 without a curve).
	static FLinearColor FromSRGBColor(const FColor& Color);
	// Decodes sRGB components given as floats in [0, 1] (clamped) to linear light; alpha is kept.
	static FLinearColor FromSRGB(float InR, float InG, float InB, float InA = 1.0f);
	// The bytes divided by 255 with no curve (for colours stored linear in 8 bits).
	static FLinearColor ReinterpretFromColor(const FColor& Color);

	// To 8 bits: sRGB-encoded when bSRGB, else linear scaled by 255; both round to nearest.
	FColor ToFColor(bool bSRGB) const;

	constexpr FLinearColor operator+(const FLinearColor& C) const
	{
		return FLinearColor(R + C.R, G + C.G, B + C.B, A + C.A);
	}
	constexpr FLinearColor operator-(const FLinearColor& C) const
	{
		return FLinearColor(R - C.R, G - C.G, B - C.B, A - C.A);
	}
	constexpr FLinearColor operator*(const FLinearColor& C) const
	{
		return FLinearColor(R * C.R, G * C.G, B * C.B, A * C.A);
	}
	constexpr FLinearColor operator*(float Scale) const
	{
		return FLinearColor(R * Scale, G * Scale, B * Scale, A * Scale);
	}
	constexpr FLinearColor operator/(float Scale) const
	{
		return FLinearColor(R / Scale, G / Scale, B / Scale, A / Scale);
	}
	// Exact compare.
	constexpr bool operator==(const FLinearColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
	constexpr bool operator!=(const FLinearColor& C) const { return !(*this == C); }

	// Each component clamped to [InMin, InMax].
	FLinearColor GetClamped(float InMin = 0.0f, float InMax = 1.0f) const;
	constexpr FLinearColor CopyWithNewOpacity(float NewOpacity) const { return FLinearColor(R, G, B, NewOpacity); }
	// True when each component is within Tolerance.
	bool Equals(const FLinearColor& C, float Tolerance = 1.e-4f) const;
	// "(R=%f,G=%f,B=%f,A=%f)"
	FString ToString() const;
};

inline constexpr FLinearColor FLinearColor::White{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr FLinearColor FLinearColor::Black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr FLinearColor FLinearColor::Transparent{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr FLinearColor FLinearColor::Gray{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr FLinearColor FLinearColor::Red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr FLinearColor FLinearColor::Green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr FLinearColor FLinearColor::Blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr FLinearColor FLinearColor::Yellow{1.0f, 1.0f, 0.0f, 1.0f};

constexpr FLinearColor operator*(float Scale, const FLinearColor& C)
{
	return C * Scale;
}
