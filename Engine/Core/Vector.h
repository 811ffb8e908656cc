#pragma once

// FVector: a 3D vector of doubles. World axes: +X forward, +Y right, +Z up; distances in centimetres.
// "2D" and "horizontal" mean the X/Y plane. Division by zero follows IEEE rules (no guard); the Safe forms guard.

#include "Core/CoreTypes.h"
#include "Core/String.h"
#include "Core/Vector2D.h"

struct FRotator;

struct FVector
{
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;

	constexpr FVector() = default;
	constexpr FVector(double InX, double InY, double InZ)
		: X(InX)
		, Y(InY)
		, Z(InZ)
	{
	}
	explicit constexpr FVector(double InF)
		: X(InF)
		, Y(InF)
		, Z(InF)
	{
	}
	constexpr FVector(const FVector2D& V, double InZ)
		: X(V.X)
		, Y(V.Y)
		, Z(InZ)
	{
	}

	static const FVector ZeroVector;
	static const FVector OneVector;
	static const FVector UpVector;       // (0, 0, 1)
	static const FVector DownVector;     // (0, 0, -1)
	static const FVector ForwardVector;  // (1, 0, 0)
	static const FVector BackwardVector; // (-1, 0, 0)
	static const FVector RightVector;    // (0, 1, 0)
	static const FVector LeftVector;     // (0, -1, 0)

	constexpr FVector operator+(const FVector& V) const { return FVector(X + V.X, Y + V.Y, Z + V.Z); }
	constexpr FVector operator-(const FVector& V) const { return FVector(X - V.X, Y - V.Y, Z - V.Z); }
	// Componentwise.
	constexpr FVector operator*(const FVector& V) const { return FVector(X * V.X, Y * V.Y, Z * V.Z); }
	constexpr FVector operator/(const FVector& V) const { return FVector(X / V.X, Y / V.Y, Z / V.Z); }
	constexpr FVector operator+(double Bias) const { return FVector(X + Bias, Y + Bias, Z + Bias); }
	constexpr FVector operator-(double Bias) const { return FVector(X - Bias, Y - Bias, Z - Bias); }
	constexpr FVector operator*(double Scale) const { return FVector(X * Scale, Y * Scale, Z * Scale); }
	constexpr FVector operator/(double Scale) const { return FVector(X / Scale, Y / Scale, Z / Scale); }
	constexpr FVector operator-() const { return FVector(-X, -Y, -Z); }
	// Dot product.
	constexpr double operator|(const FVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }
	// Cross product.
	constexpr FVector operator^(const FVector& V) const
	{
		return FVector(Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X);
	}
	FVector& operator+=(const FVector& V);
	FVector& operator-=(const FVector& V);
	FVector& operator*=(const FVector& V);
	FVector& operator*=(double Scale);
	FVector& operator/=(double Scale);
	// Exact compare, no tolerance.
	constexpr bool operator==(const FVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
	constexpr bool operator!=(const FVector& V) const { return !(*this == V); }
	// 0 is X, 1 is Y, anything else Z.
	double& operator[](int32 Index) { return Index == 0 ? X : (Index == 1 ? Y : Z); }
	double operator[](int32 Index) const { return Index == 0 ? X : (Index == 1 ? Y : Z); }

	static constexpr double DotProduct(const FVector& A, const FVector& B) { return A | B; }
	static constexpr FVector CrossProduct(const FVector& A, const FVector& B) { return A ^ B; }
	static double Dist(const FVector& A, const FVector& B) { return (B - A).Size(); }
	static double Distance(const FVector& A, const FVector& B) { return Dist(A, B); }
	static constexpr double DistSquared(const FVector& A, const FVector& B) { return (B - A).SizeSquared(); }
	// Distance in the X/Y plane, ignoring Z.
	static double Dist2D(const FVector& A, const FVector& B) { return (B - A).Size2D(); }
	static constexpr double DistSquared2D(const FVector& A, const FVector& B) { return (B - A).SizeSquared2D(); }

	constexpr double Dot(const FVector& V) const { return *this | V; }
	constexpr FVector Cross(const FVector& V) const { return *this ^ V; }
	double Size() const;
	constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z; }
	double Size2D() const;
	constexpr double SizeSquared2D() const { return X * X + Y * Y; }

	// The unit vector, or zero when the squared size is below Tolerance, is 0 (also with a tolerance of 0) or is
	// not finite. The default tolerance 1e-8 on the square gives zero for every vector shorter than 1e-4.
	FVector GetSafeNormal(double Tolerance = 1.e-8) const;
	// The unit vector of the horizontal part (Z = 0), or zero under the same rule applied to the X/Y part.
	FVector GetSafeNormal2D(double Tolerance = 1.e-8) const;
	// Normalises in place; false (and unchanged) when GetSafeNormal would give zero.
	[[nodiscard]] bool Normalize(double Tolerance = 1.e-8);
	// The horizontal part: (X, Y, 0).
	constexpr FVector GetHorizontal() const { return FVector(X, Y, 0.0); }
	// The same direction shortened to MaxSize when longer; zero when MaxSize is below 1e-4.
	FVector GetClampedToMaxSize(double MaxSize) const;
	// Same, measuring and shortening only the X/Y part; Z is kept.
	FVector GetClampedToMaxSize2D(double MaxSize) const;
	FVector GetAbs() const;
	constexpr double GetMax() const { return X > Y ? (X > Z ? X : Z) : (Y > Z ? Y : Z); }
	constexpr double GetMin() const { return X < Y ? (X < Z ? X : Z) : (Y < Z ? Y : Z); }
	double GetAbsMax() const;
	// Direction as a rotator (roll 0): yaw from the X/Y part, pitch up from the horizontal; zero for a zero vector.
	FRotator Rotation() const;
	FRotator ToOrientationRotator() const;
	constexpr FVector2D ToVector2D() const { return FVector2D(X, Y); }

	// True when each component is within Tolerance of the other's.
	bool Equals(const FVector& V, double Tolerance = 1.e-4) const;
	// True when each component is within Tolerance of zero.
	bool IsNearlyZero(double Tolerance = 1.e-4) const;
	constexpr bool IsZero() const { return X == 0.0 && Y == 0.0 && Z == 0.0; }
	// True when the size is 1 within 1e-4 on the square.
	bool IsNormalized() const;
	// True when any component is NaN or infinite.
	bool ContainsNaN() const;
	// "X=%3.3f Y=%3.3f Z=%3.3f"
	FString ToString() const;
};

inline constexpr FVector FVector::ZeroVector{0.0, 0.0, 0.0};
inline constexpr FVector FVector::OneVector{1.0, 1.0, 1.0};
inline constexpr FVector FVector::UpVector{0.0, 0.0, 1.0};
inline constexpr FVector FVector::DownVector{0.0, 0.0, -1.0};
inline constexpr FVector FVector::ForwardVector{1.0, 0.0, 0.0};
inline constexpr FVector FVector::BackwardVector{-1.0, 0.0, 0.0};
inline constexpr FVector FVector::RightVector{0.0, 1.0, 0.0};
inline constexpr FVector FVector::LeftVector{0.0, -1.0, 0.0};

constexpr FVector operator*(double Scale, const FVector& V)
{
	return V * Scale;
}

uint32 GetTypeHash(const FVector& V);
