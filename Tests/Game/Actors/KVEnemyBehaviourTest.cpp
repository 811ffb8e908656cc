/*
 * Puts enemies and a mech in a small arena and checks the enemy's state, the mech and the recorded
 * drawings and shots. Tests reach an attack in two ways: stepping the enemy, so that it picks its
 * aim, winds up and strikes by itself, or setting State.Aim by hand and calling ExecuteAttack,
 * which skips range and windup. The aim must be set before that call, since the strike goes to the
 * stored point. Damage and slow tests call ApplyDamage or ApplySlow directly. Each test builds its
 * own arena, so nothing carries over between tests.
 */
#include "Korvanthel/Actors/KVEnemy.h"

#include "Core/MathUtility.h"
#include "Engine/DebugDrawList.h"
#include "Game/Support/KVEnemyArena.h"
#include "Korvanthel/Actors/KVProjectile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
using KVEnemyArena::EnemyZ;
using KVEnemyArena::FArena;
using KVEnemyArena::H;
using KVEnemyArena::MechZ;

constexpr float Frame = 1.0f / 30.0f;
const FColor CircleColor(255, 95, 30);
const FColor LineColor(255, 150, 40);
const FColor HostileColor(243, 156, 18);

// Steps the enemy until its windup, once started, has run out (the attack is then done); the frames taken.
int32 RunWindup(AKVEnemy& Enemy, float DeltaSeconds, int32 MaxFrames = 200)
{
	// Tells the two failures apart: -1 means a windup was seen but did not end within MaxFrames,
	// -2 that none was seen at all. Both fail a check for a result above 0.
	bool bStarted = false;
	for (int32 Frames = 1; Frames <= MaxFrames; ++Frames)
	{
		// The windup is read before and after the step, and the frame on which it falls from above
		// 0 to 0 is the one returned. A windup that began and ended inside one step would go
		// unseen, so DeltaSeconds has to be shorter than the windup.
		const bool bWasWinding = Enemy.State.Windup > 0.0f;
		FArena::Step(Enemy, DeltaSeconds);
		bStarted |= Enemy.State.Windup > 0.0f;
		if (bWasWinding && Enemy.State.Windup <= 0.0f)
		{
			return Frames;
		}
	}
	return bStarted ? -1 : -2;
}

int32 CountDraws(const UWorld& World, EDebugDrawShape Shape, const FColor& Color)
{
	int32 Count = 0;
	for (const FDebugDrawRequest& Request : World.GetDebugDrawList().GetRecordedRequests())
	{
		// Shape and colour must both match, since the colour is what separates a telegraph from
		// other drawings of the same shape.
		Count += Request.Shape == Shape && Request.Color == Color ? 1 : 0;
	}
	return Count;
}

struct FKindCase
{
	const char* Name;
	int32 Kind;
	// A multiple of H, unlike TelegraphRadius, which is already in world units.
	double DistanceHeightUnits; // from the mech along -X
	float WindupSeconds;
	double TelegraphRadius; // 0: the line alone
	// The mech starts at 100, so 82 stands for 18 damage, 88 for 12 and 76 for 24. Rows that fire
	// shots expect 100, because the check comes on the frame the shots leave.
	float MechHealthAfter;
	int32 Shots;
};

const FKindCase KindCases[] = {
	{"RiflemanFiresThree", EKVEnemyKind::RelayRifleman, 2.0, 0.6f, 0.0, 100.0f, 3},
	{"VanguardLungesAndHits", EKVEnemyKind::ShockVanguard, 1.5, 0.8f, 0.0, 82.0f, 0},
	{"HarrierLobsABomb", EKVEnemyKind::CatwalkHarrier, 2.0, 1.0f, 0.5 * H, 100.0f, 1},
	{"CloserStrikesAtReach", EKVEnemyKind::PassCloser, 0.6, 1.0f, 0.0, 88.0f, 0},
	{"SplitterShootsAndPushes", EKVEnemyKind::CurrentSplitter, 2.0, 1.0f, 0.5 * H, 100.0f, 1},
	{"GuardianSlams", EKVEnemyKind::Guardian, 2.0, 1.1f, 0.9 * H, 76.0f, 0},
};

