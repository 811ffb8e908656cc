/*
 * Value type usable in constant expressions; its per-axis totals are what layout code adds to a
 * child's size or takes from the available width.
 */
#pragma once

// FMargin: space around a widget in layout units (pixels at UI scale 1): left, top, right, bottom.

#include "Core/CoreTypes.h"
#include "Core/Vector2D.h"

struct FMargin
{
	float Left = 0.0f;
	float Top = 0.0f;
	float Right = 0.0f;
	float Bottom = 0.0f;

	constexpr FMargin() = default;
	// Not explicit, so a plain float converts to equal space on all sides.
	constexpr FMargin(float Uniform)
		: Left(Uniform)
		, Top(Uniform)
		, Right(Uniform)
		, Bottom(Uniform)
	{
	}
	// FMargin(8, 4) totals 16 along X and 8 along Y.
	constexpr FMargin(float Horizontal, float Vertical)
		: Left(Horizontal)
		, Top(Vertical)
		, Right(Horizontal)
		, Bottom(Vertical)
	{
	}
	constexpr FMargin(float InLeft, float InTop, float InRight, float InBottom)
		: Left(InLeft)
		, Top(InTop)
		, Right(InRight)
		, Bottom(InBottom)
	{
	}

	constexpr float GetTotalSpaceAlongX() const { return Left + Right; }
	constexpr float GetTotalSpaceAlongY() const { return Top + Bottom; }
	constexpr FVector2D GetDesiredSize() const { return FVector2D(Left + Right, Top + Bottom); }
	constexpr FMargin operator+(const FMargin& Other) const
	{
		return FMargin(Left + Other.Left, Top + Other.Top, Right + Other.Right, Bottom + Other.Bottom);
	}
	// Exact comparison without tolerance; SScrollBox relies on it to notice edited padding.
	constexpr bool operator==(const FMargin& Other) const
	{
		return Left == Other.Left && Top == Other.Top && Right == Other.Right && Bottom == Other.Bottom;
	}
};
