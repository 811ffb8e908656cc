/*
 * Checks vector arithmetic, above all where a direction may not exist: zero, very short, NaN or
 * infinite input. Normalising gives a zero vector there, and the tolerance decides how short is
 * too short. The other tests cover forms that ignore height, products, clamping and the conversion
 * from a direction to a rotation, which is turned back into a vector as a cross-check.
 */
#include "Core/Vector.h"

#include "Core/Rotator.h"
#include "Core/Vector2D.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr double Tolerance = 1e-12;
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

struct FSafeNormalCase
{
	const char* Name;
	FVector Input;
	FVector Expected;
};

// The default limit is a length of 1e-4, bracketed by the rows at 0.99e-4 and 1.01e-4. NaN and
// infinity also give zero. (3,0,-4) has length 5, hence (0.6,0,-0.8).
const FSafeNormalCase SafeNormalCases[] = {
	{"Zero", FVector(0, 0, 0), FVector(0, 0, 0)},
	{"JustBelowLimit", FVector(0.99e-4, 0, 0), FVector(0, 0, 0)},
	{"JustAboveLimit", FVector(0, 1.01e-4, 0), FVector(0, 1, 0)},
	{"Diagonal", FVector(3, 0, -4), FVector(0.6, 0, -0.8)},
	{"NaNComponent", FVector(Nan, 1, 0), FVector(0, 0, 0)},
	{"InfiniteComponent", FVector(Infinity, 1, 0), FVector(0, 0, 0)},
};

TEST(FVector, SafeNormalIsZeroBelowOneTenThousandth)
{
	for (const FSafeNormalCase& Case : SafeNormalCases)
	{
		SCOPED_TRACE(Case.Name);
		const FVector Normal = Case.Input.GetSafeNormal();
		EXPECT_TRUE(Normal.Equals(Case.Expected, Tolerance)) << Normal.ToString().ToUtf8();
	}
	// 0.6e-4 on each of three axes is about 1.04e-4 long, 0.5e-4 about 0.87e-4: the length decides, not a component.
	EXPECT_FALSE(FVector(0.6e-4, 0.6e-4, 0.6e-4).GetSafeNormal().IsZero());
	EXPECT_TRUE(FVector(0.5e-4, 0.5e-4, 0.5e-4).GetSafeNormal().IsZero());
}

TEST(FVector, AZeroLengthHasNoDirectionEvenWithoutATolerance)
{
	// Collision and movement ask for the direction between two closest points with a tolerance of 0; for two
	// points that coincide (capsules with the same centre) it must be zero, never NaN.
	for (const double Tolerance0 : {0.0, -1.0})
	{
		SCOPED_TRACE(Tolerance0);
		EXPECT_EQ(FVector(0, 0, 0).GetSafeNormal(Tolerance0), FVector(0, 0, 0));
		EXPECT_EQ(FVector(0, 0, 7).GetSafeNormal2D(Tolerance0), FVector(0, 0, 0));
		EXPECT_EQ(FVector(-0.0, 0, 0).GetSafeNormal(Tolerance0), FVector(0, 0, 0));
		EXPECT_EQ(FVector2D(0, 0).GetSafeNormal(Tolerance0), FVector2D(0, 0));
		FVector Zero(0, 0, 0);
		EXPECT_FALSE(Zero.Normalize(Tolerance0));
		EXPECT_FALSE(Zero.ContainsNaN());
		// Tiny but not zero still has its direction.
		EXPECT_TRUE(FVector(1e-150, 0, 0).GetSafeNormal(Tolerance0).Equals(FVector(1, 0, 0), Tolerance));
		// Squares of numbers near 1e-150 are near 1e-300, still inside the normal double range, so
		// the length survives: 9e-300 + 16e-300 has the root 5e-150.
		EXPECT_TRUE(FVector(0, 3e-150, 4e-150).GetSafeNormal(Tolerance0).Equals(FVector(0, 0.6, 0.8), Tolerance));
	}
}

TEST(FVector, HorizontalFormsIgnoreHeight)
{
	const FVector V(3, 4, 100);
	EXPECT_EQ(V.GetHorizontal(), FVector(3, 4, 0));
	EXPECT_DOUBLE_EQ(V.Size2D(), 5.0);
	EXPECT_DOUBLE_EQ(V.SizeSquared2D(), 25.0);
	EXPECT_TRUE(V.GetSafeNormal2D().Equals(FVector(0.6, 0.8, 0), Tolerance));
	EXPECT_TRUE(FVector(0, 0, 5).GetSafeNormal2D().IsZero());
	EXPECT_DOUBLE_EQ(FVector::Dist2D(FVector(1, 1, 0), FVector(4, 5, -50)), 5.0);
	EXPECT_DOUBLE_EQ(FVector::DistSquared(FVector(1, 1, 1), FVector(2, 3, 4)), 14.0);
}