using FKVEnemyKindTable = testing::TestWithParam<FKindCase>;

TEST_P(FKVEnemyKindTable, TelegraphsThenStrikesAtTheAim)
{
	const FKindCase& Case = GetParam();
	FArena Arena;
	// The guardian is 1.35 H tall, so its centre has to sit at half of that, 0.675 H, plus 5
	// units.
	const double Z = Case.Kind == EKVEnemyKind::Guardian ? 0.675 * H + 5.0 : EnemyZ;
	AKVEnemy* Enemy = Arena.Spawn(Case.Kind, FVector(-Case.DistanceHeightUnits * H, 0.0, Z), 3, 8);
	const FVector Aim = Arena.Mech->GetActorLocation();

	FArena::Step(*Enemy, Frame);
	// The step that starts the windup takes nothing off it, so the full length is still there to
	// compare. The aim is fixed in the same step, at the mech's place.
	ASSERT_FLOAT_EQ(Enemy->State.Windup, Case.WindupSeconds);
	EXPECT_EQ(Enemy->State.Aim, Aim);
	FArena::Step(*Enemy, Frame);
	const UWorld& World = *Arena.World;
	// The counts are exact, so a telegraph recorded twice fails just like a missing one.
	EXPECT_EQ(CountDraws(World, EDebugDrawShape::Line, LineColor), 1);
	EXPECT_EQ(CountDraws(World, EDebugDrawShape::Circle, CircleColor), Case.TelegraphRadius > 0.0 ? 1 : 0);
	for (const FDebugDrawRequest& Request : World.GetDebugDrawList().GetRecordedRequests())
	{
		if (Request.Shape == EDebugDrawShape::Circle && Request.Color == CircleColor)
		{
			EXPECT_NEAR(Request.Radius, Case.TelegraphRadius, 1.e-3);
			EXPECT_EQ(Request.Segments, 24);
			EXPECT_FLOAT_EQ(Request.Thickness, 6.0f);
			// The aim is the mech's actor location, which lies at the middle of its body, so the
			// circle is drawn 0.35 H lower.
			EXPECT_TRUE(Request.Start.Equals(Aim - FVector(0.0, 0.0, 0.35 * H), 1.e-6));
			EXPECT_LE(Request.LifeTimeSeconds, 0.0f);
		}
		if (Request.Shape == EDebugDrawShape::Line && Request.Color == LineColor)
		{
			EXPECT_EQ(Request.End, Aim);
			EXPECT_FLOAT_EQ(Request.Thickness, 4.0f);
		}
	}
	// Taken before the strike, so that the difference afterwards holds the push alone.
	const FVector PushBefore = Arena.Mech->GetCharacterMovement()->Velocity;
	ASSERT_GT(RunWindup(*Enemy, Frame), 0);
	EXPECT_FLOAT_EQ(Arena.Mech->State.Health, Case.MechHealthAfter);
	EXPECT_EQ(Arena.Mode->Shots.Num(), Case.Shots);
	if (Case.Kind == EKVEnemyKind::CurrentSplitter)
	{
		const FVector Push = Arena.Mech->GetCharacterMovement()->Velocity - PushBefore;
		// The enemy stands on the -X side, so being pushed away from it means +X. The speed is the
		// one the table further down gives for an Estabilidad of 1.
		EXPECT_NEAR(Push.X, 0.3 * H, 1.e-3);
		EXPECT_NEAR(Push.Y, 0.0, 1.e-6);
	}
	if (Case.Kind == EKVEnemyKind::Guardian)
	{
		EXPECT_EQ(CountDraws(World, EDebugDrawShape::Sphere, HostileColor), 1);
		// RunWindup returns on the very frame of the slam, so the full 1.2 s is still there.
		EXPECT_FLOAT_EQ(Enemy->State.Exposure, 1.2f);
	}
}

