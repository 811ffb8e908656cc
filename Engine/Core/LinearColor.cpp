/*
 * Converts between 8-bit colours and linear floats, and clamps, compares and prints the floats.
 * Bytes are scaled to [0, 1] and decoded through the sRGB curve on the way in; on the way out
 * components are encoded, clamped and rounded. The curve is computed in double and narrowed only
 * at the end, so rounding happens once per result.
 */
#include "Core/LinearColor.h"

#include <cmath>

namespace
{
constexpr double SRGBLinearLimit = 0.0031308; // linear values at or below it use the straight segment
constexpr double SRGBEncodedLimit = 0.04045;  // the same point on the encoded side
constexpr double SRGBLinearSlope = 12.92;
constexpr double SRGBGamma = 2.4;
constexpr double SRGBOffset = 0.055;
constexpr double SRGBScale = 1.055;
constexpr double ByteMax = 255.0;

// Clamps to [0, 1]; NaN becomes 0 so a broken colour still converts to a defined byte.
double ClampUnit(double Value)
{
	// Written as a negated test because NaN compares false with everything and so lands in this
	// branch.
	if (!(Value > 0.0))
	{
		return 0.0;
	}
	return Value < 1.0 ? Value : 1.0;
}

double EncodeSRGB(double Linear)
{
	const double Value = ClampUnit(Linear);
	if (Value <= SRGBLinearLimit)
	{
		return Value * SRGBLinearSlope;
	}
	// Linear 0.5 gives 1.055 * 0.7492 - 0.055, about 0.7354, which ToByte turns into 188; without
	// the curve 0.5 becomes 128.
	return SRGBScale * std::pow(Value, 1.0 / SRGBGamma) - SRGBOffset;
}

double DecodeSRGB(double Encoded)
{
	const double Value = ClampUnit(Encoded);
	if (Value <= SRGBEncodedLimit)
	{
		return Value / SRGBLinearSlope;
	}
	return std::pow((Value + SRGBOffset) / SRGBScale, SRGBGamma);
}

uint8 ToByte(double Unit)
{
	// Adding 0.5 before floor rounds to nearest. The clamp caps the sum at 255.5, so the cast
	// never exceeds 255.
	return static_cast<uint8>(std::floor(ClampUnit(Unit) * ByteMax + 0.5));
}

float ClampComponent(float Value, float InMin, float InMax)
{
	// The negated test sends NaN to InMin, as in ClampUnit.
	if (!(Value > InMin))
	{
		return InMin;
	}
	return Value < InMax ? Value : InMax;
}
} // namespace

FLinearColor FLinearColor::FromSRGBColor(const FColor& Color)
{
	// ByteMax is a double, so these divisions keep the fraction that integer division would lose.
	return FLinearColor(static_cast<float>(DecodeSRGB(Color.R / ByteMax)),
		static_cast<float>(DecodeSRGB(Color.G / ByteMax)), static_cast<float>(DecodeSRGB(Color.B / ByteMax)),
		static_cast<float>(Color.A / ByteMax));
}

FLinearColor FLinearColor::FromSRGB(float InR, float InG, float InB, float InA)
{
	return FLinearColor(static_cast<float>(DecodeSRGB(InR)), static_cast<float>(DecodeSRGB(InG)),
		static_cast<float>(DecodeSRGB(InB)), InA);
}

FLinearColor FLinearColor::ReinterpretFromColor(const FColor& Color)
{
	return FLinearColor(static_cast<float>(Color.R / ByteMax), static_cast<float>(Color.G / ByteMax),
		static_cast<float>(Color.B / ByteMax), static_cast<float>(Color.A / ByteMax));
}

FColor FLinearColor::ToFColor(bool bSRGB) const
{
	if (bSRGB)
	{
		return FColor(ToByte(EncodeSRGB(R)), ToByte(EncodeSRGB(G)), ToByte(EncodeSRGB(B)), ToByte(A));
	}
	return FColor(ToByte(R), ToByte(G), ToByte(B), ToByte(A));
}

FLinearColor FLinearColor::GetClamped(float InMin, float InMax) const
{
	return FLinearColor(ClampComponent(R, InMin, InMax), ClampComponent(G, InMin, InMax),
		ClampComponent(B, InMin, InMax), ClampComponent(A, InMin, InMax));
}

bool FLinearColor::Equals(const FLinearColor& C, float Tolerance) const
{
	// The bound is inclusive, and a NaN component on either side makes the result false.
	return std::fabs(R - C.R) <= Tolerance && std::fabs(G - C.G) <= Tolerance && std::fabs(B - C.B) <= Tolerance
		&& std::fabs(A - C.A) <= Tolerance;
}

FString FLinearColor::ToString() const
{
	return FString::Printf(TEXT("(R=%f,G=%f,B=%f,A=%f)"), static_cast<double>(R), static_cast<double>(G),
		static_cast<double>(B), static_cast<double>(A));
}
