// Walking over the game's terrain: steps up to the step height, the route's ramps and slab seams, the walkable
// angle, ledges, walls, and pushing out of what a character was placed into.

#include "Engine/Movement/MovementTestFixture.h"

#include <algorithm>
#include <string>

namespace
{
using namespace MovementTest;

// SpawnMech gives the capsule this radius, 78.75 cm, so a character pressed flat against a
// vertical face has its centre that far in front of it.
constexpr double RadiusCm = 0.5 * WidthUnitCm;
constexpr double DegToRad = 3.14159265358979323846 / 180.0;

// The parameter is the frame rate. It sets the tick length and also counts frames, so 2 * Rate()
// frames last two seconds at each rate.
class FCharacterTerrainAtRate : public FMovementFixture, public testing::WithParamInterface<int32>
{
protected:
	int32 Rate() const { return GetParam(); }

	// Walks Mech with input Direction for Seconds; false as soon as it is not on the ground (when bMustStayGrounded).
	bool Walk(ACharacter& Mech, const FVector& Direction, double Seconds, bool bMustStayGrounded = true)
	{
		const int32 Frames = static_cast<int32>(Seconds * Rate());
		for (int32 Frame = 0; Frame < Frames; ++Frame)
		{
			// Input is added again before each tick, because the movement update inside that tick
			// is what turns it into motion.
			Mech.AddMovementInput(Direction, 1.0f);
			Tick(Rate());
			// Checked after the tick, so the frame that loses the ground is the one reported. The
			// failure is recorded without ending the test; a caller that cannot go on has to
			// assert the returned value.
			if (bMustStayGrounded && !Mech.GetCharacterMovement()->IsMovingOnGround())
			{
				ADD_FAILURE() << "left the ground at frame " << Frame << ", "
							  << Mech.GetActorLocation().ToString().ToUtf8();
				return false;
			}
		}
		return true;
	}
};

TEST_P(FCharacterTerrainAtRate, StepsUpToTheStepHeightAreClimbedAndHigherOnesStop)
{
	// 42 cm. The cases sit on both sides of it: 6, 21 and exactly 42 are climbed, while 44, 49 and
	// 1050 block.
	const double StepHeight = 0.12 * HeightUnitCm;
	const struct
	{
		const char* Name;
		double HeightCm;
		bool bClimbed;
	} Cases[] = {
		{"6 cm lip", 6.0, true},
		{"Half a step", 0.5 * StepHeight, true},
		{"Exactly 0.12 H", StepHeight, true},
		{"2 cm above", StepHeight + 2.0, false},
		{"0.14 H", 0.14 * HeightUnitCm, false},
		{"A wall", 3.0 * HeightUnitCm, false},
	};
	SpawnFloor(FVector(0.0, 0.0, FloorTopZ), 4000.0, 12000.0);
	int32 Lane = 0;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Each case gets its own lane, 1000 cm apart with blocks 800 cm wide, so characters and
		// blocks left by earlier cases stay out of the way.
		const double LaneY = -5000.0 + 1000.0 * Lane++;
		const double StepFrontX = 400.0;
		// The block rests on the floor and spans X 400 to 1400. Two seconds at 466.7 cm/s cover at
		// most 933 cm, so a climber is still on top when the walk ends.
		SpawnBlock(FVector(StepFrontX + 500.0, LaneY, FloorTopZ + 0.5 * Case.HeightCm),
			FVector(1000.0, 800.0, Case.HeightCm));
		ACharacter* Mech = SpawnMech(FVector(0.0, LaneY, StandingZ(FloorTopZ)));
		Settle(*Mech, Rate());
		ASSERT_TRUE(Walk(*Mech, FVector(1.0, 0.0, 0.0), 2.0));
		const FVector End = Mech->GetActorLocation();
		if (Case.bClimbed)
		{
			// A full capsule width past the front face means the whole body is over the step, not
			// balanced on its edge.
			EXPECT_GT(End.X, StepFrontX + 2.0 * RadiusCm);
			EXPECT_NEAR(End.Z, StandingZ(FloorTopZ + Case.HeightCm), 0.26);
		}
		else
		{
			// Held by the step's top edge on the round of its lower hemisphere (a wall: on its side).
			const double EdgeAboveSphereCentre = Case.HeightCm - (End.Z - 0.5 * HeightUnitCm + RadiusCm);
			// For the 44 cm step a centre at Z 177.15 puts the sphere centre at 80.9, so the edge
			// is 36.9 below it. The reach is then sqrt(78.75² - 36.9²) = 69.57, and the character
			// stops at X 330.43. An edge above the sphere centre meets the straight side, a full
			// radius away.
			const double Reach = EdgeAboveSphereCentre < 0.0
				? std::sqrt(RadiusCm * RadiusCm - EdgeAboveSphereCentre * EdgeAboveSphereCentre)
				: RadiusCm;
			EXPECT_NEAR(End.X, StepFrontX - Reach, 0.05);
			EXPECT_NEAR(End.Z, StandingZ(FloorTopZ), 0.26);
		}
		EXPECT_NEAR(End.Y, LaneY, 0.01);
	}
}