// The Name column becomes part of each test's name, so GoogleTest needs it unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, FKVEnemyKindTable, testing::ValuesIn(KindCases),
	[](const testing::TestParamInfo<FKindCase>& Info) { return std::string(Info.param.Name); });

// The rifleman's three shots leave at -3, 0 and +3 degrees about the vertical, 6 damage at 5 H/s.
TEST(KVEnemyAttack, RiflemanShotsFanByThreeDegrees)
{
	FArena Arena;
	// Spawned at the mech's own height, so the shots fly level and the expected velocity has no Z
	// part.
	AKVEnemy* Enemy = Arena.Spawn(EKVEnemyKind::RelayRifleman, FVector(-2.0 * H, 0.0, MechZ), 3);
	Enemy->State.Aim = Arena.Mech->GetActorLocation();
	Enemy->ExecuteAttack();
	ASSERT_EQ(Arena.Mode->Shots.Num(), 3);
	const double Angles[] = {-3.0, 0.0, 3.0};
	for (int32 Index = 0; Index < 3; ++Index)
	{
		SCOPED_TRACE(Index);
		const FKVShotState& Shot = Arena.Mode->Shots[Index]->State;
		const double Radians = Angles[Index] * 3.14159265358979323846 / 180.0;
		// At 3 degrees the sine is about 0.0523, which gives a sideways speed of about 0.26 H/s
		// out of 5 H/s.
		EXPECT_TRUE(Shot.Velocity.Equals(FVector(std::cos(Radians), std::sin(Radians), 0.0) * (5.0 * H), 1.e-6));
		EXPECT_FLOAT_EQ(Shot.Damage, 6.0f);
		EXPECT_TRUE(Shot.Hostile);
		EXPECT_EQ(Shot.OwnerId, 3);
		// Ids rise in the order the shots are made, so the fan must be fired from -3 to +3 for the
		// angles to match by index.
		EXPECT_EQ(Shot.Id, 100 + Index);
	}
	EXPECT_FLOAT_EQ(Enemy->State.Cooldown, 3.0f);
}

// A mech that leaves the telegraphed circle before the windup ends takes nothing from the slam or the push.
TEST(KVEnemyAttack, MechLeavingTheCircleInTimeTakesNothing)
{
	for (const int32 Kind : {EKVEnemyKind::Guardian, EKVEnemyKind::CurrentSplitter})
	{
		SCOPED_TRACE(Kind);
		FArena Arena;
		const double Z = Kind == EKVEnemyKind::Guardian ? 0.675 * H + 5.0 : EnemyZ;
		AKVEnemy* Enemy = Arena.Spawn(Kind, FVector(-2.0 * H, 0.0, Z), 3, 8);
		// The windup must begin before the mech moves. Otherwise the enemy would aim at the new
		// place and the mech would stand in the middle of the strike.
		FArena::Step(*Enemy, Frame);
		ASSERT_GT(Enemy->State.Windup, 0.0f);
		const double Radius = Enemy->GetAttackRange();
		// Just 1 unit beyond the range, measured from the old place that the aim still holds.
		Arena.Mech->SetActorLocation(FVector(0.0, Radius + 1.0, MechZ));
		ASSERT_GT(RunWindup(*Enemy, Frame), 0);
		EXPECT_FLOAT_EQ(Arena.Mech->State.Health, 100.0f);
		EXPECT_TRUE(Arena.Mech->GetCharacterMovement()->Velocity.IsNearlyZero(1.e-6));
	}
}

