#pragma once

// FVector2D: a 2D vector of doubles (screen positions and sizes in pixels, horizontal plane coordinates).
// On screen X grows to the right and Y downward.

#include "Core/CoreTypes.h"
#include "Core/String.h"

struct FVector2D
{
	double X = 0.0;
	double Y = 0.0;

	constexpr FVector2D() = default;
	constexpr FVector2D(double InX, double InY)
		: X(InX)
		, Y(InY)
	{
	}
	explicit constexpr FVector2D(double InF)
		: X(InF)
		, Y(InF)
	{
	}

	static const FVector2D ZeroVector;
	static const FVector2D UnitVector; // (1, 1)

	constexpr FVector2D operator+(const FVector2D& V) const { return FVector2D(X + V.X, Y + V.Y); }
	constexpr FVector2D operator-(const FVector2D& V) const { return FVector2D(X - V.X, Y - V.Y); }
	constexpr FVector2D operator*(const FVector2D& V) const { return FVector2D(X * V.X, Y * V.Y); }
	constexpr FVector2D operator/(const FVector2D& V) const { return FVector2D(X / V.X, Y / V.Y); }
	constexpr FVector2D operator*(double Scale) const { return FVector2D(X * Scale, Y * Scale); }
	constexpr FVector2D operator/(double Scale) const { return FVector2D(X / Scale, Y / Scale); }
	constexpr FVector2D operator-() const { return FVector2D(-X, -Y); }
	FVector2D& operator+=(const FVector2D& V)
	{
		X += V.X;
		Y += V.Y;
		return *this;
	}
	FVector2D& operator-=(const FVector2D& V)
	{
		X -= V.X;
		Y -= V.Y;
		return *this;
	}
	FVector2D& operator*=(double Scale)
	{
		X *= Scale;
		Y *= Scale;
		return *this;
	}
	FVector2D& operator/=(double Scale)
	{
		X /= Scale;
		Y /= Scale;
		return *this;
	}
	// Exact compare, no tolerance.
	constexpr bool operator==(const FVector2D& V) const { return X == V.X && Y == V.Y; }
	constexpr bool operator!=(const FVector2D& V) const { return !(*this == V); }

	static constexpr double DotProduct(const FVector2D& A, const FVector2D& B) { return A.X * B.X + A.Y * B.Y; }
	// The Z of the 3D cross product: positive when B lies counter-clockwise from A (X right, Y up).
	static constexpr double CrossProduct(const FVector2D& A, const FVector2D& B) { return A.X * B.Y - A.Y * B.X; }
	static double Distance(const FVector2D& A, const FVector2D& B) { return (B - A).Size(); }
	static constexpr double DistSquared(const FVector2D& A, const FVector2D& B) { return (B - A).SizeSquared(); }

	constexpr double Dot(const FVector2D& V) const { return DotProduct(*this, V); }
	double Size() const;
	constexpr double SizeSquared() const { return X * X + Y * Y; }
	// The unit vector, or zero when the squared size is below Tolerance or not finite.
	FVector2D GetSafeNormal(double Tolerance = 1.e-8) const;
	// True when each component is within Tolerance of the other's.
	bool Equals(const FVector2D& V, double Tolerance = 1.e-4) const;
	bool IsNearlyZero(double Tolerance = 1.e-4) const;
	constexpr bool IsZero() const { return X == 0.0 && Y == 0.0; }
	// True when any component is NaN or infinite.
	bool ContainsNaN() const;
	constexpr double GetMax() const { return X > Y ? X : Y; }
	constexpr double GetMin() const { return X < Y ? X : Y; }
	// "X=%3.3f Y=%3.3f"
	FString ToString() const;
};

inline constexpr FVector2D FVector2D::ZeroVector{0.0, 0.0};
inline constexpr FVector2D FVector2D::UnitVector{1.0, 1.0};

constexpr FVector2D operator*(double Scale, const FVector2D& V)
{
	return V * Scale;
}
