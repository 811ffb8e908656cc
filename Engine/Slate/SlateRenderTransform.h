#pragma once

// FSlateRenderTransform: where a widget's local space lands on screen: a point P of the widget maps to
// P * Matrix + Translation (pixels). The toolkit runs at UI scale 1 with no render transforms of its own, so a
// laid-out widget's accumulated transform is the identity matrix and its absolute position.

#include "Core/Vector2D.h"
#include "Slate/Matrix2x2.h"

class FSlateRenderTransform
{
public:
	constexpr FSlateRenderTransform() = default;
	constexpr FSlateRenderTransform(const FMatrix2x2& InMatrix, const FVector2D& InTranslation)
		: Matrix(InMatrix)
		, Translation(InTranslation)
	{
	}

	constexpr const FMatrix2x2& GetMatrix() const { return Matrix; }
	constexpr const FVector2D& GetTranslation() const { return Translation; }
	constexpr FVector2D TransformPoint(const FVector2D& Point) const
	{
		return Matrix.TransformVector(Point) + Translation;
	}
	constexpr FVector2D TransformVector(const FVector2D& Vector) const { return Matrix.TransformVector(Vector); }

private:
	FMatrix2x2 Matrix;
	FVector2D Translation = FVector2D::ZeroVector;
};
