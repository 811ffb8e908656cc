#pragma once

// FCollisionShape: the shape a sweep or an overlap query moves or places: a line (no shape, the default), an
// axis-aligned box in the query's rotation, or an upright capsule (a sphere is a capsule whose half height is
// its radius). Centimetres; a capsule's half height runs from its centre to the tip of a cap.

#include "Core/CoreTypes.h"
#include "Core/Vector.h"

namespace ECollisionShape
{
enum Type : uint8
{
	Line = 0,
	Box = 1,
	Capsule = 2,
};
} // namespace ECollisionShape

struct FCollisionShape
{
	ECollisionShape::Type ShapeType = ECollisionShape::Line;
	FVector HalfExtent = FVector::ZeroVector; // box: half size on each of its own axes
	double Radius = 0.0;                      // capsule
	double HalfHeight = 0.0;                  // capsule, at least Radius

	// Negative extents count as their absolute value.
	static FCollisionShape MakeBox(const FVector& BoxHalfExtent)
	{
		FCollisionShape Shape;
		Shape.ShapeType = ECollisionShape::Box;
		Shape.HalfExtent = BoxHalfExtent.GetAbs();
		return Shape;
	}
	// Negative sizes become 0; the half height is raised to the radius.
	static FCollisionShape MakeCapsule(double CapsuleRadius, double CapsuleHalfHeight)
	{
		FCollisionShape Shape;
		Shape.ShapeType = ECollisionShape::Capsule;
		Shape.Radius = CapsuleRadius > 0.0 ? CapsuleRadius : 0.0;
		Shape.HalfHeight = CapsuleHalfHeight > Shape.Radius ? CapsuleHalfHeight : Shape.Radius;
		return Shape;
	}
	static FCollisionShape MakeSphere(double SphereRadius) { return MakeCapsule(SphereRadius, SphereRadius); }

	bool IsLine() const { return ShapeType == ECollisionShape::Line; }
	bool IsBox() const { return ShapeType == ECollisionShape::Box; }
	bool IsCapsule() const { return ShapeType == ECollisionShape::Capsule; }
	FVector GetBox() const { return HalfExtent; }
	double GetCapsuleRadius() const { return Radius; }
	double GetCapsuleHalfHeight() const { return HalfHeight; }
};
