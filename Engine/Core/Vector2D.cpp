/*
 * Supplies the 2D length, normalising, tolerance and formatting functions, each computed from X
 * and Y alone.
 */
#include "Core/Vector2D.h"

#include <cmath>

double FVector2D::Size() const
{
	return std::sqrt(X * X + Y * Y);
}

FVector2D FVector2D::GetSafeNormal(double Tolerance) const
{
	// Tolerance applies to this square: the default 1e-8 means a length of 1e-4. The negated tests
	// below also turn a NaN input into the zero vector.
	const double SquareSum = SizeSquared();
	// A zero length has no direction whatever the tolerance: 1 / sqrt(0) would turn it into NaN.
	if (!(SquareSum >= Tolerance) || !(SquareSum > 0.0) || !std::isfinite(SquareSum))
	{
		return ZeroVector;
	}
	const double Scale = 1.0 / std::sqrt(SquareSum);
	return FVector2D(X * Scale, Y * Scale);
}

bool FVector2D::Equals(const FVector2D& V, double Tolerance) const
{
	return std::fabs(X - V.X) <= Tolerance && std::fabs(Y - V.Y) <= Tolerance;
}

bool FVector2D::IsNearlyZero(double Tolerance) const
{
	return std::fabs(X) <= Tolerance && std::fabs(Y) <= Tolerance;
}

bool FVector2D::ContainsNaN() const
{
	return !std::isfinite(X) || !std::isfinite(Y);
}

FString FVector2D::ToString() const
{
	return FString::Printf(TEXT("X=%3.3f Y=%3.3f"), X, Y);
}
