// The movement component's rules one at a time: input, acceleration and braking on the ground, air control,
// launches, jumps, controllers and activation, sub-stepping and manual updates, and root-motion sources.

#include "Engine/Movement/MovementTestFixture.h"

#include "Engine/Controller.h"
#include "Engine/PlayerController.h"

#include <string>

namespace
{
using namespace MovementTest;

// Allowed for speeds the rules predict exactly, so only floating-point rounding may separate the
// measured value from the expected one.
constexpr double SpeedToleranceCmPerSec = 1.e-6;
constexpr double GravityCmPerSec2 = 980.0;

// Gives the tests mechs that do not disturb each other. Each test runs on a fresh fixture, so the
// floor pointer and the mech count start again from null and zero.
class FCharacterMovementComponentTest : public FMovementFixture
{
protected:
	// A mech standing on a wide floor.
	ACharacter* SpawnStandingMech(int32 Rate = 60)
	{
		// The floor is made on the first call only; later mechs of the same test stand on the same
		// one, and tests that stay in the air have none.
		if (Floor == nullptr)
		{
			Floor = SpawnFloor(FVector::ZeroVector, 20000.0, 20000.0);
		}
		// Slots fill a grid of six per row, 3000 cm apart: slot 7 stands at X = -8000 + 3000 * 1 =
		// -5000 and Y = -5000. The sixth row, slots 30 to 35, is at Y = 7000. A mech that runs
		// along X heads for the next slot, so a run must stay well below the spacing.
		const int32 Slot = NumMechs++;
		const FVector Place(-8000.0 + 3000.0 * (Slot % 6), -8000.0 + 3000.0 * (Slot / 6), StandingZ(FloorTopZ));
		ACharacter* Mech = SpawnMech(Place);
		Settle(*Mech, Rate);
		return Mech;
	}

	// A mech high above anything, falling.
	ACharacter* SpawnFallingMech(double Height = 50000.0)
	{
		// Takes its slot from the same counter as the standing mechs, but on a line at Y = 30000,
		// away from their grid. Falling 50000 cm from rest takes about 10 s, far longer than the
		// falls in these tests.
		ACharacter* Mech = SpawnMech(FVector(3000.0 * NumMechs++, 30000.0, Height));
		Mech->GetCharacterMovement()->SetMovementMode(MOVE_Falling);
		return Mech;
	}

	// Advances the world, so the other characters in it move as well, not just the one given the
	// input.
	void Run(ACharacter& Mech, const FVector& Input, double Seconds, int32 Rate)
	{
		// Adding 0.5 rounds to the nearest frame, so a product that falls a hair below a whole
		// number is not cut short: 0.2 s at 60 Hz gives 12 frames, never 11.
		for (int32 Frame = 0; Frame < static_cast<int32>(Seconds * Rate + 0.5); ++Frame)
		{
			// An update consumes the input, so it is added again before each frame. A zero vector
			// is not added at all, which leaves the character truly without input.
			if (!Input.IsZero())
			{
				Mech.AddMovementInput(Input, 1.0f);
			}
			Tick(Rate);
		}
	}

