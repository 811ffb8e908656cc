/*
 * Converts between a widget's local units and absolute positions, using one offset and one uniform
 * scale per geometry. Sizes stay local, and negative or NaN sizes become 0.
 */
#include "Slate/Geometry.h"

#include <cmath>

namespace
{
double NonNegative(double Value)
{
	return Value > 0.0 ? Value : 0.0;
}
} // namespace

FGeometry FGeometry::MakeRoot(const FVector2D& LocalSize, const FVector2D& AbsolutePosition, float Scale)
{
	FGeometry Result;
	Result.LocalSize = FVector2D(NonNegative(LocalSize.X), NonNegative(LocalSize.Y));
	Result.AbsolutePosition = AbsolutePosition;
	// A zero, negative, infinite or NaN scale becomes 1, which keeps the division in
	// AbsoluteToLocal valid.
	Result.Scale = std::isfinite(Scale) && Scale > 0.0f ? Scale : 1.0f;
	return Result;
}

FGeometry FGeometry::MakeChild(const FVector2D& LocalOffset, const FVector2D& ChildSize) const
{
	FGeometry Result;
	Result.LocalSize = FVector2D(NonNegative(ChildSize.X), NonNegative(ChildSize.Y));
	// With a parent at (100, 50) and scale 2, an offset of (10, 5) lands at (120, 60).
	Result.AbsolutePosition = LocalToAbsolute(LocalOffset);
	Result.Scale = Scale;
	return Result;
}

FSlateRenderTransform FGeometry::GetAccumulatedRenderTransform() const
{
	return FSlateRenderTransform(FMatrix2x2::MakeScale(Scale), AbsolutePosition);
}

FVector2D FGeometry::AbsoluteToLocal(const FVector2D& AbsolutePoint) const
{
	return (AbsolutePoint - AbsolutePosition) / static_cast<double>(Scale);
}

FVector2D FGeometry::LocalToAbsolute(const FVector2D& LocalPoint) const
{
	return AbsolutePosition + LocalPoint * static_cast<double>(Scale);
}

bool FGeometry::IsUnderLocation(const FVector2D& AbsolutePoint) const
{
	const FVector2D Local = AbsoluteToLocal(AbsolutePoint);
	// The right and bottom edges are outside, so neighbours sharing an edge do not both match.
	return Local.X >= 0.0 && Local.Y >= 0.0 && Local.X < LocalSize.X && Local.Y < LocalSize.Y;
}