// The push is 0.3 H / Estabilidad, capped at 2 H/s (an Estabilidad below 0.15 counts as 0.15).
TEST(KVEnemyAttack, PushSpeedFollowsEstabilidadUpToTwoH)
{
	struct FCase
	{
		float Stability;
		double Speed;
	};
	// An Estabilidad of 0.5 gives 0.3 H / 0.5 = 0.6 H, and 0.15 gives exactly 2 H. Without the
	// lower bound 0.01 would give 30 H and 0 would divide by zero.
	const FCase Cases[] = {{1.0f, 0.3 * H}, {0.5f, 0.6 * H}, {0.15f, 2.0 * H}, {0.01f, 2.0 * H}, {0.0f, 2.0 * H}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Stability);
		FArena Arena;
		Arena.Mech->Stats.Stats[EKVMechStat::Stability] = Case.Stability;
		// Placed on the -Y side, so the whole push must show up in Y and none in X.
		AKVEnemy* Enemy = Arena.Spawn(EKVEnemyKind::CurrentSplitter, FVector(0.0, -2.0 * H, MechZ), 3);
		Enemy->State.Aim = Arena.Mech->GetActorLocation();
		Enemy->ExecuteAttack();
		const FVector Velocity = Arena.Mech->GetCharacterMovement()->Velocity;
		EXPECT_NEAR(Velocity.Y, Case.Speed, 1.e-3);
		EXPECT_NEAR(Velocity.X, 0.0, 1.e-6);
	}
}

// The lunge sweeps: a wall stops it, and it deals damage only when the mech is reachable afterwards.
TEST(KVEnemyAttack, LungeStopsAtAWallAndHitsOnlyAReachableMech)
{
	struct FCase
	{
		const char* Name;
		bool bWall;
		double StartX;
		double ExpectedEndX;
		float Health;
	};
	// TooFar: -2.5 H plus the 1.4 H lunge ends at -1.1 H. Wall: the block is 10 thick, so its near
	// face lies 5 before its centre at -0.75 H; the enemy's radius of 45 and a gap of 0.1 come off
	// as well. From -1.5 H an open lunge could reach -0.1 H, so in the other two rows it is
	// contact that ends it.
	const FCase Cases[] = {
		{"OpenFloor", false, -1.5 * H, -123.75 - 0.1, 82.0f},           // stops at the mech's capsule
		{"Wall", true, -1.5 * H, -0.75 * H - 5.0 - 45.0 - 0.1, 100.0f}, // stops at the wall's face
		{"TooFar", false, -2.5 * H, -1.1 * H, 100.0f},                  // 1.4 H at most, then out of reach
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FArena Arena;
		if (Case.bWall)
		{
			Arena.AddBlock(TEXT("Wall"), FVector(-0.75 * H, 0.0, 0.6 * H), FVector(10.0, 3.0 * H, 1.2 * H));
		}
		AKVEnemy* Enemy = Arena.Spawn(EKVEnemyKind::ShockVanguard, FVector(Case.StartX, 0.0, EnemyZ), 3);
		Enemy->State.Aim = Arena.Mech->GetActorLocation();
		Enemy->ExecuteAttack();
		EXPECT_NEAR(Enemy->GetActorLocation().X, Case.ExpectedEndX, 1.e-4); // the body table's radius is a float
		EXPECT_FLOAT_EQ(Arena.Mech->State.Health, Case.Health);
		// The cooldown is the same whether the lunge hit, met a wall or fell short.
		EXPECT_FLOAT_EQ(Enemy->State.Cooldown, 1.2f);
	}
}