	AStaticMeshActor* Floor = nullptr;
	// Counts standing and falling mechs together, so no slot is handed out twice in a test.
	int32 NumMechs = 0;
};

TEST_F(FCharacterMovementComponentTest, InputIsSummedClampedToOneAndConsumedEachUpdate)
{
	ACharacter* Mech = SpawnStandingMech();
	UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
	Mech->AddMovementInput(FVector(1.0, 0.0, 0.0), 1.0f);
	Mech->AddMovementInput(FVector(1.0, 0.0, 0.0), 0.5f);
	// A scale of zero adds nothing: the sum stays 1.0 + 0.5 = 1.5 along X, with no trace of the
	// upward direction.
	Mech->AddMovementInput(FVector(0.0, 0.0, 1.0), 0.0f);
	// The pending vector is the raw sum. The limit to length 1 is applied by the update, which is
	// why the last input further down still reads 1.5.
	EXPECT_TRUE(Mech->GetPendingMovementInputVector().Equals(FVector(1.5, 0.0, 0.0), 0.0));
	Tick(60);
	// Length 1.5 counts as 1: the acceleration is the maximum, once.
	EXPECT_TRUE(Movement->GetCurrentAcceleration().Equals(FVector(AccelerationCmPerSec2, 0.0, 0.0), 1.e-9));
	EXPECT_NEAR(Movement->Velocity.X, AccelerationCmPerSec2 / 60.0, 1.e-3);
	EXPECT_TRUE(Mech->GetPendingMovementInputVector().IsZero());
	EXPECT_TRUE(Mech->GetLastMovementInputVector().Equals(FVector(1.5, 0.0, 0.0), 0.0));
	// Consumed: the next update has no input and brakes.
	const double Before = Movement->Velocity.X;
	Tick(60);
	EXPECT_TRUE(Movement->GetCurrentAcceleration().IsZero());
	EXPECT_LT(Movement->Velocity.X, Before);
	EXPECT_TRUE(Mech->GetLastMovementInputVector().IsZero());
}

TEST_F(FCharacterMovementComponentTest, WalkingSpeedIsCappedAndFrictionTurnsTheVelocityTowardTheInput)
{
	ACharacter* Mech = SpawnStandingMech();
	UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
	// Two seconds are enough to reach the cap, so the turn below starts from full walking speed.
	Run(*Mech, FVector(1.0, 0.0, 0.0), 2.0, 60);
	EXPECT_NEAR(Movement->Velocity.X, WalkSpeedCmPerSec, SpeedToleranceCmPerSec);
	EXPECT_NEAR(Movement->Velocity.Y, 0.0, SpeedToleranceCmPerSec);
	// A quarter turn of the input: friction 8 leaves e^(-8 t) of the old direction while the speed stays capped.
	Run(*Mech, FVector(0.0, 1.0, 0.0), 0.5, 60);
	EXPECT_NEAR(Movement->Velocity.Size2D(), WalkSpeedCmPerSec, SpeedToleranceCmPerSec);
	// After 0.5 s e^(-4) is about 0.018, so under 2 % of the old direction may be left, plus 1
	// cm/s of margin.
	EXPECT_LT(Movement->Velocity.X, WalkSpeedCmPerSec * std::exp(-8.0 * 0.5) + 1.0);
	EXPECT_GT(Movement->Velocity.Y, 0.99 * WalkSpeedCmPerSec);
	// The tolerance is zero: on flat ground the vertical speed has to be exactly zero, not merely
	// small.
	EXPECT_NEAR(Movement->Velocity.Z, 0.0, 0.0);
}

TEST_F(FCharacterMovementComponentTest, BrakingWithoutInputFollowsTheAnalyticTailAtEveryRate)
{
	// The rows reach the three ways to brake: with ground friction, with a separate friction that
	// replaces it, and with that separate friction at zero, which leaves the deceleration alone.
	const struct
	{
		const char* Name;
		float Deceleration;
		float GroundFriction;
		bool bSeparate;
		float BrakingFriction;
	} Cases[] = {
		{"Deceleration and friction", BrakingCmPerSec2, 8.0f, false, 0.0f},
		{"Separate braking friction", BrakingCmPerSec2, 8.0f, true, 3.0f},
		{"Deceleration only", BrakingCmPerSec2, 8.0f, true, 0.0f},
	};
	for (const auto& Case : Cases)
	{
		for (const int32 Rate : SimulationRates)
		{
			SCOPED_TRACE(std::string(Case.Name) + " at " + std::to_string(Rate) + " Hz");
			// A new mech for each case and rate, so that neither changed settings nor leftover
			// speed carry over.
			ACharacter* Mech = SpawnStandingMech(Rate);
			UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
			Movement->BrakingDecelerationWalking = Case.Deceleration;
			Movement->GroundFriction = Case.GroundFriction;
			Movement->bUseSeparateBrakingFriction = Case.bSeparate;
			Movement->BrakingFriction = Case.BrakingFriction;
			Run(*Mech, FVector(1.0, 0.0, 0.0), 1.0, Rate);
			const double Speed = Movement->Velocity.X;
			// The tail is computed from this speed, so a mech that has not reached its cap ends
			// the test here instead of producing a misleading distance.
			ASSERT_NEAR(Speed, WalkSpeedCmPerSec, SpeedToleranceCmPerSec);
			const double Start = Mech->GetActorLocation().X;
			Run(*Mech, FVector::ZeroVector, 2.0, Rate);
			// The friction in force is doubled while braking, so the rows give 16, 6 and 0.
			const double Friction = (Case.bSeparate ? Case.BrakingFriction : Case.GroundFriction) * 2.0;
			// With no friction the distance is v^2 / (2a): 600 cm/s braked at 2000 cm/s^2 would
			// take 360000 / 4000 = 90 cm. The choice keeps a zero friction out of the other
			// formula.
			const double Tail = Friction > 0.0 ? AnalyticBrakingTail(Speed, Case.Deceleration, Friction)
											   : Speed * Speed / (2.0 * Case.Deceleration);
			EXPECT_NEAR(Mech->GetActorLocation().X - Start, Tail, 0.01);
			// Braking has to end in a true stop within the two seconds, not in an ever smaller
			// remainder.
			EXPECT_TRUE(Movement->Velocity.IsZero());
		}
	}
}

TEST_F(FCharacterMovementComponentTest, AirControlScalesLateralAccelerationAndTheAirHasNoLateralFriction)
{
	ACharacter* Mech = SpawnFallingMech();
	UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
	Run(*Mech, FVector(1.0, 0.0, 0.0), 0.2, 60);
	// In the air only 0.65 of the ground acceleration applies, for 0.2 s from rest. Gravity acts
	// beside it unscaled and gives -196 cm/s.
	EXPECT_NEAR(Movement->Velocity.X, 0.65 * AccelerationCmPerSec2 * 0.2, 1.e-3);
	EXPECT_NEAR(Movement->Velocity.Z, -GravityCmPerSec2 * 0.2, 1.e-3);
	const double Lateral = Movement->Velocity.X;
	Run(*Mech, FVector::ZeroVector, 1.0, 60);
	EXPECT_NEAR(Movement->Velocity.X, Lateral, SpeedToleranceCmPerSec);
	// Above the walking speed (a launch) the input neither adds nor brakes.
	Movement->Velocity.X = 2000.0;
	Run(*Mech, FVector(1.0, 0.0, 0.0), 0.5, 60);
	EXPECT_NEAR(Movement->Velocity.X, 2000.0, SpeedToleranceCmPerSec);
	// With no air control even a full input has no effect. It points along Y, where the mech has
	// had no speed so far, so any gain would show.
	Movement->AirControl = 0.0f;
	Movement->Velocity.X = 0.0;
	Run(*Mech, FVector(0.0, 1.0, 0.0), 0.5, 60);
	EXPECT_NEAR(Movement->Velocity.Y, 0.0, SpeedToleranceCmPerSec);
	EXPECT_NEAR(Movement->GetGravityZ(), -980.0f, 0.0f);
}

TEST_F(FCharacterMovementComponentTest, LaunchReplacesOrAddsTheVelocityAndFalls)
{
	// Each row launches with (0, 300, 500) a mech moving at (400, 0, 0). Adding keeps the 400
	// along X and replacing drops it. The mech has no vertical speed beforehand, so Z is 500 in
	// every row.
	const struct
	{
		const char* Name;
		bool bXYOverride;
		bool bZOverride;
		FVector Expected;
	} Cases[] = {
		{"Adds both", false, false, FVector(400.0, 300.0, 500.0)},
		{"Replaces horizontal, adds vertical", true, false, FVector(0.0, 300.0, 500.0)},
		{"Replaces both", true, true, FVector(0.0, 300.0, 500.0)},
		{"Adds horizontal, replaces vertical", false, true, FVector(400.0, 300.0, 500.0)},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ACharacter* Mech = SpawnStandingMech();
		UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
		Movement->Velocity = FVector(400.0, 0.0, 0.0);
		Mech->LaunchCharacter(FVector(0.0, 300.0, 500.0), Case.bXYOverride, Case.bZOverride);
		// Checked before any update, with no tolerance: the launch changes the velocity and the
		// mode at once.
		EXPECT_TRUE(Movement->Velocity.Equals(Case.Expected, 0.0));
		EXPECT_TRUE(Movement->IsFalling());
		Tick(60);
		EXPECT_TRUE(Movement->IsFalling());
		// One frame of gravity takes 16.3 cm/s off the 500. The launched mech must keep rising and
		// not be put back on the floor it has just left.
		EXPECT_NEAR(Movement->Velocity.Z, 500.0 - GravityCmPerSec2 / 60.0, 1.e-3);
	}
	// A horizontal push on the ground lands at once and is then braked away.
	ACharacter* Pushed = SpawnStandingMech();
	const double StartY = Pushed->GetActorLocation().Y;
	Pushed->LaunchCharacter(FVector(0.0, 350.0, 0.0), true, false);
	Tick(60);
	EXPECT_TRUE(Pushed->GetCharacterMovement()->IsMovingOnGround());
	// 350 cm/s for one frame is about 5.8 cm, so landing in that same update must not swallow the
	// push.
	EXPECT_GT(Pushed->GetActorLocation().Y, StartY + 1.0);
	Run(*Pushed, FVector::ZeroVector, 1.0, 60);
	EXPECT_TRUE(Pushed->GetCharacterMovement()->Velocity.IsZero());
}

TEST_F(FCharacterMovementComponentTest, JumpsStartOnlyFromTheGroundAndOnlyOnceBeforeLanding)
{
	// The landing count belongs to the test's own character class, while the helper returns the
	// base type.
	ATestLandingCharacter* Mech = Cast<ATestLandingCharacter>(SpawnStandingMech());
	UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
	EXPECT_TRUE(Mech->CanJump());
	// Jump only records a request; the next update carries it out, clears it and raises the jump
	// count.
	Mech->Jump();
	Tick(60);
	EXPECT_TRUE(Movement->IsFalling());
	EXPECT_FALSE(Mech->CanJump());
	EXPECT_FALSE(Mech->bPressedJump);
	EXPECT_EQ(Mech->JumpCurrentCount, 1);
	// A request in the air does nothing and is not kept for the landing.
	const double RisingSpeed = Movement->Velocity.Z;
	Mech->Jump();
	Tick(60);
	EXPECT_NEAR(Movement->Velocity.Z, RisingSpeed - GravityCmPerSec2 / 60.0, 1.e-3);
	EXPECT_FALSE(Mech->bPressedJump);
	Run(*Mech, FVector::ZeroVector, 2.0, 60);
	EXPECT_TRUE(Movement->IsMovingOnGround());
	// The count has run since the spawn, so a value of 1 also shows that settling at standing
	// height was not counted as a landing.
	EXPECT_EQ(Mech->LandedCount, 1);
	EXPECT_EQ(Mech->JumpCurrentCount, 0);
	EXPECT_TRUE(Mech->CanJump());
	// A request withdrawn before the update does nothing.
	Mech->Jump();
	Mech->StopJumping();
	Tick(60);
	EXPECT_TRUE(Movement->IsMovingOnGround());
}

TEST_F(FCharacterMovementComponentTest, OnlyControlledOrAllowedCharactersRunPhysics)
{
	ACharacter* Mech = SpawnStandingMech();
	UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
	// The mech was spawned without a controller, so this flag alone decides whether its physics
	// runs.
	Movement->bRunPhysicsWithNoController = false;
	Movement->Velocity = FVector(300.0, 0.0, 0.0);
	const FVector Start = Mech->GetActorLocation();
	Run(*Mech, FVector(1.0, 0.0, 0.0), 0.5, 60);
	EXPECT_TRUE(Mech->GetActorLocation().Equals(Start, 0.0));
	// The velocity set above is cleared, not kept for later, and the input is still consumed, so
	// neither builds up while the character is held.
	EXPECT_TRUE(Movement->Velocity.IsZero());
	EXPECT_TRUE(Mech->GetPendingMovementInputVector().IsZero());

	APlayerController* Player = World->GetFirstPlayerController();
	ASSERT_NE(Player, nullptr);
	// Being possessed is enough to move: the flag stays false through this run.
	Player->Possess(Mech);
	Run(*Mech, FVector(1.0, 0.0, 0.0), 0.5, 60);
	EXPECT_GT(Mech->GetActorLocation().X, Start.X + 50.0);
	Player->UnPossess();

	// Nobody's character in the air stays put unless allowed to fall.
	ACharacter* Floating = SpawnFallingMech();
	Floating->GetCharacterMovement()->bRunPhysicsWithNoController = false;
	const FVector Aloft = Floating->GetActorLocation();
	Run(*Floating, FVector::ZeroVector, 0.5, 60);
	EXPECT_TRUE(Floating->GetActorLocation().Equals(Aloft, 0.0));
	Floating->GetCharacterMovement()->bRunPhysicsWithNoController = true;
	Run(*Floating, FVector::ZeroVector, 0.5, 60);
	// Half a second of falling from rest covers 122.5 cm, which leaves some margin over the 100
	// required.
	EXPECT_LT(Floating->GetActorLocation().Z, Aloft.Z - 100.0);
}

TEST_F(FCharacterMovementComponentTest, InactiveComponentsAndModeNoneDoNotMove)
{
	ACharacter* Mech = SpawnFallingMech();
	UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
	Movement->Deactivate();
	const FVector Aloft = Mech->GetActorLocation();
	Run(*Mech, FVector::ZeroVector, 0.5, 60);
	// A direct call must be ignored too: being inactive stops the component itself, not only the
	// updates that come from the world.
	Movement->TickComponent(0.5f);
	EXPECT_TRUE(Mech->GetActorLocation().Equals(Aloft, 0.0));
	Movement->Activate();
	Run(*Mech, FVector::ZeroVector, 0.5, 60);
	EXPECT_LT(Mech->GetActorLocation().Z, Aloft.Z);

	// Entering this mode clears the falling speed at once, before any update. From then on the
	// character counts as neither falling nor walking, and a jump is refused.
	Movement->SetMovementMode(MOVE_None);
	EXPECT_TRUE(Movement->Velocity.IsZero());
	EXPECT_FALSE(Movement->IsFalling());
	EXPECT_FALSE(Movement->IsMovingOnGround());
	const FVector Held = Mech->GetActorLocation();
	Run(*Mech, FVector(1.0, 0.0, 0.0), 0.5, 60);
	EXPECT_TRUE(Mech->GetActorLocation().Equals(Held, 0.0));
	EXPECT_FALSE(Movement->DoJump());
}

TEST_F(FCharacterMovementComponentTest, LongFramesAreSubSteppedAndClampedOnlyWhenAsked)
{
	// One long update equals the same time in short ones, on the ground and in the air.
	ACharacter* Long = SpawnStandingMech();
	ACharacter* Short = SpawnStandingMech();
	// The two stand in different slots, so their constant distance is taken out before the end
	// points are compared.
	const FVector Offset = Short->GetActorLocation() - Long->GetActorLocation();
	for (ACharacter* Mech : {Long, Short})
	{
		Mech->GetCharacterMovement()->Velocity = FVector(400.0, 100.0, 0.0);
		Mech->Jump();
	}
	// A quarter of a second is five sub-steps of 0.05 s, matching the five separate calls made for
	// the other mech.
	Long->GetCharacterMovement()->TickComponent(0.25f);
	for (int32 Step = 0; Step < 5; ++Step)
	{
		if (Step > 0)
		{
			// The first step has already taken the mech off the ground, where a further request
			// does nothing, so repeating it must not spoil the match.
			Short->Jump();
		}
		Short->GetCharacterMovement()->TickComponent(0.05f);
	}
	// Within what five float steps of 0.05 s differ from one of 0.25 s.
	EXPECT_TRUE((Short->GetActorLocation() - Offset).Equals(Long->GetActorLocation(), 1.e-4));
	EXPECT_TRUE(Short->GetCharacterMovement()->Velocity.Equals(Long->GetCharacterMovement()->Velocity, 1.e-4));

	// A 2 s hitch: clamped to 8 sub-steps of 0.05 s, or simulated whole.
	ACharacter* Clamped = SpawnFallingMech();
	ACharacter* Whole = SpawnFallingMech();
	Whole->GetCharacterMovement()->bClampLongFrames = false;
	const double ClampedStart = Clamped->GetActorLocation().Z;
	const double WholeStart = Whole->GetActorLocation().Z;
	Clamped->GetCharacterMovement()->TickComponent(2.0f);
	Whole->GetCharacterMovement()->TickComponent(2.0f);
	// The clamped fall lasts 8 * 0.05 = 0.4 s and covers 78.4 cm; the whole one lasts 2 s and
	// covers 1960 cm. The rest of a clamped hitch is dropped.
	EXPECT_NEAR(ClampedStart - Clamped->GetActorLocation().Z, 0.5 * GravityCmPerSec2 * 0.4 * 0.4, 1.e-4);
	EXPECT_NEAR(WholeStart - Whole->GetActorLocation().Z, 0.5 * GravityCmPerSec2 * 2.0 * 2.0, 1.e-4);
}

TEST_F(FCharacterMovementComponentTest, ManualUpdatesAdvanceByTheGivenStep)
{
	ACharacter* Mech = SpawnFallingMech();
	UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
	const double Start = Mech->GetActorLocation().Z;
	Movement->TickComponent(1.0f / 30.0f);
	EXPECT_NEAR(Start - Mech->GetActorLocation().Z, 0.5 * GravityCmPerSec2 / (30.0 * 30.0), 1.e-6);
	// A step that is not a positive number only takes the input.
	const FVector Here = Mech->GetActorLocation();
	// NaN is in the list because it compares false with everything: a check for "zero or less"
	// would let it through, while a check for "greater than zero" stops it.
	for (const float Bad : {0.0f, -1.0f, std::nanf("")})
	{
		Mech->AddMovementInput(FVector(1.0, 0.0, 0.0), 1.0f);
		Movement->TickComponent(Bad);
		EXPECT_TRUE(Mech->GetActorLocation().Equals(Here, 0.0));
		EXPECT_TRUE(Mech->GetPendingMovementInputVector().IsZero());
	}

	// The enemies' walk: 900 manual steps of 1/30 s toward a goal, input added before each.
	ACharacter* Walker = SpawnStandingMech();
	const FVector Goal = Walker->GetActorLocation() + FVector(2000.0, 1500.0, 0.0);
	for (int32 Step = 0; Step < 900; ++Step)
	{
		// The height is left out so that it affects neither the direction nor the stopping
		// distance. The goal starts 2500 cm away, and 900 steps give the walker 30 s to get there.
		const FVector ToGoal = (Goal - Walker->GetActorLocation()).GetHorizontal();
		// Inside this radius no more input is given and the mech brakes. The final check uses the
		// same radius plus 1 cm.
		if (ToGoal.Size() > 0.25 * HeightUnitCm)
		{
			Walker->AddMovementInput(ToGoal.GetSafeNormal(), 1.0f);
		}
		Walker->GetCharacterMovement()->TickComponent(1.0f / 30.0f);
	}
	EXPECT_LT(FVector::Dist2D(Walker->GetActorLocation(), Goal), 0.25 * HeightUnitCm + 1.0);
	EXPECT_TRUE(Walker->GetCharacterMovement()->IsMovingOnGround());
}

TEST_F(FCharacterMovementComponentTest, RootMotionSourcesAreFoundTimedAndRemoved)
{
	ACharacter* Mech = SpawnStandingMech();
	UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
	// An empty pointer is refused with the ID 0, so a source that was accepted must have some
	// other ID.
	EXPECT_EQ(Movement->ApplyRootMotionSource(TSharedPtr<FRootMotionSource>()), 0);
	const uint16 First = LaunchDash(*Mech, FVector(1.0, 0.0, 0.0), 0.5f);
	TSharedPtr<FRootMotionSource_ConstantForce> Other = MakeShared<FRootMotionSource_ConstantForce>();
	Other->InstanceName = FName(TEXT("Other"));
	Other->Duration = 0.1f;
	Other->AccumulateMode = ERootMotionAccumulateMode::Additive;
	const uint16 Second = Movement->ApplyRootMotionSource(Other);
	EXPECT_NE(First, 0);
	EXPECT_NE(Second, 0);
	EXPECT_NE(First, Second);
	EXPECT_TRUE(Movement->HasRootMotionSources());

	// Six frames at 60 Hz are 0.1 s: the whole life of the second source and a fifth of the
	// dash's.
	for (int32 Frame = 0; Frame < 6; ++Frame)
	{
		Tick(60);
	}
	const TSharedPtr<FRootMotionSource> Dash = Movement->GetRootMotionSourceByID(First);
	ASSERT_TRUE(Dash.IsValid());
	EXPECT_EQ(Dash, Movement->GetRootMotionSource(FName(TEXT("KVDash"))));
	EXPECT_NEAR(Dash->GetDuration(), 0.5f, 0.0f);
	EXPECT_NEAR(Dash->GetTime(), 0.1f, 1.e-6f);
	EXPECT_NEAR(Dash->GetRemainingTime(), 0.4f, 1.e-6f);
	// The 0.1 s source has run out exactly and is gone.
	EXPECT_FALSE(Movement->GetRootMotionSourceByID(Second).IsValid());
	EXPECT_FALSE(Movement->GetRootMotionSource(FName(TEXT("Other"))).IsValid());

	Movement->RemoveRootMotionSource(FName(TEXT("KVDash")));
	EXPECT_FALSE(Movement->GetRootMotionSourceByID(First).IsValid());
	EXPECT_FALSE(Movement->HasRootMotionSources());
	// Braking takes over from the dash's velocity.
	EXPECT_NEAR(Movement->Velocity.X, 5.0 * DashDistanceCm, SpeedToleranceCmPerSec);
	Tick(60);
	EXPECT_LT(Movement->Velocity.X, 5.0 * DashDistanceCm);
	// Removing an ID that is already gone, or a name that was never used, has to be a harmless
	// no-op.
	Movement->RemoveRootMotionSourceByID(First);
	Movement->RemoveRootMotionSource(FName(TEXT("Nothing")));
}

TEST_F(FCharacterMovementComponentTest, RootMotionPriorityAccumulationAndVerticalRules)
{
	// Two Override sources: the higher priority wins whatever the order they came in.
	ACharacter* Mech = SpawnStandingMech();
	UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
	// Builds sources that last one second and leave the vertical speed to gravity and the floor.
	// They get no instance name, which is why the drifter's source can be looked up with an empty
	// FName further down.
	const auto MakeForce = [](float Priority, const FVector& Force, ERootMotionAccumulateMode Mode)
	{
		TSharedPtr<FRootMotionSource_ConstantForce> Source = MakeShared<FRootMotionSource_ConstantForce>();
		Source->Priority = static_cast<uint16>(Priority);
		Source->Force = Force;
		Source->Duration = 1.0f;
		Source->AccumulateMode = Mode;
		Source->Settings.SetFlag(ERootMotionSourceSettingsFlags::IgnoreZAccumulate);
		return Source;
	};
	Movement->ApplyRootMotionSource(MakeForce(10.0f, FVector(0.0, 300.0, 0.0), ERootMotionAccumulateMode::Override));
	Movement->ApplyRootMotionSource(MakeForce(20.0f, FVector(600.0, 0.0, 0.0), ERootMotionAccumulateMode::Override));
	// An Additive source moves the character without becoming its velocity.
	Movement->ApplyRootMotionSource(
		MakeForce(5.0f, FVector(0.0, 0.0, 0.0) + FVector(0.0, -60.0, 0.0), ERootMotionAccumulateMode::Additive));
	const FVector Start = Mech->GetActorLocation();
	// One frame of 0.1 s: X gains 600 * 0.1 = 60 cm and Y changes by -60 * 0.1 = -6 cm. Had the
	// weaker Override source counted as well, Y would have gained 30 cm more.
	Tick(10);
	EXPECT_TRUE(Movement->Velocity.Equals(FVector(600.0, 0.0, 0.0), SpeedToleranceCmPerSec));
	EXPECT_NEAR(Mech->GetActorLocation().X - Start.X, 60.0, 1.e-6);
	EXPECT_NEAR(Mech->GetActorLocation().Y - Start.Y, -6.0, 1.e-6);

	// Without IgnoreZAccumulate an Override source holds the vertical speed too: it hovers.
	ACharacter* Hover = SpawnFallingMech();
	TSharedPtr<FRootMotionSource_ConstantForce> Hold =
		MakeForce(1.0f, FVector(100.0, 0.0, 0.0), ERootMotionAccumulateMode::Override);
	Hold->Settings.UnSetFlag(ERootMotionSourceSettingsFlags::IgnoreZAccumulate);
	Hover->GetCharacterMovement()->ApplyRootMotionSource(Hold);
	const double Aloft = Hover->GetActorLocation().Z;
	// The source lasts 1 s, so it is still active after this run. The next run uses up its second
	// half and then falls freely for 0.5 s, about 122 cm.
	Run(*Hover, FVector::ZeroVector, 0.5, 60);
	EXPECT_NEAR(Hover->GetActorLocation().Z, Aloft, 1.e-6);
	// Once it ends gravity takes over again.
	Run(*Hover, FVector::ZeroVector, 1.0, 60);
	EXPECT_LT(Hover->GetActorLocation().Z, Aloft - 100.0);

	// A source ending between two frames acts for exactly its duration (7.5 frames at 60 Hz).
	ACharacter* Drifter = SpawnFallingMech();
	Drifter->GetCharacterMovement()->ApplyRootMotionSource(
		MakeForce(1.0f, FVector(0.0, 800.0, 0.0), ERootMotionAccumulateMode::Additive));
	// The lookup returns the very object the component runs, so changing its duration here changes
	// the active source. It has to happen before the first update.
	Drifter->GetCharacterMovement()->GetRootMotionSource(FName())->Duration = 0.125f;
	const double DrifterY = Drifter->GetActorLocation().Y;
	Run(*Drifter, FVector::ZeroVector, 0.5, 60);
	// 800 * 0.125 = 100 cm. Counting whole frames would give 93.3 cm for 7 or 106.7 cm for 8. The
	// additive push also leaves no speed behind once it ends.
	EXPECT_NEAR(Drifter->GetActorLocation().Y - DrifterY, 800.0 * 0.125, 1.e-4);
	EXPECT_FALSE(Drifter->GetCharacterMovement()->HasRootMotionSources());
}
TEST_F(FCharacterMovementComponentTest, TurnsTowardItsAccelerationOnlyWhenAsked)
{
	ACharacter* Mech = SpawnStandingMech();
	UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
	Run(*Mech, FVector(0.0, 1.0, 0.0), 0.5, 60);
	EXPECT_NEAR(Mech->GetActorRotation().Yaw, 0.0, 0.0);
	Movement->bOrientRotationToMovement = true;
	// At 90 degrees per second the first half second turns the mech by 45. The further second
	// would allow 90 more, but the turn has to stop at 90, the direction of the acceleration,
	// without overshooting.
	Movement->RotationRate = FRotator(0.0, 90.0, 0.0);
	Run(*Mech, FVector(0.0, 1.0, 0.0), 0.5, 60);
	EXPECT_NEAR(Mech->GetActorRotation().Yaw, 45.0, 1.e-4);
	Run(*Mech, FVector(0.0, 1.0, 0.0), 1.0, 60);
	EXPECT_NEAR(Mech->GetActorRotation().Yaw, 90.0, 1.e-6);
	EXPECT_NEAR(Mech->GetActorRotation().Pitch, 0.0, 1.e-9);
}
} // namespace

