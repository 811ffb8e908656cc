#pragma once

// FGeometry: a widget's place from the last layout: its local size and where its local origin lies on screen
// (absolute position, pixels) at a scale (1 in this toolkit; a geometry made by hand may use another). Local
// coordinates run from (0, 0) to the local size; absolute = position + local x scale.

#include "Core/Vector2D.h"
#include "Slate/SlateRenderTransform.h"

class FGeometry
{
public:
	FGeometry() = default;

	// A geometry of LocalSize whose origin lies at AbsolutePosition, at Scale (not positive or not finite: 1).
	static FGeometry MakeRoot(const FVector2D& LocalSize, const FVector2D& AbsolutePosition = FVector2D::ZeroVector,
		float Scale = 1.0f);
	// A child of LocalSize at LocalOffset in this geometry's local space (negative sizes count as 0).
	FGeometry MakeChild(const FVector2D& LocalOffset, const FVector2D& LocalSize) const;

	const FVector2D& GetLocalSize() const { return LocalSize; }
	const FVector2D& GetAbsolutePosition() const { return AbsolutePosition; }
	// Local size x scale.
	FVector2D GetAbsoluteSize() const { return LocalSize * static_cast<double>(Scale); }
	float GetScale() const { return Scale; }
	// Local to screen: scale on the diagonal, the absolute position as translation.
	FSlateRenderTransform GetAccumulatedRenderTransform() const;

	FVector2D AbsoluteToLocal(const FVector2D& AbsolutePoint) const;
	FVector2D LocalToAbsolute(const FVector2D& LocalPoint) const;
	// True when the screen point lies inside: left and top edges included, right and bottom excluded.
	bool IsUnderLocation(const FVector2D& AbsolutePoint) const;

private:
	FVector2D LocalSize = FVector2D::ZeroVector;
	FVector2D AbsolutePosition = FVector2D::ZeroVector;
	float Scale = 1.0f;
};