// The route's floor: sectors 16 H apart at the heights of the first main sectors, flat ones joined by pitched
// ramp slabs, every slab 6 cm longer than its sector so neighbours overlap at the seams.
class FRouteStrip
{
public:
	// Heights in units of H at the sector centres. Even sectors are flat, and each odd one holds
	// the mean of its neighbours, so a ramp through its centre meets both flats: 0.75 lies between
	// 0.0 and 1.5.
	static constexpr double Levels[] = {0.0, 0.75, 1.5, 2.25, 3.0, 1.5, 0.0};
	static constexpr int32 NumSectors = 7;

	static double SectorX(int32 Sector) { return 16.0 * HeightUnitCm * Sector; }
	// The rise between the two neighbouring flats over one sector's length: 1.5 / 16 gives 5.36
	// degrees for sectors 1 and 3, and -3.0 / 16 gives -10.62 for sector 5. The range check also
	// keeps Sector + 1 inside Levels.
	static double SlopeDeg(int32 Sector)
	{
		if (Sector % 2 == 0 || Sector + 1 >= NumSectors)
		{
			return 0.0;
		}
		return std::atan((Levels[Sector + 1] - Levels[Sector - 1]) / 16.0) / DegToRad;
	}
	// The height of the floor's designed surface under X.
	static double FloorZ(double X)
	{
		const double Sector = X / (16.0 * HeightUnitCm);
		const int32 Nearest = static_cast<int32>(std::floor(Sector + 0.5));
		// Clamping carries the first and last flats on outwards, so positions beyond the strip's
		// ends still get a height.
		const int32 Clamped = Nearest < 0 ? 0 : (Nearest >= NumSectors ? NumSectors - 1 : Nearest);
		// At X = 2800 the nearest sector is 1 and Local is -2800, so the result is 262.5 - 2800 *
		// 0.09375 = 0, the height of the flat before it.
		const double Local = X - SectorX(Clamped);
		return Levels[Clamped] * HeightUnitCm + Local * std::tan(SlopeDeg(Clamped) * DegToRad);
	}
};