// The bomb's record makes it land on the aim point when its flight time ends, whatever the step.
TEST(KVEnemyAttack, ArcBombLandsOnItsAimAtEveryStep)
{
	FArena Arena;
	AKVEnemy* Enemy = Arena.Spawn(EKVEnemyKind::CatwalkHarrier, FVector(-2.0 * H, 0.3 * H, EnemyZ), 3);
	// Off the enemy's axis and at another height, so an error in any one coordinate shows.
	const FVector Target(0.4 * H, -0.2 * H, 20.0);
	Enemy->LaunchArcBomb(Target, 10.0f, static_cast<float>(0.5 * H));
	ASSERT_EQ(Arena.Mode->Shots.Num(), 1);
	const FKVShotState& Bomb = Arena.Mode->Shots[0]->State;
	EXPECT_TRUE(Bomb.Hostile && Bomb.HostileArea);
	EXPECT_EQ(Bomb.BlastTarget, Target);
	EXPECT_TRUE(Bomb.Location.Equals(Enemy->GetActorLocation() + FVector(0.0, 0.0, 60.0), 1.e-4));
	// Only the horizontal distance counts: 2.4 H by 0.5 H is about 2.45 H, and divided by 3.5 H/s
	// that is about 0.70 s, inside the limits of 0.45 and 1.25.
	const double Expected = FMath::Clamp(FVector::Dist2D(Bomb.Location, Target) / (3.5 * H), 0.45, 1.25);
	EXPECT_NEAR(Bomb.FlightRemaining, Expected, 1.e-6);
	EXPECT_EQ(Bomb.Acceleration, FVector(0.0, 0.0, -4.0 * H));
	for (const int32 Rate : {30, 60, 120})
	{
		SCOPED_TRACE(Rate);
		FVector Position = Bomb.Location;
		FVector Velocity = Bomb.Velocity;
		double Left = Bomb.FlightRemaining;
		while (Left > 0.0)
		{
			// The last step is cut to the time left. At 30 steps a second 21 full steps make 0.7 s
			// and only a tiny rest remains; a full step there would carry the bomb past its
			// target.
			const double Dt = FMath::Min(1.0 / Rate, Left);
			// The half-acceleration term makes each step exact under constant acceleration, which
			// is why the landing point does not depend on the rate.
			Position += Velocity * Dt + Bomb.Acceleration * (0.5 * Dt * Dt);
			Velocity += Bomb.Acceleration * Dt;
			Left -= Dt;
		}
		EXPECT_LT(FVector::Dist(Position, Target), 1.0);
	}
}

// With two enemies already winding up, a third in range waits; with one, it starts.
TEST(KVEnemyWindup, AThirdEnemyWaitsWhileTwoTelegraph)
{
	for (const int32 Winding : {1, 2})
	{
		SCOPED_TRACE(Winding);
		FArena Arena;
		for (int32 Index = 0; Index < Winding; ++Index)
		{
			AKVEnemy* Busy =
				Arena.Spawn(EKVEnemyKind::RelayRifleman, FVector(-2.0 * H, 200.0 * (Index + 1), EnemyZ), 10 + Index);
			// Set by hand and not stepped, so these enemies still count as winding up when the
			// third one decides.
			Busy->State.Windup = 0.5f;
		}
		AKVEnemy* Third = Arena.Spawn(EKVEnemyKind::RelayRifleman, FVector(-2.0 * H, -200.0, EnemyZ), 20);
		FArena::Step(*Third, 0.01f);
		EXPECT_EQ(Third->State.Windup > 0.0f, Winding < 2);
	}
}

// A tick of 0.01 s is enough to start, and the windup then reads 0.6 rather than 0.59, because the
// starting step does not count against it.
TEST(KVEnemyWindup, ActiveRiflemanInRangeStartsWithinOneShortTick)
{
	FArena Arena;
	AKVEnemy* Enemy = Arena.Spawn(EKVEnemyKind::RelayRifleman, FVector(-2.0 * H, 0.0, EnemyZ), 3);
	FArena::Step(*Enemy, 0.01f);
	EXPECT_FLOAT_EQ(Enemy->State.Windup, 0.6f);
}