namespace
{
using FCoincidentCapsulesTest = FMovementFixture;

// Two characters put down at the very same place (the game places the enemies of later waves where the first
// wave stood): the first update of either frees itself from the other with a finite location, every rate.
TEST_F(FCoincidentCapsulesTest, ACharacterPutOntoAnotherWithTheSameCentreStaysFinite)
{
	using namespace MovementTest;
	SpawnFloor(FVector::ZeroVector, 4000.0, 4000.0);
	for (const int32 Rate : SimulationRates)
	{
		SCOPED_TRACE(Rate);
		const FVector Place(0.0, 0.0, StandingZ(FloorTopZ));
		ACharacter* First = SpawnMech(Place);
		ACharacter* Second = SpawnMech(Place);
		for (int32 Frame = 0; Frame < Rate; ++Frame)
		{
			Tick(Rate);
			// Stops at the first bad frame and prints its number, since a NaN location would
			// otherwise carry on into the later frames.
			ASSERT_FALSE(First->GetActorLocation().ContainsNaN()) << Frame;
			ASSERT_FALSE(Second->GetActorLocation().ContainsNaN()) << Frame;
		}
		// The two have to part sideways: neither may be lifted on top of the other or pushed into
		// the floor.
		EXPECT_NEAR(First->GetActorLocation().Z, Place.Z, 1.0);
		EXPECT_NEAR(Second->GetActorLocation().Z, Place.Z, 1.0);
		// Both are removed so that the next rate finds the place empty and again begins with just
		// two capsules.
		First->Destroy();
		Second->Destroy();
	}
}
} // namespace