TEST_P(FCharacterTerrainAtRate, RouteRampsAndSlabSeamsAreWalkedWithoutLeavingTheGround)
{
	const double SectorCm = 16.0 * HeightUnitCm;
	for (int32 Sector = 0; Sector < FRouteStrip::NumSectors; ++Sector)
	{
		const double Slope = FRouteStrip::SlopeDeg(Sector);
		// Dividing by the cosine keeps the horizontal footprint at 5606 cm once the slab is
		// pitched, so ramps overlap their neighbours as much as flats do.
		const double Length = (SectorCm + 6.0) / std::cos(Slope * DegToRad);
		// Half the slab's thickness is taken off vertically. A flat's top is then exactly at its
		// level, while a pitched top is slightly higher at its centre: 30 / cos(10.62°) - 30 =
		// 0.52 cm.
		const FVector Center(FRouteStrip::SectorX(Sector), 0.0, FRouteStrip::Levels[Sector] * HeightUnitCm - 30.0);
		SpawnBlock(Center, FVector(Length, SectorCm + 6.0, 60.0), FRotator(Slope, 0.0, 0.0));
	}
	// Up and over the crest, then down the steep ramp and back.
	ACharacter* Mech = SpawnMech(FVector(-4.0 * HeightUnitCm, 0.0, StandingZ(0.0)));
	Settle(*Mech, Rate());
	const double EndX = FRouteStrip::SectorX(FRouteStrip::NumSectors - 1);
	for (const double Direction : {1.0, -1.0})
	{
		SCOPED_TRACE(Direction > 0.0 ? "Forward" : "Back");
		const double TargetX = Direction > 0.0 ? EndX : -4.0 * HeightUnitCm;
		double LowestGap = 1.e9;
		double HighestGap = -1.e9;
		// The frame count is only an upper limit. The 35000 cm take about 75 seconds at full
		// speed, and a character that gets stuck runs out of frames and fails the distance check
		// after the loop.
		for (int32 Frame = 0; Frame < 120 * Rate(); ++Frame)
		{
			const FVector Location = Mech->GetActorLocation();
			// Multiplying by Direction makes the remaining distance positive on either leg until
			// the target is passed.
			if ((TargetX - Location.X) * Direction <= 0.0)
			{
				break;
			}
			Mech->AddMovementInput(FVector(Direction, 0.0, 0.0), 1.0f);
			Tick(Rate());
			ASSERT_TRUE(Mech->GetCharacterMovement()->IsMovingOnGround())
				<< "left the ground at " << Mech->GetActorLocation().ToString().ToUtf8();
			const FVector Now = Mech->GetActorLocation();
			// From the capsule's lowest point to the designed surface, about 2.15 when standing on
			// a flat.
			const double Gap = Now.Z - 0.5 * HeightUnitCm - FRouteStrip::FloorZ(Now.X);
			LowestGap = std::min(LowestGap, Gap);
			HighestGap = std::max(HighestGap, Gap);
		}
		EXPECT_GE((Mech->GetActorLocation().X - TargetX) * Direction, 0.0);
		// The capsule's round bottom rides a little higher on a slope than on the flat; seams add about 1 cm.
		EXPECT_GE(LowestGap, -1.5);
		// On the steep ramp the round bottom adds 78.75 / cos(10.62°) - 78.75 = 1.37 cm to the
		// standing gap, and the raised slab top another 0.52, about 4.04 in total.
		EXPECT_LE(HighestGap, 5.0);
		EXPECT_NEAR(Mech->GetActorLocation().Y, 0.0, 0.01);
	}
}

TEST_P(FCharacterTerrainAtRate, RampsUpToTheWalkableAngleAreClimbedAndSteeperOnesAreNot)
{
	const struct
	{
		const char* Name;
		double AngleDeg;
		bool bClimbed;
	} Cases[] = {
		{"Route ramp", 5.36, true},
		{"Steep route ramp", 10.62, true},
		{"30 degrees", 30.0, true},
		{"45 degrees", 45.0, true},
		{"55 degrees", 55.0, false},
	};
	SpawnFloor(FVector(0.0, 0.0, FloorTopZ), 3000.0, 12000.0);
	int32 Lane = 0;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const double LaneY = -5000.0 + 1500.0 * Lane++;
		// A ramp from X = 0 rising over 600 cm onto a plateau at its top.
		const double RunCm = 600.0;
		const double Rise = RunCm * std::tan(Case.AngleDeg * DegToRad);
		const double Pitch = Case.AngleDeg * DegToRad;
		const FVector TopMiddle(0.5 * RunCm, LaneY, 0.5 * Rise);
		// Moving down the surface normal by half the thickness puts the top face exactly through
		// TopMiddle at any angle.
		const FVector Center = TopMiddle - FVector(-std::sin(Pitch), 0.0, std::cos(Pitch)) * 30.0;
		// The extra 12 cm run 6 cm past each end, leaving no gap where the ramp meets the floor
		// and the plateau.
		SpawnBlock(Center, FVector(RunCm / std::cos(Pitch) + 12.0, 1000.0, 60.0), FRotator(Case.AngleDeg, 0.0, 0.0));
		SpawnFloor(FVector(RunCm + 500.0, LaneY, Rise), 1000.0, 1000.0);
		ACharacter* Mech = SpawnMech(FVector(-800.0, LaneY, StandingZ(FloorTopZ)));
		Settle(*Mech, Rate());
		// The result is not needed here: a climbing case that leaves the ground has already been
		// recorded as a failure, and the steep case may leave it.
		Walk(*Mech, FVector(1.0, 0.0, 0.0), 4.0, Case.bClimbed);
		const FVector End = Mech->GetActorLocation();
		if (Case.bClimbed)
		{
			EXPECT_GT(End.X, RunCm + RadiusCm);
			EXPECT_NEAR(End.Z, StandingZ(Rise), 0.3);
		}
		else
		{
			EXPECT_LT(End.X, 0.5 * RunCm);
			// For 55 degrees the rise is 856.9, so the limit is 177.15 + 42 + 428.4 = 647.6: a
			// step up onto the ramp is tolerated, a climb is not.
			EXPECT_LT(End.Z, StandingZ(FloorTopZ) + 0.12 * HeightUnitCm + 0.5 * Rise);
		}
	}
}

