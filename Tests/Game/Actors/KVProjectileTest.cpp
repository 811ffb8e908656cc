/*
 * Drives single projectiles through a small play field and checks what they leave behind: health
 * lost, hit records, remaining range, debug draws. A parameterised suite flies player shots past
 * three enemies in a row, while the fixture tests detonate blasts directly or let hostile bombs
 * fly their arc. A start record goes to GameMode->SpawnProjectile, the test ticks the returned
 * actor by hand until it is no longer valid, then reads its State. StartRun and SpawnMech come
 * before any shot. Expected numbers depend on the step length, so changing a delta time means
 * working them out again.
 */
#include "Korvanthel/Actors/KVProjectile.h"

#include "Core/Color.h"
#include "Core/MathUtility.h"
#include "CoreUObject/SaveGameSystem.h"
#include "Engine/DebugDrawList.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/World/KVGameMode.h"

#include "Game/Support/KVPlayFieldFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Unit of length for every layout here; positions, speeds and radii are written as multiples of
// it, so 2 H is 700.
constexpr double H = 350.0;
constexpr float Damage = 30.0f;
// Shots and enemies share this height of 210, so the flights in the table are decided in the
// horizontal plane alone.
constexpr double ShotZ = 0.6 * H;
constexpr int32 FrontId = 100000;
constexpr int32 RearId = 100001;
constexpr int32 ThirdId = 100002;
constexpr float Tolerance = 1e-3f;
// The Fuego tracer of every fixture shot in 8-bit sRGB, from the linear (1.0, 0.22, 0.06).
const FColor FireTracer(255, 129, 69, 255);

// One flight. Fields ending in InH are multiplied by H in the test body. The expected tracer count
// equals the number of steps flown, summed over all shots of the case.
struct FFlightCase
{
	const char* Name;
	int32 Geometry;
	int32 Behavior;
	std::vector<double> YawsDeg;
	double StartXInH;
	double SpeedInH;
	double RemainingInH;
	double RadiusInH;
	bool bWall; // a solid wall between the shot and the enemies
	float ExpectedFront;
	float ExpectedRear;
	float ExpectedThird;
	std::vector<FKVHitRecord> ExpectedHits; // of the middle shot
	int32 ExpectedPenetrated;
	bool bExpectedResolved;
	float ExpectedRemaining;
	// This is the location right after the tick that pierced: the front's surface at 700 - 45 =
	// 655 plus 12, giving 667, so the shot restarts beyond the point of contact and not at the end
	// of its step.
	double ExpectedPierceX; // where a pierce leaves the shot; NaN when it never pierces
	int32 ExpectedBlasts;
	int32 ExpectedTracers;
};

// NaN serves as "no pierce" because no real coordinate can equal it; it also never equals itself,
// so the check below has to use isnan.
const double NoPierce = std::nan("");