// Inactive: hidden, without collision, no windup, movement off; everything back when it takes part again.
TEST(KVEnemyActivity, InactiveEnemyIsHiddenStillAndBackOnActivation)
{
	FArena Arena;
	AKVEnemy* Enemy = Arena.Spawn(EKVEnemyKind::RelayRifleman, FVector(-2.0 * H, 0.0, EnemyZ), 3);
	// A windup under way, so the check below shows that going inactive clears it instead of
	// pausing it.
	Enemy->State.Windup = 0.4f;
	Arena.Mode->bInBase = true;
	FArena::Step(*Enemy, Frame);
	UCharacterMovementComponent* Movement = Enemy->GetCharacterMovement();
	EXPECT_TRUE(Enemy->IsHidden());
	EXPECT_FALSE(Enemy->GetActorEnableCollision());
	EXPECT_EQ(Enemy->State.Windup, 0.0f);
	EXPECT_FALSE(Movement->IsActive());
	EXPECT_FALSE(Movement->IsComponentTickEnabled());
	// Asks the collision world itself, since the actor's flag alone would not show that the
	// capsule has stopped colliding.
	EXPECT_FALSE(Arena.Collision.IsComponentColliding(Enemy->GetCapsuleComponent()));
	Arena.Mode->bInBase = false;
	FArena::Step(*Enemy, Frame);
	EXPECT_FALSE(Enemy->IsHidden());
	EXPECT_TRUE(Enemy->GetActorEnableCollision());
	EXPECT_TRUE(Movement->IsActive());
	EXPECT_TRUE(Movement->IsComponentTickEnabled());
	EXPECT_TRUE(Arena.Collision.IsComponentColliding(Enemy->GetCapsuleComponent()));
	// Still in range and with its windup cleared, the enemy begins a new one in the same step that
	// brings it back.
	EXPECT_GT(Enemy->State.Windup, 0.0f);
}

// Hidden, dead and non-finite damage change nothing.
TEST(KVEnemyDamage, HiddenDeadAndNonFiniteDamageChangeNothing)
{
	struct FCase
	{
		const char* Name;
		bool bHidden;
		bool bDead;
		float Amount;
	};
	const FCase Cases[] = {
		{"Hidden", true, false, 500.0f},
		{"Dead", false, true, 500.0f},
		{"NaN", false, false, std::numeric_limits<float>::quiet_NaN()},
		{"Infinite", false, false, std::numeric_limits<float>::infinity()},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FArena Arena;
		AKVEnemy* Enemy = Arena.Spawn(EKVEnemyKind::ShockVanguard, FVector(-2.0 * H, 0.0, EnemyZ), 3);
		// High enough that a blow of 500 would not kill, so a wrongly accepted hit shows as lost
		// health.
		Enemy->State.Health = 1000.0f;
		Enemy->SetActorHiddenInGame(Case.bHidden);
		Enemy->State.Dead = Case.bDead;
		// The whole state is compared, so the slow that a brake hit brings must be left out as
		// well as the damage.
		const FKVEnemyState Before = Enemy->State;
		EXPECT_FALSE(Enemy->ApplyDamage(Case.Amount, 0, EKVWeaponBehavior::Brake, false, nullptr));
		EXPECT_EQ(Enemy->State, Before);
		EXPECT_EQ(Arena.Mech->HitMarkerSeconds, 0.0f);
	}
}

TEST(KVEnemyDamage, KillingBlowHidesStopsAndSwitchesCollisionOff)
{
	FArena Arena;
	AKVEnemy* Enemy = Arena.Spawn(EKVEnemyKind::ShockVanguard, FVector(-2.0 * H, 0.0, EnemyZ), 3);
	Enemy->State.Windup = 0.3f;
	EXPECT_FALSE(Enemy->ApplyDamage(30.0f, EKVElement::Fire, 0, false, nullptr));
	EXPECT_FLOAT_EQ(Arena.Mech->HitMarkerSeconds, 0.12f);
	// Cleared so that the marker of the first hit cannot be taken for one from the melee kill.
	Arena.Mech->HitMarkerSeconds = 0.0f;
	EXPECT_TRUE(Enemy->ApplyDamage(1000.0f, EKVElement::Fire, 0, true, nullptr));
	EXPECT_EQ(Arena.Mech->HitMarkerSeconds, 0.0f); // a melee kill shows no marker
	EXPECT_TRUE(Enemy->State.Dead);
	EXPECT_EQ(Enemy->State.Health, 0.0f);
	EXPECT_EQ(Enemy->State.Windup, 0.0f);
	EXPECT_TRUE(Enemy->IsHidden());
	EXPECT_FALSE(Enemy->GetActorEnableCollision());
	EXPECT_FALSE(Enemy->GetCharacterMovement()->IsComponentTickEnabled());
	// A dead enemy returns false, so one death is reported as a kill only once.
	EXPECT_FALSE(Enemy->ApplyDamage(10.0f, 0, 0, false, nullptr));
}

