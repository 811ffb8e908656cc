/*
 * Checks rotations, given as pitch, yaw and roll in degrees, against hand-derived axes, against
 * the quaternion form and against the ranges of a single angle. The first two tests fix the order
 * roll, then pitch, then yaw, and show that both forms turn vectors alike. Pitch at plus or minus
 * 90 has its own test, because the angles are not unique there and only the resulting rotation can
 * be compared. The rest covers wrapping, equality across full turns and text.
 */
#include "Core/Rotator.h"

#include "Core/Quat.h"
#include "Core/RandomStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr double Tolerance = 1e-12;
// Cosine of 30 degrees. It is computed at start-up, so it has to stay above AxesCases, which uses
// it and is initialised after it.
const double HalfRoot3 = std::sqrt(3.0) / 2.0;

struct FAxesCase
{
	const char* Name;
	FRotator Rotation;
	FVector Forward;
	FVector Right;
	FVector Up;
};

// Hand-derived: yaw turns +X toward +Y, pitch raises the nose, roll lowers the right side.
const FAxesCase AxesCases[] = {
	{"Identity", FRotator(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)},
	{"Yaw90", FRotator(0, 90, 0), FVector(0, 1, 0), FVector(-1, 0, 0), FVector(0, 0, 1)},
	{"Yaw180", FRotator(0, 180, 0), FVector(-1, 0, 0), FVector(0, -1, 0), FVector(0, 0, 1)},
	{"YawMinus90", FRotator(0, -90, 0), FVector(0, -1, 0), FVector(1, 0, 0), FVector(0, 0, 1)},
	{"Pitch90", FRotator(90, 0, 0), FVector(0, 0, 1), FVector(0, 1, 0), FVector(-1, 0, 0)},
	{"Pitch30", FRotator(30, 0, 0), FVector(HalfRoot3, 0, 0.5), FVector(0, 1, 0), FVector(-0.5, 0, HalfRoot3)},
	{"Roll90", FRotator(0, 0, 90), FVector(1, 0, 0), FVector(0, 0, -1), FVector(0, 1, 0)},
	{"PitchThenYaw", FRotator(30, 90, 0), FVector(0, HalfRoot3, 0.5), FVector(-1, 0, 0), FVector(0, -0.5, HalfRoot3)},
	{"RollThenYaw", FRotator(0, 90, 90), FVector(0, 1, 0), FVector(0, 0, -1), FVector(-1, 0, 0)},
	{"RollThenPitch", FRotator(30, 0, 90), FVector(HalfRoot3, 0, 0.5), FVector(0.5, 0, -HalfRoot3), FVector(0, 1, 0)},
};

TEST(FRotator, AxesFollowTheRollPitchYawOrder)
{
	for (const FAxesCase& Case : AxesCases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_TRUE(Case.Rotation.Vector().Equals(Case.Forward, Tolerance))
			<< Case.Rotation.Vector().ToString().ToUtf8();
		EXPECT_TRUE(Case.Rotation.GetRightVector().Equals(Case.Right, Tolerance))
			<< Case.Rotation.GetRightVector().ToString().ToUtf8();
		EXPECT_TRUE(Case.Rotation.GetUpVector().Equals(Case.Up, Tolerance))
			<< Case.Rotation.GetUpVector().ToString().ToUtf8();
		// Rotation is linear, so (1,2,3) must land on one Forward plus two Right plus three Up.
		// For Yaw90 that is (0,1,0) + (-2,0,0) + (0,0,3) = (-2,1,3).
		EXPECT_TRUE(Case.Rotation.RotateVector(FVector(1, 2, 3))
						.Equals(Case.Forward + Case.Right * 2.0 + Case.Up * 3.0, Tolerance));
		EXPECT_TRUE(Case.Rotation.GetUnitAxis(EAxis::Y).Equals(Case.Right, Tolerance));
	}
}

