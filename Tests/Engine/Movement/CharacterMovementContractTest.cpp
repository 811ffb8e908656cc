// The movement the game's checks measure, at each fixed simulation rate they run: the jump height, the dash
// distance on the ground and in the air, the braking tail after a dash, a dash into a wall, a dash restored
// half-way, and determinism.

#include "Engine/Movement/MovementTestFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using namespace MovementTest;

constexpr double PositionToleranceCm = 0.01;

class FCharacterMovementAtRate : public FMovementFixture, public testing::WithParamInterface<int32>
{
protected:
	int32 Rate() const { return GetParam(); }

	// Ticks until the dash source is gone (at most a second); returns the frames it took.
	int32 TickUntilDashEnds(ACharacter& Mech, uint16 DashId)
	{
		int32 Frames = 0;
		while (Mech.GetCharacterMovement()->GetRootMotionSourceByID(DashId).IsValid() && Frames < Rate())
		{
			Tick(Rate());
			++Frames;
		}
		return Frames;
	}
};

TEST_P(FCharacterMovementAtRate, JumpRisesByTheDeclaredHeightAndLands)
{
	SpawnFloor(FVector::ZeroVector, 4000.0, 4000.0);
	ATestLandingCharacter* Mech = SpawnMech(FVector(0.0, 0.0, StandingZ(FloorTopZ) + 30.0));
	Settle(*Mech, Rate());
	Mech->LandedCount = 0;
	ASSERT_TRUE(Mech->GetCharacterMovement()->IsMovingOnGround());
	const double StartZ = Mech->GetActorLocation().Z;
	EXPECT_NEAR(StartZ, StandingZ(FloorTopZ), 0.26);

	Mech->Jump();
	double HighestZ = StartZ;
	bool bLeftGround = false;
	for (int32 Frame = 0; Frame < 3 * Rate(); ++Frame)
	{
		Tick(Rate());
		if (Frame == Rate() / 20)
		{
			Mech->StopJumping();
		}
		HighestZ = std::max(HighestZ, Mech->GetActorLocation().Z);
		bLeftGround = bLeftGround || Mech->GetCharacterMovement()->IsFalling();
		if (bLeftGround && Mech->GetCharacterMovement()->IsMovingOnGround())
		{
			break;
		}
	}
	const double Measured = HighestZ - StartZ;
	EXPECT_TRUE(bLeftGround);
	EXPECT_TRUE(Mech->GetCharacterMovement()->IsMovingOnGround());
	EXPECT_GT(Measured, 0.8 * JumpHeightCm);
	EXPECT_LT(Measured, 1.1 * JumpHeightCm + 2.0);
	// Exact integration of constant gravity: only the sampling of the apex between frames is lost.
	EXPECT_NEAR(Measured, JumpHeightCm, 980.0 / (8.0 * Rate() * Rate()) + 0.01);
	EXPECT_NEAR(Mech->GetActorLocation().Z, StartZ, 0.26);
	EXPECT_EQ(Mech->LandedCount, 1);
	EXPECT_TRUE(Mech->bWalkingWhenLanded);
}

TEST_P(FCharacterMovementAtRate, GroundDashCoversItsDistanceThenBrakesWithinTheAnalyticTail)
{
	SpawnFloor(FVector::ZeroVector, 8000.0, 4000.0);
	ACharacter* Mech = SpawnMech(FVector(-2000.0, 0.0, StandingZ(FloorTopZ)));
	Settle(*Mech, Rate());
	UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
	Movement->StopMovementImmediately();
	const FVector Start = Mech->GetActorLocation();

	const uint16 DashId = LaunchDash(*Mech, FVector(1.0, 0.0, 0.0), DashSeconds);
	ASSERT_NE(DashId, 0);
	TickUntilDashEnds(*Mech, DashId);
	const double Mark = Mech->GetActorLocation().X - Start.X;
	EXPECT_GE(Mark, 0.9 * DashDistanceCm - 2.0);
	EXPECT_LE(Mark, 1.1 * DashDistanceCm + 2.0);
	EXPECT_TRUE(Movement->IsMovingOnGround());

	const double EndSpeed = Movement->Velocity.Size2D();
	const double Friction = Movement->GroundFriction * Movement->BrakingFrictionFactor;
	const double Tail = AnalyticBrakingTail(EndSpeed, Movement->BrakingDecelerationWalking, Friction);
	for (int32 Frame = 0; Frame < 2 * Rate(); ++Frame)
	{
		Tick(Rate());
	}
	const double Settled = Mech->GetActorLocation().X - Start.X;
	EXPECT_LT(Movement->Velocity.Size2D(), 0.01 * HeightUnitCm);
	EXPECT_LE(Settled, 1.25 * Tail + Mark + 0.04 * HeightUnitCm);
	EXPECT_GE(Settled, Mark - 2.0);
	// Braking is integrated exactly, so the tail is the analytic one at every rate.
	EXPECT_NEAR(Settled - Mark, Tail, 0.5);
	EXPECT_NEAR(Mech->GetActorLocation().Y, Start.Y, PositionToleranceCm);
	EXPECT_NEAR(Mech->GetActorLocation().Z, Start.Z, 0.26);
}