// A brake hit slows for 1 s without renewal; after a tick of 1.01 s (in the base, where it takes no part) the
// slow has ended at exactly 0 and the enemy is immune.
TEST(KVEnemySlow, SlowRunsOutIntoImmunityWithoutRenewal)
{
	FArena Arena;
	// In the base the enemy neither moves nor attacks, yet the steps below show that its slow and
	// immunity timers still run.
	Arena.Mode->bInBase = true;
	AKVEnemy* Enemy = Arena.Spawn(EKVEnemyKind::ShockVanguard, FVector(-2.0 * H, 0.0, EnemyZ), 3);
	Enemy->State.Health = 1000.0f;
	Arena.Mech->Stats.Geometry = EKVWeaponGeometry::Line;
	// A hidden enemy ignores damage, so the hit below needs it visible.
	Enemy->SetActorHiddenInGame(false);
	ASSERT_FALSE(Enemy->ApplyDamage(10.0f, 0, EKVWeaponBehavior::Brake, false, nullptr));
	EXPECT_EQ(Enemy->State.Slow, 1.0f);
	EXPECT_FLOAT_EQ(Enemy->State.SlowStrength, 0.3f);
	// A second slow while one runs neither restarts the time nor raises the strength, even at 0.9
	// against 0.3.
	Enemy->ApplySlow(0.9f);
	EXPECT_EQ(Enemy->State.Slow, 1.0f);
	EXPECT_FLOAT_EQ(Enemy->State.SlowStrength, 0.3f);
	FArena::Step(*Enemy, 1.01f);
	EXPECT_EQ(Enemy->State.Slow, 0.0f);
	// The step overshoots the slow by 0.01 s, but that rest is not taken off the immunity, which
	// starts at its full 1.5 s.
	EXPECT_EQ(Enemy->State.SlowImmune, 1.5f);
	Enemy->ApplySlow(0.9f);
	EXPECT_EQ(Enemy->State.Slow, 0.0f);
	FArena::Step(*Enemy, 1.0f);
	EXPECT_FLOAT_EQ(Enemy->State.SlowImmune, 0.5f);
}

TEST(KVEnemySlow, StrengthFollowsTheMechsGeometryAndTheGuardianTakesAtMostATenth)
{
	struct FCase
	{
		int32 Kind;
		int32 Geometry;
		float Strength;
	};
	// The guardian's rows fit half the normal strength with a ceiling of 0.1: Area gives 0.15 / 2
	// = 0.075, while Line would give 0.15 and is held at 0.1.
	const FCase Cases[] = {
		{EKVEnemyKind::ShockVanguard, EKVWeaponGeometry::Line, 0.3f},
		{EKVEnemyKind::ShockVanguard, EKVWeaponGeometry::Fan, 0.2f},
		{EKVEnemyKind::ShockVanguard, EKVWeaponGeometry::Area, 0.15f},
		{EKVEnemyKind::Guardian, EKVWeaponGeometry::Line, 0.1f},
		{EKVEnemyKind::Guardian, EKVWeaponGeometry::Area, 0.075f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Kind * 10 + Case.Geometry);
		FArena Arena;
		AKVEnemy* Enemy = Arena.Spawn(Case.Kind, FVector(-2.0 * H, 0.0, 300.0), 3, 8);
		Arena.Mech->Stats.Geometry = Case.Geometry;
		ASSERT_FALSE(Enemy->ApplyDamage(1.0f, 0, EKVWeaponBehavior::Brake, false, nullptr));
		EXPECT_FLOAT_EQ(Enemy->State.SlowStrength, Case.Strength);
	}
}
} // namespace
