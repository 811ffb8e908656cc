/*
 * Drives a mech on a flat floor at fixed frame rates and checks how its per-frame update sets
 * speed, acceleration, camera, footsteps, landing lag, dashes and timers. A test sets state
 * directly or presses keys, advances time, then reads back the movement component, the mech's
 * state and the recorded sounds. Time advances in two ways: Frame and RunSeconds run whole frames
 * including movement, while a direct Mech->Tick runs the update alone. The cases inside one test
 * share one mech, so each must reset whatever the case before it could leave behind.
 */
#include "Korvanthel/Actors/KVPawn.h"

#include "Engine/CameraComponent.h"
#include "Engine/SpringArmComponent.h"
#include "Engine/StaticMeshComponent.h"
#include "Game/Actors/KVMechFixture.h"
#include "Movement/CharacterMovementComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Frame rates in Hz. Every test here runs once per entry, so behaviour that depends on the step
// length fails at one rate and passes at another.
constexpr int32 Rates[] = {30, 60, 120};

// GoogleTest accepts only unique suffixes of letters, digits and underscores, so 30 becomes
// "30Hz".
std::string RateName(const testing::TestParamInfo<int32>& Info)
{
	return std::to_string(Info.param) + "Hz";
}

class FKVPawnMovement : public FKVMechFixture, public testing::WithParamInterface<int32>
{
protected:
	void SetUp() override
	{
		FKVMechFixture::SetUp();
		SpawnFloor(FVector::ZeroVector, 40.0 * 350.0, 40.0 * 350.0);
		PlaceMech(FVector::ZeroVector, 0.0);
		Settle(GetParam());
		// Cleared last, so that sounds made while the mech settles do not enter a test's counts.
		ClearSounds();
	}

	float Step() const { return 1.0f / static_cast<float>(GetParam()); }
	void RunSeconds(double Seconds)
	{
		// Rounds to the nearest frame, because a product just below a whole number would lose a
		// frame if truncated; 1.5 s is 45 frames at 30 Hz.
		const int32 Count = static_cast<int32>(std::lround(Seconds * GetParam()));
		Frames(Count, Step());
	}
	UCharacterMovementComponent& Movement() { return *Mech->GetCharacterMovement(); }
};

// The Downed case also sets the sprint flag, which proves that being downed wins over sprinting.
// The expected 63 is 0.12 of 525, and the walk's 350 is two thirds of it.
TEST_P(FKVPawnMovement, SpeedLimitFollowsDownedSprintAndWalk)
{
	// The base build's Velocidad is 525 cm/s.
	struct FCase
	{
		const char* Name;
		bool bDowned;
		bool bSprinting;
		float Expected;
	};
	const FCase Cases[] = {{"Downed", true, true, 63.0f}, {"Sprint", false, true, 525.0f},
		{"Walk", false, false, 350.0f}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Mech->State.Downed = Case.bDowned;
		Mech->bSprinting = Case.bSprinting;
		Frame(Step());
		EXPECT_NEAR(Movement().MaxWalkSpeed, Case.Expected, 0.01f);
	}
}

