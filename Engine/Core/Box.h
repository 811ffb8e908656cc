#pragma once

// FBox: an axis-aligned box given by its Min and Max corners, with a validity flag. A default box is empty
// (invalid); adding a point or a valid box to an empty one makes it exactly that point or box.

#include "Core/CoreTypes.h"
#include "Core/String.h"
#include "Core/Vector.h"

struct FTransform;

struct FBox
{
	FVector Min = FVector::ZeroVector;
	FVector Max = FVector::ZeroVector;
	bool bIsValid = false; // false: the box holds nothing and Min/Max mean nothing

	constexpr FBox() = default;
	// A valid box; the corners are taken as given (Min is expected to be at most Max on every axis).
	constexpr FBox(const FVector& InMin, const FVector& InMax)
		: Min(InMin)
		, Max(InMax)
		, bIsValid(true)
	{
	}
	// The smallest box around Count points; empty when Count is 0 or Points is null.
	FBox(const FVector* Points, int32 Count);

	// A box centred on Origin reaching Extent (half size, made non-negative) on each axis.
	static FBox BuildAABB(const FVector& Origin, const FVector& Extent);

	FBox& operator+=(const FVector& Point);
	// Adding an invalid box changes nothing.
	FBox& operator+=(const FBox& Other);
	FBox operator+(const FVector& Point) const;
	FBox operator+(const FBox& Other) const;
	// Exact compare; two invalid boxes are equal whatever their corners.
	bool operator==(const FBox& Other) const;
	bool operator!=(const FBox& Other) const { return !(*this == Other); }

	bool IsValid() const { return bIsValid; }
	// The queries below give zero / false on an invalid box (GetClosestPointTo gives Point itself).
	FVector GetCenter() const;
	// Half the size on each axis.
	FVector GetExtent() const;
	FVector GetSize() const;
	double GetVolume() const;
	// Strictly inside: a point on a face is outside.
	bool IsInside(const FVector& Point) const;
	// Inside or on a face.
	bool IsInsideOrOn(const FVector& Point) const;
	// Other lies strictly inside this box.
	bool IsInside(const FBox& Other) const;
	// True when the boxes share any point (touching faces count).
	bool Intersect(const FBox& Other) const;
	// Same in the X/Y plane only.
	bool IntersectXY(const FBox& Other) const;
	// The common part of the two boxes; an invalid box when they do not intersect.
	FBox Overlap(const FBox& Other) const;
	// Grown by W on every side (shrunk when negative).
	FBox ExpandBy(double W) const;
	FBox ShiftBy(const FVector& Offset) const;
	// The axis-aligned box around the eight transformed corners.
	FBox TransformBy(const FTransform& Transform) const;
	// The point of the box nearest to Point (Point itself when inside).
	FVector GetClosestPointTo(const FVector& Point) const;
	// Squared distance from Point to the box; 0 inside.
	double ComputeSquaredDistanceToPoint(const FVector& Point) const;
	// "IsValid=%s, Min=(<vector>), Max=(<vector>)"
	FString ToString() const;
};