TEST_P(FCharacterMovementAtRate, AirDashCoversItsDistanceAndKeepsTheVerticalVelocity)
{
	SpawnFloor(FVector::ZeroVector, 8000.0, 4000.0);
	ACharacter* Mech = SpawnMech(FVector(-2000.0, 0.0, StandingZ(FloorTopZ)));
	ACharacter* Twin = SpawnMech(FVector(-2000.0, 1500.0, StandingZ(FloorTopZ)));
	Settle(*Mech, Rate());
	Mech->Jump();
	Twin->Jump();
	const int32 DashFrame = Rate() / 10;
	double StartX = 0.0;
	double HighestZ = Mech->GetActorLocation().Z;
	const double StartZ = HighestZ;
	uint16 DashId = 0;
	for (int32 Frame = 0; Frame < 3 * Rate(); ++Frame)
	{
		if (Frame == DashFrame)
		{
			StartX = Mech->GetActorLocation().X;
			DashId = LaunchDash(*Mech, FVector(1.0, 0.0, 0.0), DashSeconds);
		}
		Tick(Rate());
		HighestZ = std::max(HighestZ, Mech->GetActorLocation().Z);
		const bool bDashRunning = Mech->GetCharacterMovement()->GetRootMotionSourceByID(DashId).IsValid();
		if (DashId != 0 && Frame > DashFrame && !bDashRunning)
		{
			break;
		}
		// While dashing the vertical motion is the undashed twin's.
		ASSERT_NEAR(Mech->GetCharacterMovement()->Velocity.Z, Twin->GetCharacterMovement()->Velocity.Z, 1.e-6);
		ASSERT_NEAR(Mech->GetActorLocation().Z, Twin->GetActorLocation().Z, PositionToleranceCm);
	}
	const double Covered = Mech->GetActorLocation().X - StartX;
	EXPECT_TRUE(Mech->GetCharacterMovement()->IsFalling());
	EXPECT_GE(Covered, 0.9 * DashDistanceCm - 2.0);
	EXPECT_LE(Covered, 1.1 * DashDistanceCm + 2.0);
	EXPECT_NEAR(Covered, DashDistanceCm, PositionToleranceCm);
	EXPECT_NEAR(Mech->GetCharacterMovement()->Velocity.Z, Twin->GetCharacterMovement()->Velocity.Z, 1.e-6);

	// The rest of the jump still peaks at the declared height and ends on the ground.
	for (int32 Frame = 0; Frame < 3 * Rate() && !Mech->GetCharacterMovement()->IsMovingOnGround(); ++Frame)
	{
		Tick(Rate());
		HighestZ = std::max(HighestZ, Mech->GetActorLocation().Z);
	}
	EXPECT_TRUE(Mech->GetCharacterMovement()->IsMovingOnGround());
	EXPECT_GT(HighestZ - StartZ, 0.8 * JumpHeightCm);
	EXPECT_LT(HighestZ - StartZ, 1.12 * JumpHeightCm + 2.0);
}

TEST_P(FCharacterMovementAtRate, WallStopsADashWithoutTunnelling)
{
	SpawnFloor(FVector::ZeroVector, 8000.0, 4000.0);
	// The check's wall: 0.1 H thick, 3 H wide and tall, centred 0.6 H ahead; and a 2 cm plate in front of a
	// second character rushing at it.
	ACharacter* Mech = SpawnMech(FVector(0.0, 0.0, StandingZ(FloorTopZ)));
	ACharacter* Runner = SpawnMech(FVector(0.0, 1500.0, StandingZ(FloorTopZ)));
	Settle(*Mech, Rate());
	const FVector Start = Mech->GetActorLocation();
	const FVector RunnerStart = Runner->GetActorLocation();
	SpawnBlock(FVector(Start.X + 0.6 * HeightUnitCm, Start.Y, Start.Z),
		FVector(0.1 * HeightUnitCm, 3.0 * HeightUnitCm, 3.0 * HeightUnitCm));
	SpawnBlock(FVector(RunnerStart.X + 300.0, RunnerStart.Y, RunnerStart.Z), FVector(2.0, 600.0, 600.0));

	LaunchDash(*Mech, FVector(1.0, 0.0, 0.0), DashSeconds);
	// 400 cm per frame at 30 Hz: far more than the plate and the capsule together.
	TSharedPtr<FRootMotionSource_ConstantForce> Rush = MakeShared<FRootMotionSource_ConstantForce>();
	Rush->Duration = 0.1f;
	Rush->Force = FVector(12000.0, 0.0, 0.0);
	Runner->GetCharacterMovement()->ApplyRootMotionSource(Rush);
	for (int32 Frame = 0; Frame < Rate(); ++Frame)
	{
		Tick(Rate());
	}
	const double Displacement = Mech->GetActorLocation().X - Start.X;
	EXPECT_GE(Displacement, -2.0);
	EXPECT_LT(Displacement, 0.5 * HeightUnitCm);
	// The capsule's front rests on the wall's face.
	EXPECT_NEAR(Displacement, 0.55 * HeightUnitCm - 0.5 * WidthUnitCm, 0.05);
	EXPECT_NEAR(Runner->GetActorLocation().X - RunnerStart.X, 300.0 - 1.0 - 0.5 * WidthUnitCm, 0.05);
	EXPECT_NEAR(Mech->GetActorLocation().Y, Start.Y, PositionToleranceCm);
	EXPECT_TRUE(Mech->GetCharacterMovement()->IsMovingOnGround());
}