TEST_P(FCharacterTerrainAtRate, WalkingOffALedgeFallsAndLandsOnce)
{
	SpawnFloor(FVector(0.0, 0.0, 300.0), 1000.0, 1000.0);
	SpawnFloor(FVector(0.0, 0.0, FloorTopZ), 6000.0, 6000.0);
	ATestLandingCharacter* Mech = SpawnMech(FVector(0.0, 0.0, StandingZ(300.0)));
	Settle(*Mech, Rate());
	// Settling may itself count as a landing, so the counter restarts before the walk.
	Mech->LandedCount = 0;
	bool bFell = false;
	for (int32 Frame = 0; Frame < 4 * Rate(); ++Frame)
	{
		// Two seconds of input carry the character over the edge at X = 500; the other two let it
		// land and brake.
		if (Frame < 2 * Rate())
		{
			Mech->AddMovementInput(FVector(1.0, 0.0, 0.0), 1.0f);
		}
		Tick(Rate());
		// Latched, because the fall is over by the time the loop ends.
		bFell = bFell || Mech->GetCharacterMovement()->IsFalling();
	}
	EXPECT_TRUE(bFell);
	EXPECT_EQ(Mech->LandedCount, 1);
	// Recorded inside Landed, so it shows that the movement mode had already changed when the
	// callback ran.
	EXPECT_TRUE(Mech->bWalkingWhenLanded);
	EXPECT_NEAR(Mech->LandedLocation.Z, StandingZ(FloorTopZ), 0.26);
	EXPECT_GT(Mech->GetActorLocation().X, 500.0 + RadiusCm);
	EXPECT_TRUE(Mech->GetCharacterMovement()->IsMovingOnGround());
}

TEST_P(FCharacterTerrainAtRate, WalkingIntoAWallAtAnAngleSlidesAlongIt)
{
	SpawnFloor(FVector(0.0, 0.0, FloorTopZ), 6000.0, 6000.0);
	SpawnBlock(FVector(600.0, 0.0, 300.0), FVector(200.0, 4000.0, 600.0));
	ACharacter* Mech = SpawnMech(FVector(0.0, 0.0, StandingZ(FloorTopZ)));
	Settle(*Mech, Rate());
	Walk(*Mech, FVector(1.0, 1.0, 0.0), 3.0);
	const FVector End = Mech->GetActorLocation();
	EXPECT_NEAR(End.X, 500.0 - RadiusCm, 0.05);
	// Pressed against the wall the input's sideways half still drives it along the wall.
	EXPECT_GT(End.Y, 500.0);
	UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
	// Zero velocity into the wall shows that the blocked part was removed, not merely stopped by
	// collision on each frame.
	EXPECT_NEAR(Movement->Velocity.X, 0.0, 1.e-6);
	EXPECT_GT(Movement->Velocity.Y, 0.5 * WalkSpeedCmPerSec);
}