TEST(FRotator, QuaternionAgreesWithTheMatrixAndRoundTrips)
{
	FRandomStream Stream(2024);
	for (int32 Index = 0; Index < 200; ++Index)
	{
		// Pitch stops at 89 degrees either side, because at 90 yaw and roll turn about the same
		// line and the angle comparison below would have no unique answer.
		const FRotator Rotation(Stream.FRandRange(-89.0f, 89.0f), Stream.FRandRange(-179.0f, 180.0f),
			Stream.FRandRange(-179.0f, 180.0f));
		SCOPED_TRACE(Rotation.ToString().ToUtf8());
		const FQuat Quat = Rotation.Quaternion();
		const FVector Probe(1.5, -2.0, 0.75);
		EXPECT_TRUE(Quat.RotateVector(Probe).Equals(Rotation.RotateVector(Probe), 1e-9));
		EXPECT_TRUE(Rotation.UnrotateVector(Rotation.RotateVector(Probe)).Equals(Probe, 1e-9));
		EXPECT_TRUE(Quat.Rotator().Equals(Rotation, 1e-7)) << Quat.Rotator().ToString().ToUtf8();
		EXPECT_TRUE(Rotation.GetInverse().RotateVector(Rotation.RotateVector(Probe)).Equals(Probe, 1e-9));
	}
}

// At pitch 90 a roll counts as the opposite yaw, so (90,30,10) is the same rotation as (90,20,0);
// at pitch -90 it adds, giving (-90,40,0). The angles therefore differ from the input, and a
// rotated probe is compared instead.
TEST(FRotator, StraightUpFoldsRollIntoYawWithoutChangingTheRotation)
{
	const FRotator Rotations[] = {FRotator(90, 30, 10), FRotator(-90, 30, 10), FRotator(90, 0, 0)};
	for (const FRotator& Rotation : Rotations)
	{
		SCOPED_TRACE(Rotation.ToString().ToUtf8());
		const FRotator Back = Rotation.Quaternion().Rotator();
		EXPECT_FALSE(Back.ContainsNaN());
		EXPECT_NEAR(Back.Roll, 0.0, 1e-9);
		const FVector Probe(0.3, -1.2, 2.0);
		EXPECT_TRUE(Back.RotateVector(Probe).Equals(Rotation.RotateVector(Probe), 1e-6));
	}
}

struct FAxisCase
{
	double Input;
	double Normalized;
	double Clamped;
};

TEST(FRotator, NormalizeAndClampRanges)
{
	// NormalizeAxis yields values above -180 up to and including 180, so -180 becomes 180.
	// ClampAxis yields 0 up to but not including 360. The last row is the edge: -1e-14 + 360
	// rounds to exactly 360.0 in a double, which is outside the range, so 0 is expected.
	const FAxisCase Cases[] = {
		{0.0, 0.0, 0.0},
		{180.0, 180.0, 180.0},
		{-180.0, 180.0, 180.0},
		{190.0, -170.0, 190.0},
		{-10.0, -10.0, 350.0},
		{360.0, 0.0, 0.0},
		{-720.0, 0.0, 0.0},
		{-1e-14, -1e-14, 0.0},
	};
	for (const FAxisCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Input);
		EXPECT_NEAR(FRotator::NormalizeAxis(Case.Input), Case.Normalized, 1e-12);
		const double Clamped = FRotator::ClampAxis(Case.Input);
		EXPECT_GE(Clamped, 0.0);
		EXPECT_LT(Clamped, 360.0);
		EXPECT_NEAR(Clamped, Case.Clamped, 1e-12);
	}
	EXPECT_EQ(FRotator(370, -190, 540).GetNormalized(), FRotator(10, 170, 180));
	EXPECT_EQ(FRotator(-90, 450, 0).Clamp(), FRotator(270, 90, 0));
}

TEST(FRotator, EqualsComparesAnglesModuloFullTurns)
{
	// These yaws are a full 360 apart, so the difference has to be wrapped before it meets the
	// tolerance.
	EXPECT_TRUE(FRotator(0, 359.99995, 0).Equals(FRotator(0, -0.00005, 0)));
	EXPECT_TRUE(FRotator(0, 180, 0).Equals(FRotator(0, -180, 0)));
	EXPECT_FALSE(FRotator(0, 10, 0).Equals(FRotator(0, 10.001, 0)));
	EXPECT_TRUE(FRotator(0, 10, 0).Equals(FRotator(0, 10.001, 0), 0.01));
	EXPECT_TRUE(FRotator(0, 720, -360).IsNearlyZero());
	EXPECT_TRUE(FRotator(std::nan(""), 0, 0).ContainsNaN());
	EXPECT_EQ(FRotator(-55, -35, 0).ToString(), TEXT("P=-55.000000 Y=-35.000000 R=0.000000"));
}
} // namespace
