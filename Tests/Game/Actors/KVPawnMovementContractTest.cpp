// The movement contract of the mech's three pairs of feet at 30, 60 and 120 frames per second: the jump reaches
// the declared Salto, the dash covers the declared distance and then brakes within the analytic tail, a press
// during the cooldown changes nothing, a wall stops the dash, and an air dash saved through the profile's
// save-game bytes and restored goes on exactly where it was.

#include "Korvanthel/Actors/KVPawn.h"

#include "CoreUObject/SaveGameSystem.h"
#include "Game/Actors/KVMechFixture.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Data/KVProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr double H = 350.0;

struct FFeetCase
{
	const char* Name;
	int32 LeftDesign;
	int32 RightDesign;
	int32 Rate;
};

const FFeetCase FeetCases[] = {
	{"BaseFeet30Hz", 2, 3, 30},
	{"BaseFeet60Hz", 2, 3, 60},
	{"BaseFeet120Hz", 2, 3, 120},
	{"AgileFeet30Hz", 40, 41, 30},
	{"AgileFeet60Hz", 40, 41, 60},
	{"AgileFeet120Hz", 40, 41, 120},
	{"JumpFeet30Hz", 42, 43, 30},
	{"JumpFeet60Hz", 42, 43, 60},
	{"JumpFeet120Hz", 42, 43, 120},
};

// How far braking from Speed carries the mech: constant deceleration c plus friction d (dv/dt = -c - d v).
double BrakingTail(double Speed, double Deceleration, double Friction)
{
	if (Deceleration <= 0.0)
	{
		return 10.0 * H;
	}
	if (Friction <= 0.001)
	{
		return Speed * Speed / (2.0 * Deceleration);
	}
	return Speed / Friction - Deceleration / (Friction * Friction) * std::log(Friction * Speed / Deceleration + 1.0);
}

class FKVPawnMovementContract : public FKVMechFixture, public testing::WithParamInterface<FFeetCase>
{
protected:
	void SetUp() override
	{
		FKVMechFixture::SetUp();
		FKVLoadout Loadout = KVMechTest::MakeBaseLoadout();
		Loadout.Slots[2].Part = GetParam().LeftDesign;
		Loadout.Slots[3].Part = GetParam().RightDesign;
		Mech->ApplyBuild(Loadout, TArray<FKVModCopy>());
		ASSERT_TRUE(Mech->Stats.Valid);
		SpawnFloor(FVector::ZeroVector, 60.0 * H, 60.0 * H);
		PlaceMech(FVector::ZeroVector, 0.0);
	}

	float Step() const { return 1.0f / static_cast<float>(GetParam().Rate); }
	UCharacterMovementComponent& Movement() { return *Mech->GetCharacterMovement(); }
	void StopAndFace(double Yaw)
	{
		Movement().StopMovementImmediately();
		Controller->SetControlRotation(FRotator(0.0, Yaw, 0.0));
		Mech->SetActorRotation(FRotator(0.0, Yaw, 0.0));
	}
	// Frames until the mech stands on the ground again after leaving it, at most MaxSeconds; the highest z seen.
	double JumpAndMeasure(double MaxSeconds, bool bAirDashAndRestore)
	{
		const double StartZ = Mech->GetActorLocation().Z;
		double HighestZ = StartZ;
		bool bLeftGround = false;
		bool bDashed = false;
		bool bRestored = false;
		Mech->OnJump();
		double Clock = 0.0;
		while (Clock < MaxSeconds)
		{
			Frame(Step());
			Clock += Step();
			HighestZ = std::max(HighestZ, Mech->GetActorLocation().Z);
			bLeftGround = bLeftGround || Movement().IsFalling();
			if (Clock > 0.05)
			{
				Mech->OnJumpReleased();
			}
			if (bAirDashAndRestore && Clock > 0.1 && !bDashed)
			{
				Mech->OnDash();
				bDashed = true;
			}
			if (bAirDashAndRestore && Clock > 0.18 && !bRestored)
			{
				SaveAndRestoreMidFlight();
				bRestored = true;
			}
			if (bLeftGround && Clock > 0.2 && Movement().IsMovingOnGround())
			{
				break;
			}
		}
		EXPECT_TRUE(bLeftGround);
		EXPECT_TRUE(Movement().IsMovingOnGround());
		return HighestZ - StartZ;
	}
	void SaveAndRestoreMidFlight()
	{
		const FKVPlayerState Before = Mech->CaptureState();
		GI->Profile->Run.Player = Before;
		TArray<uint8> Bytes;
		ASSERT_TRUE(FSaveGameSystem::SaveGameToMemory(GI->Profile, Bytes));
		const UKVProfile* Loaded = Cast<UKVProfile>(FSaveGameSystem::LoadGameFromMemory(Bytes));
		ASSERT_NE(Loaded, nullptr);
		// A freshly spawned mech's state before the restore.
		Movement().SetMovementMode(MOVE_Walking);
		Movement().StopMovementImmediately();
		Mech->RestoreState(Loaded->Run.Player);
		const FKVPlayerState After = Mech->CaptureState();
		EXPECT_GT(Before.DashTime, 0.0f);
		EXPECT_LT(Before.DashTime, 0.2f);
		EXPECT_NEAR(After.DashTime, Before.DashTime, 0.001f);
		EXPECT_NEAR(After.DashWait, Before.DashWait, 0.001f);
		for (int32 Axis = 0; Axis < 3; ++Axis)
		{
			EXPECT_NEAR(After.Location[Axis], Before.Location[Axis], 0.01);
			EXPECT_NEAR(After.Velocity[Axis], Before.Velocity[Axis], 0.01);
		}
	}
};

