/*
 * Checks FBox, an axis-aligned box, by growing, comparing, intersecting and transforming small
 * boxes whose results can be worked out by hand. The empty box recurs throughout: it is invalid,
 * adds nothing to another box, intersects nothing and stays invalid when transformed. The tests
 * share no state and can run in any order.
 */
#include "Core/Box.h"

#include "Core/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(FBox, GrowsFromEmptyToExactlyWhatWasAdded)
{
	FBox Box;
	EXPECT_FALSE(Box.IsValid());
	EXPECT_EQ(Box.GetCenter(), FVector::ZeroVector);
	// The first point becomes both corners. Were the origin counted in, Min would be (0, 0, 0).
	Box += FVector(1, 2, 3);
	ASSERT_TRUE(Box.IsValid());
	EXPECT_EQ(Box.Min, FVector(1, 2, 3));
	EXPECT_EQ(Box.Max, FVector(1, 2, 3));
	Box += FVector(-1, 5, 0);
	EXPECT_EQ(Box.Min, FVector(-1, 2, 0));
	EXPECT_EQ(Box.Max, FVector(1, 5, 3));
	EXPECT_EQ(Box.GetCenter(), FVector(0, 3.5, 1.5));
	EXPECT_EQ(Box.GetExtent(), FVector(1, 1.5, 1.5));

	// Adding an empty box changes nothing; adding to an empty box copies.
	const FBox Before = Box;
	Box += FBox();
	EXPECT_EQ(Box, Before);
	FBox Empty;
	Empty += Before;
	EXPECT_EQ(Empty, Before);

	const FVector Points[] = {FVector(0, 0, 0), FVector(4, -2, 1), FVector(1, 1, -3)};
	EXPECT_EQ(FBox(Points, 3), FBox(FVector(0, -2, -3), FVector(4, 1, 1)));
	EXPECT_FALSE(FBox(Points, 0).IsValid());
	// The sign of an extent is dropped: -1 along X still gives 9 to 11, not a reversed box.
	EXPECT_EQ(FBox::BuildAABB(FVector(10, 0, 0), FVector(-1, 2, 3)), FBox(FVector(9, -2, -3), FVector(11, 2, 3)));
}

struct FPointCase
{
	const char* Name;
	FVector Point;
	bool bInside;
	bool bInsideOrOn;
};

TEST(FBox, InsideIsStrictAndTouchingBoxesIntersect)
{
	const FBox Box(FVector(0, 0, 0), FVector(10, 10, 10));
	const FPointCase Cases[] = {
		{"Centre", FVector(5, 5, 5), true, true},
		{"OnFace", FVector(10, 5, 5), false, true},
		{"OnCorner", FVector(0, 0, 0), false, true},
		{"Outside", FVector(5, 5, 10.001), false, false},
	};
	for (const FPointCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Box.IsInside(Case.Point), Case.bInside);
		EXPECT_EQ(Box.IsInsideOrOn(Case.Point), Case.bInsideOrOn);
	}
	// Sharing a single corner is enough, although IsInside is strict.
	EXPECT_TRUE(Box.Intersect(FBox(FVector(10, 10, 10), FVector(20, 20, 20))));
	EXPECT_FALSE(Box.Intersect(FBox(FVector(10.5, 0, 0), FVector(20, 20, 20))));
	EXPECT_FALSE(Box.Intersect(FBox()));
	// Z is left out: the other box lies 40 above this one.
	EXPECT_TRUE(Box.IntersectXY(FBox(FVector(5, 5, 50), FVector(6, 6, 60))));
	// Larger minimum and smaller maximum on each axis: X 5 to 10, Y 0 to 5, Z 2 to 3.
	EXPECT_EQ(Box.Overlap(FBox(FVector(5, -5, 2), FVector(15, 5, 3))), FBox(FVector(5, 0, 2), FVector(10, 5, 3)));
	EXPECT_FALSE(Box.Overlap(FBox(FVector(11, 0, 0), FVector(12, 1, 1))).IsValid());
	// 3 past X and 4 past Y, with Z inside: 9 + 16 + 0 = 25.
	EXPECT_DOUBLE_EQ(Box.ComputeSquaredDistanceToPoint(FVector(13, 14, 5)), 25.0);
	EXPECT_EQ(Box.ComputeSquaredDistanceToPoint(FVector(1, 1, 1)), 0.0);
}

TEST(FBox, TransformByBoundsTheRotatedCorners)
{
	const FBox Cube(FVector(-1, -1, -1), FVector(1, 1, 1));
	// Scale applies first, then rotation, then translation: corner (1, 1) becomes (2, 2), and the
	// yaw turns it onto an axis at 2 * sqrt(2), about 2.83 from the centre.
	const FBox Turned = Cube.TransformBy(FTransform(FRotator(0, 45, 0), FVector(100, 0, 0), FVector(2, 2, 1)));
	const double HalfDiagonal = 2.0 * std::sqrt(2.0);
	EXPECT_TRUE(Turned.Min.Equals(FVector(100 - HalfDiagonal, -HalfDiagonal, -1), 1e-9));
	EXPECT_TRUE(Turned.Max.Equals(FVector(100 + HalfDiagonal, HalfDiagonal, 1), 1e-9));
	EXPECT_FALSE(FBox().TransformBy(FTransform::Identity).IsValid());
	// Grows on both sides: 2 + 2 * 1 = 4.
	EXPECT_EQ(Cube.ExpandBy(1).GetSize(), FVector(4, 4, 4));
	EXPECT_EQ(Cube.ShiftBy(FVector(1, 0, 0)).GetCenter(), FVector(1, 0, 0));
}
} // namespace