TEST(FVector, DotAndCrossFollowTheRightHandedRule)
{
	EXPECT_EQ(FVector::CrossProduct(FVector::ForwardVector, FVector::RightVector), FVector::UpVector);
	// ^ is the cross product and | the dot product. Both bind more loosely than + and ==, so mixed
	// expressions need parentheses.
	EXPECT_EQ(FVector::RightVector ^ FVector::UpVector, FVector::ForwardVector);
	EXPECT_EQ(FVector(1, 2, 3).Cross(FVector(4, 5, 6)), FVector(-3, 6, -3));
	EXPECT_DOUBLE_EQ(FVector(1, 2, 3) | FVector(4, -5, 6), 12.0);
	EXPECT_DOUBLE_EQ(FVector::DotProduct(FVector(1, 2, 3), FVector(1, 2, 3)), 14.0);
	EXPECT_EQ(FVector(1, 2, 3) * FVector(2, 3, 4), FVector(2, 6, 12));
	EXPECT_EQ(2.0 * FVector(1, 2, 3) - FVector(1, 1, 1) / 1.0, FVector(1, 3, 5));
}

TEST(FVector, ClampedToMaxSizeKeepsTheDirection)
{
	EXPECT_TRUE(FVector(30, 0, 40).GetClampedToMaxSize(10).Equals(FVector(6, 0, 8), Tolerance));
	EXPECT_EQ(FVector(3, 0, 4).GetClampedToMaxSize(10), FVector(3, 0, 4));
	// A maximum below the 1e-4 direction limit gives zero, not a very short vector.
	EXPECT_TRUE(FVector(3, 0, 4).GetClampedToMaxSize(0.5e-4).IsZero());
	// Only the horizontal part is scaled: (30,40) has length 50 and shrinks by 5/50, while Z keeps
	// its 7.
	EXPECT_TRUE(FVector(30, 40, 7).GetClampedToMaxSize2D(5).Equals(FVector(3, 4, 7), Tolerance));
}

struct FRotationCase
{
	const char* Name;
	FVector Direction;
	FRotator Expected;
};

// Roll is 0 throughout, since a direction says nothing about turning around itself. In DiagonalUp
// the horizontal length is the square root of 2, equal to the height, so pitch is 45. Straight
// down leaves yaw open, and 0 is expected.
const FRotationCase RotationCases[] = {
	{"Forward", FVector(5, 0, 0), FRotator(0, 0, 0)},
	{"Right", FVector(0, 2, 0), FRotator(0, 90, 0)},
	{"Back", FVector(-1, 0, 0), FRotator(0, 180, 0)},
	{"DiagonalUp", FVector(1, 1, 1.4142135623730951), FRotator(45, 45, 0)},
	{"StraightDown", FVector(0, 0, -3), FRotator(-90, 0, 0)},
	{"Zero", FVector(0, 0, 0), FRotator(0, 0, 0)},
};

TEST(FVector, RotationPointsAlongTheVector)
{
	for (const FRotationCase& Case : RotationCases)
	{
		SCOPED_TRACE(Case.Name);
		const FRotator Rotation = Case.Direction.Rotation();
		EXPECT_TRUE(Rotation.Equals(Case.Expected, 1e-9)) << Rotation.ToString().ToUtf8();
		// The zero vector gets the identity rotation, whose Vector() is (1,0,0), so it cannot
		// match a zero normal.
		if (!Case.Direction.IsZero())
		{
			EXPECT_TRUE(Rotation.Vector().Equals(Case.Direction.GetSafeNormal(), 1e-12));
		}
	}
}

TEST(FVector, QueriesAndText)
{
	EXPECT_TRUE(FVector(Nan, 0, 0).ContainsNaN());
	// Infinity counts as NaN here, so the check really means not finite.
	EXPECT_TRUE(FVector(0, -Infinity, 0).ContainsNaN());
	EXPECT_FALSE(FVector(1, 2, 3).ContainsNaN());
	EXPECT_TRUE(FVector(1e-5, -1e-5, 0).IsNearlyZero());
	EXPECT_FALSE(FVector(1e-5, -1e-5, 0).IsZero());
	EXPECT_TRUE(FVector(1, 2, 3).Equals(FVector(1.00005, 2, 3)));
	EXPECT_FALSE(FVector(1, 2, 3).Equals(FVector(1.0002, 2, 3)));
	EXPECT_EQ(FVector(1.5, -2, 1000.0625).ToString(), TEXT("X=1.500 Y=-2.000 Z=1000.062"));
	EXPECT_EQ(FVector2D(3, 4).ToString(), TEXT("X=3.000 Y=4.000"));
	EXPECT_DOUBLE_EQ(FVector2D(3, 4).Size(), 5.0);
	EXPECT_TRUE(FVector2D(1e-5, 0).GetSafeNormal().IsZero());
	// 0.0 and -0.0 compare equal, so their hashes have to match or a map lookup could miss.
	EXPECT_EQ(GetTypeHash(FVector(0.0, 1, 2)), GetTypeHash(FVector(-0.0, 1, 2)));
}
} // namespace
