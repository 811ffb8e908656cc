/*
 * Pins the rotation conventions of FQuat: multiplication order, agreement with FRotator, the
 * equality of q and -q, and interpolation between rotations. Results are compared within a
 * tolerance because they pass through trigonometric functions.
 */
#include "Core/Quat.h"

#include "Core/MathUtility.h"
#include "Core/Rotator.h"

#include <gtest/gtest.h>

namespace
{
constexpr double Tolerance = 1e-12;

TEST(FQuat, ProductAppliesTheRightOperandFirst)
{
	// The axis form takes radians, while FRotator takes degrees in the order pitch, yaw, roll.
	const FQuat Yaw90(FVector::UpVector, UE_DOUBLE_HALF_PI);
	const FQuat Pitch90 = FRotator(90, 0, 0).Quaternion();
	// Pitch first: +X goes up, then the yaw leaves it there.
	EXPECT_TRUE((Yaw90 * Pitch90).RotateVector(FVector(1, 0, 0)).Equals(FVector(0, 0, 1), Tolerance));
	// Yaw first: +X goes to +Y, which the pitch (about +Y) leaves in place.
	EXPECT_TRUE((Pitch90 * Yaw90).RotateVector(FVector(1, 0, 0)).Equals(FVector(0, 1, 0), Tolerance));
	EXPECT_TRUE(Yaw90.Equals(FRotator(0, 90, 0).Quaternion()));
	EXPECT_TRUE((Yaw90 * Yaw90.Inverse()).IsIdentity());
	EXPECT_TRUE(Yaw90.UnrotateVector(Yaw90.RotateVector(FVector(3, -4, 5))).Equals(FVector(3, -4, 5), Tolerance));
}

TEST(FQuat, OppositeSignsAreTheSameRotation)
{
	const FQuat Q = FRotator(10, 20, 30).Quaternion();
	// Negating all four components leaves the rotation unchanged, so comparison, distance and
	// conversion must all ignore the sign.
	const FQuat Negated(-Q.X, -Q.Y, -Q.Z, -Q.W);
	EXPECT_TRUE(Q.Equals(Negated));
	EXPECT_NEAR(Q.AngularDistance(Negated), 0.0, 1e-7);
	EXPECT_TRUE(Negated.Rotator().Equals(FRotator(10, 20, 30), 1e-9));
}

TEST(FQuat, SlerpAndNormalizeStayOnTheUnitSphere)
{
	const FQuat A = FRotator(0, 0, 0).Quaternion();
	const FQuat B = FRotator(0, 90, 0).Quaternion();
	// Halfway between yaw 0 and yaw 90 is yaw 45; the end fractions must return the inputs
	// themselves.
	EXPECT_TRUE(FQuat::Slerp(A, B, 0.5).Equals(FRotator(0, 45, 0).Quaternion(), 1e-9));
	EXPECT_TRUE(FQuat::Slerp(A, B, 0.0).Equals(A, 1e-12));
	EXPECT_TRUE(FQuat::Slerp(A, B, 1.0).Equals(B, 1e-12));
	EXPECT_NEAR(FQuat::Slerp(A, B, 0.3).Size(), 1.0, 1e-12);
	EXPECT_NEAR(A.AngularDistance(B), UE_DOUBLE_HALF_PI, 1e-9);

	FQuat Scaled(0, 0, 2, 0);
	Scaled.Normalize();
	EXPECT_EQ(Scaled, FQuat(0, 0, 1, 0));
	// A zero quaternion has no direction to scale, so Normalize falls back to the identity.
	FQuat Degenerate(0, 0, 0, 0);
	Degenerate.Normalize();
	EXPECT_EQ(Degenerate, FQuat::Identity);
}
} // namespace