// Hazards is a bit mask: 1 gives 0.9, and 3 adds the bit worth 0.85, so 0.9 * 0.85 = 0.765. Bit 4
// leaves acceleration alone. The base cancels the hazard factor but not the landing lag, which
// multiplies by 0.5 in either place: 0.9 * 0.5 = 0.45.
TEST_P(FKVPawnMovement, AccelerationTakesTheHazardFactorAndHalvesDuringTheLandingLag)
{
	const float Acceleration = Mech->Stats.Stats[EKVMechStat::Acceleration];
	struct FCase
	{
		const char* Name;
		bool bInBase;
		int32 Hazards;
		float LandingWait;
		float Factor;
	};
	const FCase Cases[] = {
		{"BaseIgnoresHazards", true, 3, 0.0f, 1.0f},
		{"Cold", false, 1, 0.0f, 0.9f},
		{"ColdAndMud", false, 3, 0.0f, 0.765f},
		{"Interference", false, 4, 0.0f, 1.0f},
		{"ColdDuringTheLandingLag", false, 1, 0.4f, 0.45f},
		{"LandingLagInTheBase", true, 1, 0.4f, 0.5f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		GameMode->bInBase = Case.bInBase;
		GI->Profile->Run.Hazards = Case.Hazards;
		// 0.4 s outlasts the longest single frame (1/30 s), so the lag is still running when the
		// acceleration is read.
		Mech->State.LandingWait = Case.LandingWait;
		Frame(Step());
		EXPECT_NEAR(Movement().MaxAcceleration, Acceleration * Case.Factor, 0.01f);
		// Braking keeps its full stat in every case; hazards and lag weaken only the acceleration.
		EXPECT_FLOAT_EQ(Movement().BrakingDecelerationWalking, Mech->Stats.Stats[EKVMechStat::Braking]);
	}
}

// Protection scales the loss and not the factor: cold takes 0.1, half protection leaves 0.05 of
// it, hence 0.95. The factor is asked for directly, so no frame has to run.
TEST_P(FKVPawnMovement, ColdProtectionSoftensTheColdFactor)
{
	GameMode->bInBase = false;
	GI->Profile->Run.Hazards = 1;
	Mech->Stats.Protections[0] = 0.5f;
	EXPECT_NEAR(GameMode->GetHazardAccelerationFactor(), 0.95f, 1e-6f);
}

// With a unit of 350 cm the limit is 175 cm; the drops of 210 cm and 140 cm lie on either side of
// it.
TEST_P(FKVPawnMovement, OnlyAFallOfMoreThanHalfAnHeightUnitLandsHard)
{
	struct FCase
	{
		const char* Name;
		double DropUnits;
		bool bHard;
	};
	const FCase Cases[] = {{"SixTenths", 0.6, true}, {"FourTenths", 0.4, false}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ClearSounds();
		// The hard landing runs first, and what is left of its lag could otherwise reach the soft
		// case, which expects zero.
		Mech->State.LandingWait = 0.0f;
		Mech->LandingBob = 0.0f;
		PlaceMech(FVector(0.0, 0.0, Case.DropUnits * 350.0), 0.0);
		int32 Frame = 0;
		// Stops on the first grounded frame, so the lag is read right where it starts. The 3 s cap
		// ends the loop for a mech that never lands, and the assertion after it reports that.
		for (; Frame < 3 * GetParam() && !Movement().IsMovingOnGround(); ++Frame)
		{
			// The loop counter hides the fixture's Frame method, so the call has to be qualified.
			FKVMechFixture::Frame(Step());
		}
		ASSERT_TRUE(Movement().IsMovingOnGround());
		EXPECT_EQ(CountSound(TEXT("Land")), Case.bHard ? 1 : 0);
		if (Case.bHard)
		{
			EXPECT_EQ(SoundNames()[0], FString(TEXT("/Game/Prototype/S_Land.S_Land@0.45")));
			// The lag starts at 0.5 s at the landing and counts down from the next update.
			EXPECT_GT(Mech->State.LandingWait, 0.5f - 1.5f * Step());
			EXPECT_LE(Mech->State.LandingWait, 0.5f);
			EXPECT_GT(Mech->LandingBob, 0.0f);
		}
		else
		{
			EXPECT_FLOAT_EQ(Mech->State.LandingWait, 0.0f);
		}
	}
}

// Notes the frames in which the count of step sounds rises and checks the gaps between them. At 30
// Hz a sprint gap must be 13 frames (0.433 s), the first count past 0.42 s. The walk's 0.6 s falls
// exactly on 18 frames, so 18 and 19 both pass.
TEST_P(FKVPawnMovement, FootstepsFollowTheWalkAndSprintSpacing)
{
	struct FCase
	{
		const char* Name;
		bool bSprint;
		bool bSamples;
		double SpacingSeconds; // the first frame count whose time exceeds 0.6 s (walk) or 0.42 s (sprint)
	};
	const FCase Cases[] = {{"Walk", false, false, 0.6}, {"Sprint", true, true, 0.42}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		GI->Preferences.TechnicalSamples = Case.bSamples;
		Mech->bSprinting = Case.bSprint;
		Press(TEXT("W"));
		// One second of movement before the sounds are cleared keeps the start from rest out of
		// the measured gaps.
		RunSeconds(1.0);
		ClearSounds();
		TArray<int32> StepFrames;
		for (int32 Index = 0; Index < 3 * GetParam(); ++Index)
		{
			const int32 Before = CountSound(TEXT("Step"));
			Frame(Step());
			if (CountSound(TEXT("Step")) > Before)
			{
				StepFrames.Add(Index);
			}
		}
		Release(TEXT("W"));
		// Lets the mech come to rest, so the next case does not begin with this one's speed.
		RunSeconds(1.5);
		// The first frame count whose summed time passes the spacing (a sum landing on it may go either way).
		ASSERT_GE(StepFrames.Num(), 3);
		for (int32 Index = 1; Index < StepFrames.Num(); ++Index)
		{
			const double Seconds = (StepFrames[Index] - StepFrames[Index - 1]) * static_cast<double>(Step());
			EXPECT_GE(Seconds, Case.SpacingSeconds - 1e-5);
			EXPECT_LE(Seconds - Step(), Case.SpacingSeconds + 1e-5);
		}
		// With technical samples on, each step brings one servo sound; with them off there is
		// none.
		EXPECT_EQ(CountSound(TEXT("Servo")), Case.bSamples ? CountSound(TEXT("Step")) : 0);
	}
}

// The targets are compared exactly, so the zoom has to land on them and not merely creep closer.
// The single frame after the aim ends must show a value strictly between 65 and 80, which rules
// out an instant jump.
TEST_P(FKVPawnMovement, CameraZoomsToTheAimTargetsAndSnaps)
{
	Mech->bAiming = true;
	RunSeconds(3.0);
	EXPECT_EQ(Mech->Camera->FieldOfView, 65.0f);
	EXPECT_FLOAT_EQ(Mech->Boom->TargetArmLength, 1.65f * 350.0f);
	Mech->bAiming = false;
	Frame(Step());
	EXPECT_GT(Mech->Camera->FieldOfView, 65.0f);
	EXPECT_LT(Mech->Camera->FieldOfView, 80.0f);
	RunSeconds(3.0);
	EXPECT_EQ(Mech->Camera->FieldOfView, 80.0f);
	EXPECT_FLOAT_EQ(Mech->Boom->TargetArmLength, 2.15f * 350.0f);
}

// The kick is set once and has to outlast both short updates: the first must hide it, the second
// must show it as a negative pitch.
TEST_P(FKVPawnMovement, ReducedMotionSwitchesLagOffAndStillsTheRecoil)
{
	Mech->FireKick = 1.0f;
	GI->Preferences.ReducedMotion = true;
	Mech->Tick(0.016f);
	EXPECT_FALSE(Mech->Boom->bEnableCameraLag);
	EXPECT_DOUBLE_EQ(Mech->Body[13]->GetRelativeRotation().Pitch, 0.0);
	GI->Preferences.ReducedMotion = false;
	Mech->Tick(0.016f);
	EXPECT_TRUE(Mech->Boom->bEnableCameraLag);
	EXPECT_LT(Mech->Body[13]->GetRelativeRotation().Pitch, 0.0);
}

// Each case sets exactly one reason for refusal. No frame runs between the press and the checks,
// so the timers can be compared exactly.
TEST_P(FKVPawnMovement, DashRefusalsLeaveEveryTimer)
{
	struct FCase
	{
		const char* Name;
		bool bDowned;
		float Protection;
		float DashWait;
		float DashTime;
	};
	const FCase Cases[] = {
		{"Downed", true, 0.0f, 0.0f, 0.0f},
		{"Protected", false, 0.5f, 0.0f, 0.0f},
		{"Recharging", false, 0.0f, 0.3f, 0.0f},
		{"Dashing", false, 0.0f, 0.0f, 0.1f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ClearSounds();
		Mech->State.Downed = Case.bDowned;
		Mech->State.Protection = Case.Protection;
		Mech->State.DashWait = Case.DashWait;
		Mech->State.DashTime = Case.DashTime;
		Mech->OnDash();
		EXPECT_EQ(Mech->DashSourceId, 0);
		EXPECT_EQ(Mech->State.DashWait, Case.DashWait);
		EXPECT_EQ(Mech->State.DashTime, Case.DashTime);
		EXPECT_EQ(CountSound(TEXT("Dash")), 0);
	}
}

TEST_P(FKVPawnMovement, DashFollowsTheFacingWithoutInputAndTheInputWithIt)
{
	struct FCase
	{
		const char* Name;
		double Yaw;
		const TCHAR* Keys[2];
		FVector Direction;
	};
	const double Diagonal = std::sqrt(0.5);
	const FCase Cases[] = {
		{"NoInputFacingPlusY", 90.0, {nullptr, nullptr}, FVector(0.0, 1.0, 0.0)},
		{"ForwardAndRightAtYawZero", 0.0, {TEXT("W"), TEXT("D")}, FVector(Diagonal, Diagonal, 0.0)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ClearSounds();
		PlaceMech(FVector::ZeroVector, Case.Yaw);
		// The previous case's dash leaves a recharge wait, which would make this press be refused.
		Mech->State.DashWait = 0.0f;
		Settle(GetParam());
		for (const TCHAR* Key : Case.Keys)
		{
			if (Key != nullptr)
			{
				Press(Key);
			}
		}
		// The held keys need one frame to arrive as movement input before the dash reads its
		// direction.
		Frame(Step());
		Mech->OnDash();
		EXPECT_NEAR(Mech->State.DashDirection.X, Case.Direction.X, 1e-6);
		EXPECT_NEAR(Mech->State.DashDirection.Y, Case.Direction.Y, 1e-6);
		EXPECT_EQ(Mech->State.DashDirection.Z, 0.0);
		EXPECT_FLOAT_EQ(Mech->State.DashTime, 0.2f);
		EXPECT_FLOAT_EQ(Mech->State.DashWait, 1.0f / Mech->Stats.Stats[EKVMechStat::DashRecoveryRate]);
		EXPECT_NE(Mech->DashSourceId, 0);
		ASSERT_EQ(SoundNames().Num(), 1);
		EXPECT_EQ(SoundNames()[0], FString(TEXT("/Game/Prototype/S_Dash.S_Dash@0.35")));
		const FVector Start = Mech->GetActorLocation();
		// Letting go of the keys now shows that the dash keeps the direction taken at the press
		// and needs no further input.
		for (const TCHAR* Key : Case.Keys)
		{
			if (Key != nullptr)
			{
				Release(Key);
			}
		}
		// DashTime is read before the frame's movement, so it shows 0 one frame after the motion ends.
		RunSeconds(0.2);
		Frame(Step());
		const FVector Moved = Mech->GetActorLocation() - Start;
		// A full dash covers about the Distancia dash stat along its direction, whatever the input scale.
		EXPECT_GT(Moved.Dot(Case.Direction), 0.9 * Mech->Stats.Stats[EKVMechStat::DashDistance]);
		EXPECT_EQ(Mech->State.DashTime, 0.0f);
		RunSeconds(1.5);
	}
}

// The dash is ended by the update, not by setting the flag, so one frame has to run. Both the
// stored id and the movement component's root motion source must be gone.
TEST_P(FKVPawnMovement, DownedEndsARunningDashAtOnce)
{
	Mech->OnDash();
	ASSERT_NE(Mech->DashSourceId, 0);
	Mech->State.Downed = true;
	Frame(Step());
	EXPECT_EQ(Mech->DashSourceId, 0);
	EXPECT_EQ(Mech->State.DashTime, 0.0f);
	EXPECT_FALSE(Movement().HasRootMotionSources());
}

// The mech is put at z = -2800 cm, far below the floor, with a dash requested before and after the
// move. One update must bring it back at rest, without a dash and with the start's facing. The odd
// health value of 42 shows that the return does not heal or reset the mech.
TEST_P(FKVPawnMovement, AMechPushedPastTheBaseWallReappearsAtTheBaseStart)
{
	Mech->State.Health = 42.0f;
	Mech->OnDash();
	PlaceMech(FVector(0.0, 0.0, -8.0 * 350.0), 30.0);
	Mech->OnDash();
	// The update alone, so the frame's movement does not pull the placed mech down yet.
	Mech->Tick(Step());
	const FVector Start = AKVPawn::GetBaseStartLocation(350.0f);
	EXPECT_NEAR(Mech->GetActorLocation().X, Start.X, 1e-6);
	EXPECT_NEAR(Mech->GetActorLocation().Y, Start.Y, 1e-6);
	EXPECT_NEAR(Mech->GetActorLocation().Z, Start.Z, 1e-6);
	EXPECT_TRUE(Mech->GetVelocity().IsNearlyZero(1e-9));
	EXPECT_EQ(Mech->DashSourceId, 0);
	EXPECT_FALSE(Movement().HasRootMotionSources());
	EXPECT_EQ(Controller->GetControlRotation(), FRotator(-8.0, 90.0, 0.0));
	EXPECT_DOUBLE_EQ(Mech->GetActorRotation().Yaw, 90.0);
	EXPECT_FLOAT_EQ(Mech->State.Health, 42.0f);
}

// Every timer starts at 3 s, above the longer update, so none reaches zero and hides an error.
// After the 2 s update each must read exactly 1 s, which fails if long updates are shortened.
TEST_P(FKVPawnMovement, DirectUpdatesAdvanceEveryTimerByExactlyTheirTime)
{
	for (const float Seconds : {0.49f, 2.0f})
	{
		SCOPED_TRACE(Seconds);
		FKVPlayerState& S = Mech->State;
		S.DashWait = S.MeleeWait = S.Protection = S.LandingWait = 3.0f;
		S.GuardTime = S.GuardWait = S.RadarTime = S.RadarWait = 3.0f;
		Mech->HitMarkerSeconds = 3.0f;
		Mech->Tick(Seconds);
		for (const float Timer : {S.DashWait, S.MeleeWait, S.Protection, S.LandingWait, S.GuardTime, S.GuardWait,
				 S.RadarTime, S.RadarWait, Mech->HitMarkerSeconds})
		{
			EXPECT_FLOAT_EQ(Timer, 3.0f - Seconds);
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Rates, FKVPawnMovement, testing::ValuesIn(Rates), RateName);
} // namespace