// Enemies (capsule radius 45) at x = 2 H, 2.8 H and 3.6 H on the shots' line; the blast values follow the falloff
// 1 - (w - R/3) x 0.975 / R beyond R/3. Area Perforacion: 0.4 D on the front, then a blast at the rear's surface
// (x 935): the front at w 235 is capped at D - 12, the rear takes D, the third at w 325 takes D x 0.41964.
const FFlightCase FlightCases[] = {
	{"LineaToFullRange", EKVWeaponGeometry::Line, EKVWeaponBehavior::Impact, {90.0}, 0.7, 12.0, 6.0, 0.0, false, 0.0f,
		0.0f, 0.0f, {}, 0, false, 0.0f, NoPierce, 0, 50},
	{"AreaToFullRange", EKVWeaponGeometry::Area, EKVWeaponBehavior::Impact, {90.0}, 0.7, 7.0, 5.0, 1.0, false, 0.0f,
		0.0f, 0.0f, {}, 0, true, 0.0f, NoPierce, 1, 72},
	{"LineaImpact", EKVWeaponGeometry::Line, EKVWeaponBehavior::Impact, {0.0}, 0.7, 12.0, 6.0, 0.0, false, 30.0f, 0.0f,
		0.0f, {{FrontId, 30.0f}}, 0, true, 1680.0f, NoPierce, 0, 10},
	{"LineaPierce", EKVWeaponGeometry::Line, EKVWeaponBehavior::Pierce, {0.0}, 0.7, 12.0, 6.0, 0.0, false, 30.0f, 18.0f,
		0.0f, {{FrontId, 30.0f}, {RearId, 18.0f}}, 1, true, 1386.0f, 667.0, 0, 17},
	{"AreaPierce", EKVWeaponGeometry::Area, EKVWeaponBehavior::Pierce, {0.0}, 0.7, 7.0, 5.0, 1.0, false, 30.0f, 30.0f,
		12.5893f, {{FrontId, 12.0f}}, 1, true, 1064.0f, 667.0, 1, 28},
	{"AbanicoFan", EKVWeaponGeometry::Fan, EKVWeaponBehavior::Impact, {-9.0, 0.0, 9.0}, 0.7, 9.0, 3.0, 0.0, false,
		10.0f, 0.0f, 0.0f, {{FrontId, 10.0f}}, 0, true, 609.0f, NoPierce, 0, 82},
	{"AreaAgainstWall", EKVWeaponGeometry::Area, EKVWeaponBehavior::Pierce, {0.0}, 1.0, 7.0, 5.0, 0.6, true, 0.0f, 0.0f,
		0.0f, {}, 0, true, 1529.5f, NoPierce, 1, 9},
};

class FKVProjectileFlightTest : public FKVPlayFieldFixture, public testing::WithParamInterface<FFlightCase>
{
};

// Matches shape and exact colour together, since tracers, blast spheres and other draws share one
// list.
int32 CountDraws(const TArray<FDebugDrawRequest>& Draws, EDebugDrawShape Shape, const FColor& Color)
{
	int32 Count = 0;
	for (const FDebugDrawRequest& Draw : Draws)
	{
		if (Draw.Shape == Shape && Draw.Color == Color)
		{
			++Count;
		}
	}
	return Count;
}