TEST_P(FCharacterMovementAtRate, DashRestoredMidWayCoversTheRestOfItsDistance)
{
	SpawnFloor(FVector::ZeroVector, 8000.0, 4000.0);
	ACharacter* Mech = SpawnMech(FVector(-2000.0, 0.0, StandingZ(FloorTopZ)));
	Settle(*Mech, Rate());
	UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
	Mech->Jump();
	Tick(Rate());
	const double StartX = Mech->GetActorLocation().X;
	const uint16 DashId = LaunchDash(*Mech, FVector(0.0, 1.0, 0.0), DashSeconds);
	for (int32 Frame = 0; Frame < Rate() / 10; ++Frame)
	{
		Tick(Rate());
	}
	const TSharedPtr<FRootMotionSource> Running = Movement->GetRootMotionSourceByID(DashId);
	ASSERT_TRUE(Running.IsValid());
	const float Remaining = Running->GetDuration() - Running->GetTime();
	ASSERT_GT(Remaining, 0.0f);
	ASSERT_LT(Remaining, DashSeconds);
	const FVector SavedLocation = Mech->GetActorLocation();
	const FVector SavedVelocity = Movement->Velocity;
	const double StartY = SavedLocation.Y - 5.0 * DashDistanceCm * (DashSeconds - Remaining);

	// Restore as the game does: drop the dash, a fresh walking state, teleport, falling with the saved
	// velocity, then the dash again for its remaining time.
	Movement->RemoveRootMotionSource(FName(TEXT("KVDash")));
	EXPECT_FALSE(Movement->GetRootMotionSourceByID(DashId).IsValid());
	Movement->SetMovementMode(MOVE_Walking);
	Movement->StopMovementImmediately();
	Mech->SetActorLocation(SavedLocation);
	Movement->SetMovementMode(MOVE_Falling);
	Movement->Velocity = SavedVelocity;
	EXPECT_TRUE(Mech->GetActorLocation().Equals(SavedLocation, 0.0));
	const uint16 RestoredId = LaunchDash(*Mech, FVector(0.0, 1.0, 0.0), Remaining);
	EXPECT_NE(RestoredId, DashId);
	TickUntilDashEnds(*Mech, RestoredId);
	EXPECT_NEAR(Mech->GetActorLocation().Y - StartY, DashDistanceCm, 0.05);
	EXPECT_NEAR(Mech->GetActorLocation().X, StartX, PositionToleranceCm);
}

INSTANTIATE_TEST_SUITE_P(Rates, FCharacterMovementAtRate, testing::ValuesIn(SimulationRates),
	[](const testing::TestParamInfo<int32>& Info) { return std::to_string(Info.param) + "Hz"; });

// The same script in two fresh worlds, at each rate, gives the same positions.
class FCharacterMovementDeterminism : public FMovementFixture
{
protected:
	std::vector<FVector> RunScript(int32 Rate)
	{
		SpawnFloor(FVector::ZeroVector, 8000.0, 8000.0);
		SpawnBlock(FVector(600.0, 300.0, 60.0), FVector(200.0, 200.0, 120.0));
		SpawnBlock(FVector(0.0, -900.0, 20.0), FVector(800.0, 600.0, 200.0), FRotator(10.62, 30.0, 0.0));
		ACharacter* Mech = SpawnMech(FVector(0.0, 0.0, StandingZ(FloorTopZ) + 40.0));
		std::vector<FVector> Path;
		for (int32 Frame = 0; Frame < 4 * Rate; ++Frame)
		{
			const double Seconds = static_cast<double>(Frame) / Rate;
			Mech->AddMovementInput(FVector(std::cos(Seconds * 1.7), std::sin(Seconds * 2.3), 0.0), 1.0f);
			if (Frame == Rate)
			{
				Mech->Jump();
			}
			if (Frame == 2 * Rate)
			{
				LaunchDash(*Mech, FVector(1.0, -1.0, 0.0), DashSeconds);
			}
			Tick(Rate);
			Path.push_back(Mech->GetActorLocation());
		}
		return Path;
	}
};

TEST_F(FCharacterMovementDeterminism, SameInputsGiveTheSamePositions)
{
	for (const int32 Rate : SimulationRates)
	{
		SCOPED_TRACE(Rate);
		const std::vector<FVector> First = RunScript(Rate);
		TearDown();
		SetUp();
		const std::vector<FVector> Second = RunScript(Rate);
		ASSERT_EQ(First.size(), Second.size());
		for (size_t Index = 0; Index < First.size(); ++Index)
		{
			ASSERT_TRUE(First[Index].Equals(Second[Index], PositionToleranceCm)) << "frame " << Index;
		}
		TearDown();
		SetUp();
	}
}
} // namespace
