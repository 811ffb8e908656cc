/*
 * Checks that a transform scales, then rotates, then translates, and that its inverse undoes this.
 * Points with hand-worked results go through the forward and inverse calls first; composition is
 * then compared with applying the two transforms one after the other. The last test covers the
 * accessors and a scale with a zero axis.
 */
#include "Core/Transform.h"

#include "Core/RandomStream.h"

#include <gtest/gtest.h>

namespace
{
constexpr double Tolerance = 1e-9;

struct FPositionCase
{
	const char* Name;
	FTransform Transform;
	FVector Point;
	FVector Expected; // hand-computed: scale, then rotate, then translate
};

const FPositionCase PositionCases[] = {
	{"Identity", FTransform::Identity, FVector(1, 2, 3), FVector(1, 2, 3)},
	{"TranslateOnly", FTransform(FVector(10, -5, 2)), FVector(1, 2, 3), FVector(11, -3, 5)},
	// (1,1,1) * (2,3,4) = (2,3,4); yaw 90 sends (x,y) to (-y,x): (-3,2,4); plus (10,20,30).
	{"ScaledYawed", FTransform(FRotator(0, 90, 0), FVector(10, 20, 30), FVector(2, 3, 4)), FVector(1, 1, 1),
		FVector(7, 22, 34)},
	// (1,0,1) * (1,1,2) = (1,0,2); pitch 90 sends +X up and +Z back: (-2,0,1).
	{"ScaledPitched", FTransform(FRotator(90, 0, 0), FVector(0, 0, 0), FVector(1, 1, 2)), FVector(1, 0, 1),
		FVector(-2, 0, 1)},
	// Scale first: the scale acts along the local axes before the roll turns +Y to -Z.
	{"ScaledRolled", FTransform(FRotator(0, 0, 90), FVector(0, 0, 100), FVector(1, 5, 1)), FVector(0, 1, 0),
		FVector(0, 0, 95)},
};

TEST(FTransform, TransformPositionScalesThenRotatesThenTranslates)
{
	for (const FPositionCase& Case : PositionCases)
	{
		SCOPED_TRACE(Case.Name);
		const FVector Moved = Case.Transform.TransformPosition(Case.Point);
		EXPECT_TRUE(Moved.Equals(Case.Expected, Tolerance)) << Moved.ToString().ToUtf8();
		// The way back needs scales without a zero, which holds for the whole table.
		EXPECT_TRUE(Case.Transform.InverseTransformPosition(Moved).Equals(Case.Point, Tolerance));
		// TransformVector leaves out the translation, so the location is subtracted from the
		// expected point.
		const FVector Direction = Case.Transform.TransformVector(Case.Point);
		EXPECT_TRUE(Direction.Equals(Case.Expected - Case.Transform.GetLocation(), Tolerance));
	}
}

TEST(FTransform, CompositionAppliesTheLeftOperandFirst)
{
	const FTransform A(FRotator(0, 90, 0), FVector(100, 0, 0), FVector(2, 2, 2));
	const FTransform B(FRotator(0, 90, 0), FVector(0, 0, 50));
	// A: (1,0,0) -> (2,0,0) -> (0,2,0) -> (100,2,0); B: -> (-2,100,0) -> (-2,100,50).
	EXPECT_TRUE((A * B).TransformPosition(FVector(1, 0, 0)).Equals(FVector(-2, 100, 50), Tolerance));

	FRandomStream Stream(77);
	// Both scales must stay uniform: a rotation followed by a non-uniform scale gives a shear,
	// which one scale, rotation and translation cannot hold, and the equalities below would fail.
	const FTransform C(FRotator(10, 20, 30), FVector(5, 6, 7), FVector(3, 3, 3));
	const FTransform D(FRotator(-40, 150, 5), FVector(-1, 2, 9), FVector(0.5, 0.5, 0.5));
	for (int32 Index = 0; Index < 50; ++Index)
	{
		const FVector Point(Stream.FRandRange(-100, 100), Stream.FRandRange(-100, 100), Stream.FRandRange(-100, 100));
		EXPECT_TRUE((C * D).TransformPosition(Point).Equals(D.TransformPosition(C.TransformPosition(Point)), 1e-8));
		EXPECT_TRUE(C.Inverse().TransformPosition(C.TransformPosition(Point)).Equals(Point, 1e-8));
	}
	EXPECT_TRUE((C * C.Inverse()).Equals(FTransform::Identity, 1e-9));
}

TEST(FTransform, AccessorsAndDegenerateScale)
{
	// The Y scale of 0 flattens points onto a plane, so the original Y of a point cannot be
	// recovered.
	const FTransform T(FRotator(0, 45, 0), FVector(1, 2, 3), FVector(1, 0, 2));
	EXPECT_TRUE(T.Rotator().Equals(FRotator(0, 45, 0), 1e-9));
	EXPECT_EQ(T.GetScale3D(), FVector(1, 0, 2));
	// A zero scale axis cannot be inverted: it maps to 0 rather than to infinity or NaN.
	const FVector Back = T.InverseTransformPosition(FVector(5, 5, 5));
	EXPECT_FALSE(Back.ContainsNaN());
	EXPECT_EQ(Back.Y, 0.0);
	EXPECT_TRUE(T.GetUnitAxis(EAxis::X).Equals(FRotator(0, 45, 0).Vector(), Tolerance));
	// Yaw leaves Z alone, so the scaled axis is just (0,0,1) times the Z scale of 2.
	EXPECT_TRUE(T.GetScaledAxis(EAxis::Z).Equals(FVector(0, 0, 2), Tolerance));
}
} // namespace