TEST_P(FKVPawnMovementContract, JumpDashBrakeCooldownWallAndAirDashRestoreMeetTheirBudgets)
{
	const int32 Rate = GetParam().Rate;
	const double Jump = Mech->Stats.Stats[EKVMechStat::Jump];
	const double DashDistance = Mech->Stats.Stats[EKVMechStat::DashDistance];
	Settle(Rate);
	Frames(static_cast<int32>(0.3 * Rate), Step());
	ASSERT_TRUE(Movement().IsMovingOnGround());

	// The jump.
	const double Measured = JumpAndMeasure(3.0, false);
	EXPECT_GT(Measured, 0.8 * Jump);
	EXPECT_LT(Measured, 1.1 * Jump + 2.0);

	// The dash and its braking tail, with no movement input.
	StopAndFace(0.0);
	Frames(static_cast<int32>(0.3 * Rate), Step());
	const double StartX = Mech->GetActorLocation().X;
	Mech->OnDash();
	double Mark = -1.0;
	double Tail = 0.0;
	for (int32 Frame = 0; Frame * Step() <= 1.2 + 1e-6; ++Frame)
	{
		FKVMechFixture::Frame(Step());
		if (Mech->CaptureState().DashTime <= 1e-4f && Mark < 0.0)
		{
			Mark = Mech->GetActorLocation().X - StartX;
			const double Friction = Movement().GroundFriction * Movement().BrakingFrictionFactor;
			Tail = BrakingTail(Movement().Velocity.Size2D(), Movement().BrakingDecelerationWalking, Friction);
		}
	}
	const double Settled = Mech->GetActorLocation().X - StartX;
	EXPECT_GE(Mark, 0.9 * DashDistance - 2.0);
	EXPECT_LE(Mark, 1.1 * DashDistance + 2.0);
	EXPECT_LT(Movement().Velocity.Size2D(), 0.01 * H);
	EXPECT_LE(Settled, 1.25 * Tail + Mark + 0.04 * H);
	EXPECT_GE(Settled, Mark - 2.0);

	// A press during the cooldown leaves the wait exactly.
	const float Wait = Mech->State.DashWait;
	ASSERT_GT(Wait, 0.0f);
	Mech->OnDash();
	EXPECT_EQ(Mech->State.DashTime, 0.0f);
	EXPECT_EQ(Mech->State.DashWait, Wait);

	// A wall 0.6 H ahead stops the dash.
	StopAndFace(0.0);
	const FVector WallStart = Mech->GetActorLocation();
	SpawnBlock(WallStart + FVector(0.6 * H, 0.0, 0.0), FVector(0.1 * H, 3.0 * H, 3.0 * H));
	Mech->State.DashWait = 0.0f;
	Mech->OnDash();
	Frames(Rate + 1, Step());
	const double IntoWall = Mech->GetActorLocation().X - WallStart.X;
	EXPECT_GE(IntoWall, -2.0);
	EXPECT_LT(IntoWall, 0.5 * H);

	// An air dash along the wall, saved and restored mid-flight, keeps the jump.
	StopAndFace(90.0);
	Mech->State.DashWait = 0.0f;
	const double AirJump = JumpAndMeasure(4.0, true);
	EXPECT_GT(AirJump, 0.8 * Jump);
	EXPECT_LT(AirJump, 1.12 * Jump + 2.0);
}

INSTANTIATE_TEST_SUITE_P(Table, FKVPawnMovementContract, testing::ValuesIn(FeetCases),
	[](const testing::TestParamInfo<FFeetCase>& Info) { return std::string(Info.param.Name); });
} // namespace