TEST_P(FCharacterTerrainAtRate, SlopesSteeperThanWalkableAreNotStoodOn)
{
	const struct
	{
		const char* Name;
		double AngleDeg;
		bool bStands;
	} Cases[] = {
		{"45 degrees stands", 45.0, true},
		{"47 degrees stands", 47.0, true},
		{"50 degrees slides", 50.0, false},
	};
	SpawnFloor(FVector(0.0, 0.0, -2000.0), 20000.0, 20000.0);
	int32 Lane = 0;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const double LaneY = -3000.0 + 3000.0 * Lane++;
		SpawnBlock(FVector(0.0, LaneY, 0.0), FVector(3000.0, 2000.0, 60.0), FRotator(Case.AngleDeg, 0.0, 0.0));
		ACharacter* Mech = SpawnMech(FVector(0.0, LaneY, 400.0));
		// A fixed two seconds instead of Settle, since on the steepest slab the character is not
		// expected to find ground. It first drops about 150 cm onto the slab.
		for (int32 Frame = 0; Frame < 2 * Rate(); ++Frame)
		{
			Tick(Rate());
		}
		UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
		EXPECT_EQ(Movement->IsMovingOnGround(), Case.bStands);
		const FVector Before = Mech->GetActorLocation();
		for (int32 Frame = 0; Frame < Rate() / 2; ++Frame)
		{
			Tick(Rate());
		}
		if (Case.bStands)
		{
			// Without input, standing must hold the position and not creep downhill.
			EXPECT_TRUE(Mech->GetActorLocation().Equals(Before, 0.01));
		}
		else
		{
			EXPECT_LT(Mech->GetActorLocation().Z, Before.Z - 10.0);
		}
	}
}

TEST_P(FCharacterTerrainAtRate, PushesOutOfWhatItWasPlacedInto)
{
	SpawnFloor(FVector(0.0, 0.0, FloorTopZ), 6000.0, 6000.0);
	AStaticMeshActor* Wall = SpawnBlock(FVector(300.0, 0.0, 300.0), FVector(200.0, 2000.0, 600.0));
	ACharacter* Mech = SpawnMech(FVector(0.0, 0.0, StandingZ(FloorTopZ)));
	Settle(*Mech, Rate());
	// The same size SpawnMech sets, so the overlap queries test the character's own shape.
	const FCollisionShape Capsule = FCollisionShape::MakeCapsule(RadiusCm, 0.5 * HeightUnitCm);

	// Teleported 30 cm into the wall (and 10 cm into the floor): free again after one update, nearest way out.
	const FVector Inside(200.0 - RadiusCm + 30.0, 0.0, StandingZ(FloorTopZ) - 12.15);
	EXPECT_TRUE(Mech->SetActorLocation(Inside));
	FCollisionQueryParams IgnoreSelf;
	// Otherwise the character's own capsule would be found at its own location.
	IgnoreSelf.AddIgnoredActor(Mech);
	// Confirms that the start really overlaps; without this the later check could pass with
	// nothing pushed out.
	ASSERT_TRUE(World->OverlapBlockingTestByChannel(Inside, FQuat::Identity, ECC_Pawn, Capsule, IgnoreSelf));
	Tick(Rate());
	const FVector Freed = Mech->GetActorLocation();
	EXPECT_FALSE(World->OverlapBlockingTestByChannel(Freed, FQuat::Identity, ECC_Pawn, Capsule, IgnoreSelf));
	EXPECT_NEAR(Freed.X, 200.0 - RadiusCm, 0.05);
	EXPECT_NEAR(Freed.Z, StandingZ(FloorTopZ), 0.26);
	EXPECT_TRUE(Mech->GetCharacterMovement()->IsMovingOnGround());

	// Spawned into another character: they part.
	ACharacter* Other = SpawnMech(Freed + FVector(0.0, 40.0, 0.0));
	// The centres start 40 cm apart, far less than the 157.5 cm two capsules need, and one update
	// has to separate them.
	Tick(Rate());
	const double Apart = FVector::Dist2D(Mech->GetActorLocation(), Other->GetActorLocation());
	EXPECT_GE(Apart, WidthUnitCm - 0.05);
	EXPECT_FALSE(Wall->IsActorBeingDestroyed());
}

// Names the instances 30Hz, 60Hz and 120Hz, so a failure shows its frame rate.
INSTANTIATE_TEST_SUITE_P(Rates, FCharacterTerrainAtRate, testing::ValuesIn(SimulationRates),
	[](const testing::TestParamInfo<int32>& Info) { return std::to_string(Info.param) + "Hz"; });
} // namespace
