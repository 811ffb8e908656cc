#pragma once

// FMatrix2x2: the linear part of a 2D transform, applied to row vectors: (x, y) * M = (x M00 + y M10,
// x M01 + y M11). M[Row][Column].

#include "Core/Vector2D.h"

struct FMatrix2x2
{
	float M[2][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};

	constexpr FMatrix2x2() = default;
	constexpr FMatrix2x2(float M00, float M01, float M10, float M11)
		: M{{M00, M01}, {M10, M11}}
	{
	}
	static constexpr FMatrix2x2 MakeScale(float Scale) { return FMatrix2x2(Scale, 0.0f, 0.0f, Scale); }

	// The four entries in reading order: A = M00, B = M01, C = M10, D = M11.
	void GetMatrix(float& OutA, float& OutB, float& OutC, float& OutD) const
	{
		OutA = M[0][0];
		OutB = M[0][1];
		OutC = M[1][0];
		OutD = M[1][1];
	}
	constexpr FVector2D TransformVector(const FVector2D& V) const
	{
		return FVector2D(V.X * M[0][0] + V.Y * M[1][0], V.X * M[0][1] + V.Y * M[1][1]);
	}
};
