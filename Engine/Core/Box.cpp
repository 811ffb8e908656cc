/*
 * Grows, compares, queries and moves axis-aligned boxes. The += operators do the accumulating: the
 * point-array constructor, both + operators and TransformBy all build on them. The validity flag
 * is tested before corners are used, because an empty box still stores zero corners that would
 * otherwise pass for a real point at the origin. Operations that return a box leave their operands
 * unchanged.
 */
#include "Core/Box.h"

#include "Core/MathUtility.h"
#include "Core/Transform.h"

#include <cmath>

namespace
{
FVector ComponentMin(const FVector& A, const FVector& B)
{
	return FVector(FMath::Min(A.X, B.X), FMath::Min(A.Y, B.Y), FMath::Min(A.Z, B.Z));
}

FVector ComponentMax(const FVector& A, const FVector& B)
{
	return FVector(FMath::Max(A.X, B.X), FMath::Max(A.Y, B.Y), FMath::Max(A.Z, B.Z));
}
} // namespace

FBox::FBox(const FVector* Points, int32 Count)
{
	// The members already hold the empty box here, so returning early leaves it empty; a negative
	// Count skips the loop with the same result.
	if (Points == nullptr)
	{
		return;
	}
	for (int32 Index = 0; Index < Count; ++Index)
	{
		*this += Points[Index];
	}
}

FBox FBox::BuildAABB(const FVector& Origin, const FVector& Extent)
{
	// The absolute value keeps Min at or below Max: an extent of -2 gives the same box as 2.
	const FVector HalfSize = Extent.GetAbs();
	return FBox(Origin - HalfSize, Origin + HalfSize);
}

FBox& FBox::operator+=(const FVector& Point)
{
	if (bIsValid)
	{
		Min = ComponentMin(Min, Point);
		Max = ComponentMax(Max, Point);
	}
	else
	{
		// The first point replaces the stored zeros. Merging with them would pull in the origin:
		// (5,5,5) would give a box from 0 to 5.
		Min = Point;
		Max = Point;
		bIsValid = true;
	}
	return *this;
}

FBox& FBox::operator+=(const FBox& Other)
{
	if (!Other.bIsValid)
	{
		return *this;
	}
	if (bIsValid)
	{
		Min = ComponentMin(Min, Other.Min);
		Max = ComponentMax(Max, Other.Max);
	}
	else
	{
		*this = Other;
	}
	return *this;
}

FBox FBox::operator+(const FVector& Point) const
{
	FBox Result = *this;
	Result += Point;
	return Result;
}

FBox FBox::operator+(const FBox& Other) const
{
	FBox Result = *this;
	Result += Other;
	return Result;
}

bool FBox::operator==(const FBox& Other) const
{
	if (!bIsValid || !Other.bIsValid)
	{
		return bIsValid == Other.bIsValid;
	}
	return Min == Other.Min && Max == Other.Max;
}

FVector FBox::GetCenter() const
{
	return bIsValid ? (Min + Max) * 0.5 : FVector::ZeroVector;
}

FVector FBox::GetExtent() const
{
	return bIsValid ? (Max - Min) * 0.5 : FVector::ZeroVector;
}

FVector FBox::GetSize() const
{
	return bIsValid ? Max - Min : FVector::ZeroVector;
}

double FBox::GetVolume() const
{
	const FVector Size = GetSize();
	return Size.X * Size.Y * Size.Z;
}

bool FBox::IsInside(const FVector& Point) const
{
	return bIsValid && Point.X > Min.X && Point.X < Max.X && Point.Y > Min.Y && Point.Y < Max.Y && Point.Z > Min.Z
		&& Point.Z < Max.Z;
}

bool FBox::IsInsideOrOn(const FVector& Point) const
{
	return bIsValid && Point.X >= Min.X && Point.X <= Max.X && Point.Y >= Min.Y && Point.Y <= Max.Y && Point.Z >= Min.Z
		&& Point.Z <= Max.Z;
}

bool FBox::IsInside(const FBox& Other) const
{
	// Two opposite corners are enough for axis-aligned boxes. Other's flag is tested here because
	// its zero corners could lie inside; this box's flag is tested by the point overload.
	return Other.bIsValid && IsInside(Other.Min) && IsInside(Other.Max);
}

bool FBox::Intersect(const FBox& Other) const
{
	// IntersectXY also tests both validity flags. Z ranges 0..2 and 2..5 pass, since 0 <= 5 and 2
	// <= 2.
	return IntersectXY(Other) && Min.Z <= Other.Max.Z && Other.Min.Z <= Max.Z;
}

bool FBox::IntersectXY(const FBox& Other) const
{
	return bIsValid && Other.bIsValid && Min.X <= Other.Max.X && Other.Min.X <= Max.X && Min.Y <= Other.Max.Y
		&& Other.Min.Y <= Max.Y;
}

FBox FBox::Overlap(const FBox& Other) const
{
	if (!Intersect(Other))
	{
		return FBox();
	}
	// The larger Min and the smaller Max bound the common part: X ranges 0..4 and 3..9 give 3..4.
	// Boxes that only touch give a valid box of zero thickness.
	return FBox(ComponentMax(Min, Other.Min), ComponentMin(Max, Other.Max));
}

FBox FBox::ExpandBy(double W) const
{
	if (!bIsValid)
	{
		return *this;
	}
	return FBox(Min - W, Max + W);
}

FBox FBox::ShiftBy(const FVector& Offset) const
{
	if (!bIsValid)
	{
		return *this;
	}
	return FBox(Min + Offset, Max + Offset);
}

FBox FBox::TransformBy(const FTransform& Transform) const
{
	if (!bIsValid)
	{
		return *this;
	}
	FBox Result;
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		// Bits 0, 1 and 2 of Corner pick Min or Max for X, Y and Z: 5 (binary 101) is Max.X,
		// Min.Y, Max.Z. All eight are needed because a rotation can make any corner the extreme
		// one.
		const FVector Point((Corner & 1) != 0 ? Max.X : Min.X, (Corner & 2) != 0 ? Max.Y : Min.Y,
			(Corner & 4) != 0 ? Max.Z : Min.Z);
		Result += Transform.TransformPosition(Point);
	}
	return Result;
}

FVector FBox::GetClosestPointTo(const FVector& Point) const
{
	if (!bIsValid)
	{
		return Point;
	}
	return FVector(FMath::Clamp(Point.X, Min.X, Max.X), FMath::Clamp(Point.Y, Min.Y, Max.Y),
		FMath::Clamp(Point.Z, Min.Z, Max.Z));
}

double FBox::ComputeSquaredDistanceToPoint(const FVector& Point) const
{
	if (!bIsValid)
	{
		return 0.0;
	}
	return FVector::DistSquared(Point, GetClosestPointTo(Point));
}

FString FBox::ToString() const
{
	return FString::Printf(TEXT("IsValid=%s, Min=(%s), Max=(%s)"), bIsValid ? TEXT("true") : TEXT("false"),
		*Min.ToString(), *Max.ToString());
}