// Flies all shots of one case in lockstep for up to one simulated second. The longest flight,
// AreaToFullRange, needs 1750 / 24.5, rounded up to 72 ticks, so 100 steps are enough for every
// row.
TEST_P(FKVProjectileFlightTest, FliesHitsPiercesAndBlastsByItsRules)
{
	const FFlightCase& Case = GetParam();
	StartRun();
	// The mech stands behind the start of every shot, out of the line of fire.
	SpawnMech(FVector(-2.0 * H, 0.0, ShotZ));
	AKVEnemy* Front = SpawnEnemyAt(FrontId, FVector(2.0 * H, 0.0, ShotZ));
	AKVEnemy* Rear = SpawnEnemyAt(RearId, FVector(2.8 * H, 0.0, ShotZ));
	AKVEnemy* Third = SpawnEnemyAt(ThirdId, FVector(3.6 * H, 0.0, ShotZ));
	if (Case.bWall)
	{
		// The wall is 35 thick around x 577.5, so its near face is at 560. AreaAgainstWall starts
		// at 350 and meets it in tick 9, leaving 1750 - 9 x 24.5 = 1529.5. The front enemy's
		// centre is 140 from that point, inside the blast radius of 210, so it is the wall that
		// keeps it unhurt.
		SpawnWall(FVector(1.65 * H, 0.0, ShotZ), FVector(0.1 * H, 3.0 * H, 2.0 * H));
	}
	// The fan shares one weapon's damage among its shots: 30 / 3 = 10 each. Single shots keep the
	// full 30.
	const float ShotDamage = Damage / static_cast<float>(Case.YawsDeg.size());
	std::vector<AKVProjectile*> Shots;
	for (size_t Index = 0; Index < Case.YawsDeg.size(); ++Index)
	{
		FKVShotState Record;
		Record.Id = 200000 + static_cast<int32>(Index);
		Record.Geometry = Case.Geometry;
		Record.Behavior = Case.Behavior;
		Record.Element = EKVElement::Fire; // neutral against kind 0
		Record.Location = FVector(Case.StartXInH * H, 0.0, ShotZ);
		const double Yaw = FMath::DegreesToRadians(Case.YawsDeg[Index]);
		Record.Velocity = FVector(std::cos(Yaw), std::sin(Yaw), 0.0) * (Case.SpeedInH * H);
		Record.Damage = ShotDamage;
		Record.Remaining = static_cast<float>(Case.RemainingInH * H);
		Record.Radius = static_cast<float>(Case.RadiusInH * H);
		Shots.push_back(GameMode->SpawnProjectile(Record));
		ASSERT_NE(Shots.back(), nullptr);
	}
	// Integer division picks the straight shot: index 0 of one, index 1 of three. The hit, range
	// and pierce expectations describe this one.
	AKVProjectile* Main = Shots[Shots.size() / 2];
	double PierceX = NoPierce;
	for (int32 Step = 0; Step < 100; ++Step)
	{
		for (AKVProjectile* Shot : Shots)
		{
			// A shot that ended in an earlier step must not be ticked again, while the others of
			// the fan may still be flying.
			if (IsValid(Shot))
			{
				// Read before the tick so that the change from 0 to 1 can be seen; the location is
				// wanted at that moment, not where the shot ends later.
				const int32 Before = Shot->State.Penetrated;
				Shot->Tick(0.01f);
				if (Shot == Main && Before == 0 && Shot->State.Penetrated == 1)
				{
					PierceX = Shot->State.Location.X;
					// The actor must have been moved together with its State, otherwise a save and
					// the scene would disagree about the shot's place.
					EXPECT_NEAR(Shot->GetActorLocation().X, PierceX, Tolerance);
				}
			}
		}
	}

	for (AKVProjectile* Shot : Shots)
	{
		EXPECT_FALSE(IsValid(Shot)) << "every fixture shot ends within the second";
	}
	EXPECT_NEAR(1000.0f - Front->State.Health, Case.ExpectedFront, Tolerance);
	EXPECT_NEAR(1000.0f - Rear->State.Health, Case.ExpectedRear, Tolerance);
	EXPECT_NEAR(1000.0f - Third->State.Health, Case.ExpectedThird, Tolerance);
	// The shot is no longer valid here, yet its State is still read, so the final values have to
	// stay in it after it ends. This has to be an ASSERT, because the loop below indexes
	// ExpectedHits by the same count.
	ASSERT_EQ(Main->State.Hits.Num(), static_cast<int32>(Case.ExpectedHits.size()));
	for (int32 Index = 0; Index < Main->State.Hits.Num(); ++Index)
	{
		EXPECT_EQ(Main->State.Hits[Index].Id, Case.ExpectedHits[Index].Id);
		// Hits hold direct damage and not the blast's share: AreaPierce lists 12 for the front
		// although that enemy lost 30 in all, and the rear, hurt by the blast, has no entry.
		EXPECT_NEAR(Main->State.Hits[Index].Amount, Case.ExpectedHits[Index].Amount, Tolerance);
	}
	EXPECT_EQ(Main->State.Penetrated, Case.ExpectedPenetrated);
	// Running out of range leaves a Line shot unresolved, whereas an Area shot resolves there by
	// detonating, which is why the two full-range rows differ.
	EXPECT_EQ(Main->bResolved, Case.bExpectedResolved);
	EXPECT_NEAR(Main->State.Remaining, Case.ExpectedRemaining, 0.01f);
	if (std::isnan(Case.ExpectedPierceX))
	{
		EXPECT_TRUE(std::isnan(PierceX));
	}
	else
	{
		EXPECT_NEAR(PierceX, Case.ExpectedPierceX, Tolerance);
	}
	// The depth counter has to be back at zero after each flight, so that every impact that was
	// opened has also been closed.
	EXPECT_EQ(GameMode->ImpactDepth, 0);
	EXPECT_EQ(CountDraws(Draws(), EDebugDrawShape::Sphere, AKVProjectile::BlastColor), Case.ExpectedBlasts);
	EXPECT_EQ(CountDraws(Draws(), EDebugDrawShape::Line, FireTracer), Case.ExpectedTracers);
	// Area shots draw a thicker tracer. The loop below applies this to every line in the list, so
	// any other line drawn during the flight would fail here too.
	const float Thickness = Case.Geometry == EKVWeaponGeometry::Area ? 7.0f : 3.0f;
	for (const FDebugDrawRequest& Draw : Draws())
	{
		if (Draw.Shape == EDebugDrawShape::Line)
		{
			EXPECT_EQ(Draw.Thickness, Thickness);
			EXPECT_FLOAT_EQ(Draw.LifeTimeSeconds, 0.055f);
		}
		else if (Draw.Color == AKVProjectile::BlastColor)
		{
			EXPECT_EQ(Draw.Segments, 22);
			EXPECT_EQ(Draw.Thickness, 6.0f);
			EXPECT_FLOAT_EQ(Draw.LifeTimeSeconds, 0.25f);
			EXPECT_NEAR(Draw.Radius, Case.RadiusInH * H, Tolerance);
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Flights, FKVProjectileFlightTest, testing::ValuesIn(FlightCases),
	[](const testing::TestParamInfo<FFlightCase>& Info) { return std::string(Info.param.Name); });

// Adds builders for the two exploding kinds of shot. Both return a live actor that has not been
// ticked, so a test can detonate it on the spot or let it fly.
class FKVProjectileTest : public FKVPlayFieldFixture
{
protected:
	// A mech Area blast of Damage and Radius detonated at Center.
	AKVProjectile* SpawnBlastShot(const FVector& Center, float Radius)
	{
		FKVShotState Record;
		Record.Id = 300000;
		Record.Geometry = EKVWeaponGeometry::Area;
		Record.Element = EKVElement::Fire;
		Record.Location = Center;
		// Just a heading; the tests that use this helper call DetonateBlast without ticking, so
		// the shot never leaves Center.
		Record.Velocity = FVector(100.0, 0.0, 0.0);
		Record.Damage = Damage;
		Record.Remaining = 1000.0f;
		Record.Radius = Radius;
		return GameMode->SpawnProjectile(Record);
	}

	// An enemy bomb aimed at Target from Start by the arc rule: flight time t = clamp(horizontal distance / 3.5 H,
	// 0.45, 1.25), gravity 4 H, a start velocity that meets Target when t runs out.
	AKVProjectile* SpawnBomb(const FVector& Start, const FVector& Target, float BombDamage, float Radius)
	{
		FKVShotState Record;
		Record.Id = 400000;
		Record.OwnerId = FrontId;
		Record.Hostile = true;
		Record.HostileArea = true;
		Record.Element = EKVElement::Shadow;
		Record.Damage = BombDamage;
		Record.Radius = Radius;
		Record.BlastTarget = Target;
		// 7000 is far longer than the arcs flown here, so the flight time ends the bomb and not
		// its range.
		Record.Remaining = static_cast<float>(20.0 * H);
		Record.Location = Start;
		// The lower clamp also keeps the divisions below away from zero when Target is right
		// above, below or at Start. For a target 1050 away the time is 1050 / 1225 = 0.857 s; at
		// 35 away it would be 0.029 and becomes 0.45.
		const double Flight = FMath::Clamp((Target - Start).Size2D() / (3.5 * H), 0.45, 1.25);
		Record.FlightRemaining = static_cast<float>(Flight);
		Record.Acceleration = FVector(0.0, 0.0, -4.0 * H);
		// Solves z = v t - 2 H t^2 for v, with half of the gravity 4 H. From height 175 down to 0
		// in 0.857 s, v is (-175 + 700 x 0.7347) / 0.857, about 396 upwards, and the horizontal
		// speed is 1050 / 0.857 = 1225.
		Record.Velocity = FVector((Target.X - Start.X) / Flight, (Target.Y - Start.Y) / Flight,
			(Target.Z - Start.Z + 2.0 * H * Flight * Flight) / Flight);
		return GameMode->SpawnProjectile(Record);
	}
};

TEST_F(FKVProjectileTest, BlastFallsOffToAThirdAtTheRimAndStopsBeyondIt)
{
	struct FFalloffCase
	{
		const char* Name;
		double DistanceInR;
		double Extra;
		float ExpectedDamage;
	};
	const float Radius = static_cast<float>(H);
	// At the rim the factor is 1 - (2/3) x 0.975 = 0.35, so 30 becomes 10.5. The rim itself still
	// counts for enemies, and 0.001 further out the damage drops straight to nothing.
	const FFalloffCase Cases[] = {
		{"Centre", 0.0, 0.0, 30.0f},
		{"AThird", 1.0 / 3.0, 0.0, 30.0f},
		{"Rim", 1.0, 0.0, 30.0f * 0.35f},
		{"JustBeyond", 1.0, 0.001, 0.0f},
	};
	StartRun();
	SpawnMech(FVector(-10.0 * H, 0.0, 0.0));
	for (const FFalloffCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FVector Center(0.0, 0.0, 0.0);
		AKVEnemy* Enemy = SpawnEnemyAt(1, FVector(Case.DistanceInR * Radius + Case.Extra, 0.0, 0.0));
		AKVProjectile* Shot = SpawnBlastShot(Center, Radius);
		Shot->DetonateBlast();
		EXPECT_NEAR(1000.0f - Enemy->State.Health, Case.ExpectedDamage, Tolerance);
		EXPECT_TRUE(Shot->bResolved);
		Enemy->Destroy();
		// Destroy alone leaves the game mode's list untouched by this test, so it is emptied as
		// well and the next case starts with just its own enemy.
		GameMode->Enemies.Reset();
	}
}

TEST_F(FKVProjectileTest, BlastSparesWhatAWallCoversPropsAtTheRimAndProtectedProps)
{
	StartRun();
	SpawnMech(FVector(-10.0 * H, 0.0, 0.0));
	const float Radius = static_cast<float>(H);
	AKVEnemy* Covered = SpawnEnemyAt(1, FVector(0.0, 0.8 * H, 0.0));
	// Spans x from -350 to 350 at y 140, so it cuts the lines to both Covered and BehindWall.
	// Those lie 0.8 H and about 0.94 H from the centre, inside the radius; without the wall both
	// would be in reach.
	SpawnWall(FVector(0.0, 0.4 * H, 0.0), FVector(2.0 * H, 0.05 * H, 2.0 * H));
	AKVProp* AtRim = SpawnPropAt(2, EKVPropKind::Coupler, FVector(Radius, 0.0, 0.0), -1);
	AKVProp* Inside = SpawnPropAt(3, EKVPropKind::Coupler, FVector(0.0, -0.5 * H, 0.0), -1);
	// Station and Cargo are in the open at about 0.72 H and 0.58 H and belong to objective 0, the
	// current one, so neither distance, cover nor stage explains why they keep their health. Their
	// kind does.
	AKVProp* Station = SpawnPropAt(4, EKVPropKind::Station, FVector(0.6 * H, -0.4 * H, 0.0), 0);
	AKVProp* Cargo = SpawnPropAt(5, EKVPropKind::Cargo, FVector(-0.5 * H, -0.3 * H, 0.0), 0);
	AKVProp* BehindWall = SpawnPropAt(6, EKVPropKind::Cover, FVector(0.5 * H, 0.8 * H, 0.0), -1);
	SpawnBlastShot(FVector::ZeroVector, Radius)->DetonateBlast();
	EXPECT_EQ(Covered->State.Health, 1000.0f);
	EXPECT_EQ(AtRim->State.Health, 100.0f) << "props count only strictly inside the radius";
	EXPECT_EQ(Inside->State.Health, 70.0f) << "no falloff for props";
	EXPECT_EQ(Station->State.Health, 100.0f);
	EXPECT_EQ(Cargo->State.Health, 100.0f);
	EXPECT_EQ(BehindWall->State.Health, 100.0f);

	// A direct mech shot never wears a station or a cargo down either.
	for (AKVProp* Protected : {Station, Cargo})
	{
		FKVShotState Record;
		Record.Damage = Damage;
		Record.Location = Protected->GetActorLocation() - FVector(0.0, 0.0, 2.0 * H);
		Record.Velocity = FVector(0.0, 0.0, 10.0 * H);
		// Range 4 H from 2 H below: a shot that passed through the prop would still end within the
		// 20 ticks, so the end of the shot alone proves nothing and bResolved is checked too.
		Record.Remaining = static_cast<float>(4.0 * H);
		AKVProjectile* Shot = GameMode->SpawnProjectile(Record);
		TickShot(Shot, 0.05f, 20);
		EXPECT_FALSE(IsValid(Shot));
		EXPECT_TRUE(Shot->bResolved) << "the shot stopped on the prop";
		EXPECT_EQ(Protected->State.Health, 100.0f);
	}
}

TEST_F(FKVProjectileTest, HostileBombLandsOnItsTargetAtEveryFrameRateAndHitsTheMechOnce)
{
	struct FRateCase
	{
		const char* Name;
		float Delta;
	};
	// The flight lasts 0.857 s at each rate, about 26, 52 and 103 frames, so the cap of 200 in the
	// loop below just stops a bomb that never lands.
	const FRateCase Rates[] = {{"30Hz", 1.0f / 30.0f}, {"60Hz", 1.0f / 60.0f}, {"120Hz", 1.0f / 120.0f}};
	StartRun();
	for (const FRateCase& Rate : Rates)
	{
		SCOPED_TRACE(Rate.Name);
		// The run and the draw list are shared by all three rates; without these resets the sphere
		// count and DamageTaken would add up from one rate to the next.
		World->GetDebugDrawList().ClearRecorded();
		Run().DamageTaken = 0.0f;
		const FVector Target(3.0 * H, 0.0, 0.0);
		AKVPawn* Mech = SpawnMech(Target + FVector(0.0, 0.4 * H, 0.0)); // beside the arc, inside the blast
		const FVector Start(0.0, 0.0, 0.5 * H);
		AKVProjectile* Bomb = SpawnBomb(Start, Target, 10.0f, static_cast<float>(0.5 * H));
		const float Flight = Bomb->State.FlightRemaining;
		int32 Frames = 0;
		FVector LastLocation = Bomb->GetActorLocation();
		while (IsValid(Bomb) && Frames < 200)
		{
			const int32 DrawsBefore = Draws().Num();
			LastLocation = Bomb->GetActorLocation();
			Bomb->Tick(Rate.Delta);
			++Frames;
			int32 Marks = 0;
			// Starts at the count taken before the tick, so marks of earlier frames are left out.
			for (int32 Index = DrawsBefore; Index < Draws().Num(); ++Index)
			{
				if (Draws()[Index].Shape == EDebugDrawShape::Circle)
				{
					++Marks;
					EXPECT_EQ(Draws()[Index].Segments, 24);
					EXPECT_NEAR(Draws()[Index].Start.Z, -0.35 * H, Tolerance);
				}
			}
			// One landing mark per sub-step of at most 1/120 s.
			const int32 SubSteps = static_cast<int32>(std::ceil(Rate.Delta * 120.0f - 1e-3f));
			// At 30, 60 and 120 Hz a frame holds 4, 2 and 1 sub-steps; the small subtraction keeps
			// rounding from turning 4 into 5. The landing frame is skipped because the bomb may
			// detonate before its sub-steps are used up.
			if (IsValid(Bomb))
			{
				EXPECT_EQ(Marks, SubSteps);
			}
		}
		EXPECT_FALSE(IsValid(Bomb));
		EXPECT_NEAR(static_cast<float>(Frames), std::ceil(Flight / Rate.Delta), 1.0f);
		EXPECT_LT(FVector::Dist(Bomb->GetActorLocation(), Target), 1.0) << "detonates within 1 cm of its target";
		// The mech stands 140 from the target with a blast radius of 175 and still loses the full
		// 10: hostile blasts have no falloff, unlike the mech's own.
		EXPECT_FLOAT_EQ(Mech->State.Health, 490.0f);
		EXPECT_FLOAT_EQ(Run().DamageTaken, 10.0f);
		Bomb->DetonateHostileArea();
		EXPECT_FLOAT_EQ(Mech->State.Health, 490.0f) << "a second detonation changes nothing";
		EXPECT_EQ(GameMode->ImpactDepth, 0);
		int32 Spheres = 0;
		for (const FDebugDrawRequest& Draw : Draws())
		{
			if (Draw.Shape == EDebugDrawShape::Sphere)
			{
				++Spheres;
				EXPECT_EQ(Draw.Color, AKVProjectile::HostileLineColor);
				EXPECT_EQ(Draw.Segments, 20);
				EXPECT_FLOAT_EQ(Draw.LifeTimeSeconds, 0.35f);
			}
		}
		// Counted after the second DetonateHostileArea call, so that call must not have drawn a
		// sphere either.
		EXPECT_EQ(Spheres, 1);
		Mech->Destroy();
		(void)LastLocation;
	}
}

TEST_F(FKVProjectileTest, HostileShotsHurtTheMechStationAndCargoButPassEnemies)
{
	StartRun();
	AKVPawn* Mech = SpawnMech(FVector(4.0 * H, 0.0, 0.0));
	// Halfway along the path to the mech, so the shot has to go through it to reach its target.
	AKVEnemy* Between = SpawnEnemyAt(1, FVector(2.0 * H, 0.0, 0.0));
	FKVShotState Record;
	Record.Hostile = true;
	Record.Damage = 12.0f;
	Record.Location = FVector::ZeroVector;
	Record.Velocity = FVector(5.0 * H, 0.0, 0.0);
	Record.Remaining = static_cast<float>(8.0 * H);
	AKVProjectile* Shot = GameMode->SpawnProjectile(Record);
	TickShot(Shot, 0.01f, 100);
	EXPECT_FALSE(IsValid(Shot));
	EXPECT_EQ(Between->State.Health, 1000.0f);
	EXPECT_FLOAT_EQ(Mech->State.Health, 488.0f);

	AKVProp* Station = SpawnPropAt(2, EKVPropKind::Station, FVector(0.0, 3.0 * H, 0.0), 0, 250.0f);
	// The same shot turned towards +Y, away from the mech and the enemy on the X axis: 250 - 12 =
	// 238.
	Record.Velocity = FVector(0.0, 5.0 * H, 0.0);
	AKVProjectile* AtStation = GameMode->SpawnProjectile(Record);
	TickShot(AtStation, 0.01f, 100);
	EXPECT_FLOAT_EQ(Station->State.Health, 238.0f);
}

TEST_F(FKVProjectileTest, BombSavedMidFlightAndRespawnedFinishesOnce)
{
	StartRun();
	AKVPawn* Mech = SpawnMech(FVector(3.0 * H, 0.4 * H, 0.0));
	AKVProjectile* Bomb =
		SpawnBomb(FVector(0.0, 0.0, 0.5 * H), FVector(3.0 * H, 0.0, 0.0), 10.0f, static_cast<float>(0.5 * H));
	// About 0.33 s of the 0.857 s flight, so the bomb is saved in mid-air with time left; the
	// asserts below confirm it.
	TickShot(Bomb, 1.0f / 60.0f, 20);
	ASSERT_TRUE(IsValid(Bomb));
	ASSERT_GT(Bomb->State.FlightRemaining, 0.0f);

	// Through the profile's own save-game bytes, as a resumed expedition would read the run.
	Run().Shots.Reset();
	Run().Shots.Add(Bomb->State);
	TArray<uint8> Bytes;
	ASSERT_TRUE(FSaveGameSystem::SaveGameToMemory(Instance->Profile, Bytes));
	UKVProfile* Loaded = Cast<UKVProfile>(FSaveGameSystem::LoadGameFromMemory(Bytes));
	ASSERT_NE(Loaded, nullptr);
	ASSERT_EQ(Loaded->Run.Shots.Num(), 1);
	// Compares the whole record: speed, target and remaining time must all survive, or the resumed
	// arc would end elsewhere.
	EXPECT_EQ(Loaded->Run.Shots[0], Bomb->State);
	// The first bomb has to go before the second is spawned, otherwise both could land and the
	// mech would lose 20.
	Bomb->Destroy();
	GameMode->Shots.Reset();

	AKVProjectile* Resumed = GameMode->SpawnProjectile(Loaded->Run.Shots[0]);
	TickShot(Resumed, 1.0f / 60.0f, 200);
	EXPECT_FALSE(IsValid(Resumed));
	EXPECT_FLOAT_EQ(Mech->State.Health, 490.0f);
	EXPECT_FLOAT_EQ(Run().DamageTaken, 10.0f);
}
TEST_F(FKVProjectileTest, HostileBlastSparesCoverAndAnotherFloorAndStopsOnceTheRunFails)
{
	struct FCoverCase
	{
		const char* Name;
		FVector MechOffset;
		bool bWall;
		float ExpectedHealth;
	};
	// All three offsets, 105, 140 and 157.5, are inside the radius of 175, so a mech that keeps
	// 500 was spared by the wall and not by distance.
	const FCoverCase Cases[] = {
		{"Open", FVector(0.3 * H, 0.0, 0.0), false, 490.0f},
		{"BehindWall", FVector(0.4 * H, 0.0, 0.0), true, 500.0f},
		{"FloorAbove", FVector(0.0, 0.0, 0.45 * H), true, 500.0f},
	};
	for (const FCoverCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		StartRun();
		const FVector Center(0.0, 0.0, 0.0);
		AKVPawn* Mech = SpawnMech(Center + Case.MechOffset);
		Mech->State.Health = 500.0f;
		AActor* Wall = nullptr;
		if (Case.bWall)
		{
			// A thin wall between the blast and the mech: upright for the first, a slab for the floor above.
			Wall = Case.MechOffset.Z > 0.0 ? SpawnWall(FVector(0.0, 0.0, 0.2 * H), FVector(2.0 * H, 2.0 * H, 0.02 * H))
										   : SpawnWall(FVector(0.2 * H, 0.0, 0.0), FVector(0.02 * H, 2.0 * H, 2.0 * H));
		}
		AKVProjectile* Bomb =
			SpawnBomb(Center + FVector(0.0, -0.1 * H, 0.0), Center, 10.0f, static_cast<float>(0.5 * H));
		Bomb->DetonateHostileArea();
		EXPECT_FLOAT_EQ(Mech->State.Health, Case.ExpectedHealth);
		Bomb->Destroy();
		if (Wall != nullptr)
		{
			Wall->Destroy();
		}
	}

	// Two protected stations in reach: the first destroyed fails the run, and the walk stops there.
	StartRun(EKVObjectiveFamily::Defense);
	SpawnMech(FVector(-10.0 * H, 0.0, 0.0));
	// Both stations have 5 health against 10 damage and lie within the radius H, so the second
	// would be destroyed too if the walk went on. Health stops at 0 and does not go negative.
	AKVProp* First = SpawnPropAt(1, EKVPropKind::Station, FVector(0.6 * H, 0.0, 0.0), 0, 5.0f);
	AKVProp* Second = SpawnPropAt(2, EKVPropKind::Station, FVector(0.0, 0.8 * H, 0.0), 0, 5.0f);
	AKVProjectile* Bomb = SpawnBomb(FVector(0.0, -0.1 * H, 0.0), FVector::ZeroVector, 10.0f, static_cast<float>(H));
	Bomb->DetonateHostileArea();
	EXPECT_EQ(First->State.Health, 0.0f);
	EXPECT_TRUE(First->State.Used);
	EXPECT_EQ(Second->State.Health, 5.0f) << "a failure raised by the blast stops its walk";
	EXPECT_TRUE(GameMode->PendingFailure.IsEmpty()) << "the failure was applied when the blast ended";
	EXPECT_NE(Instance->Notice.Find(TEXT("Se destruyo el objetivo protegido.")), INDEX_NONE);
	EXPECT_EQ(GameMode->ImpactDepth, 0);
}

} // namespace
