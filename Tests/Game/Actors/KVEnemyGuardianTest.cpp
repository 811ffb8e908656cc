/*
 * Checks the guardian's attack order, phase change, weak point and escorts, then the barrier one
 * enemy kind puts up and the flank point another walks to. Most guardian tests start from
 * SpawnGuardian, which keeps escorts and attacks out of the way, and then set just the state they
 * are about. Attacks are run through ExecuteAttack with the aim stored first; phases, escorts and
 * walking need FArena::Step, because they are decided during a tick.
 */
#include "Korvanthel/Actors/KVEnemy.h"

#include "Core/MathUtility.h"
#include "Game/Support/KVEnemyArena.h"
#include "Korvanthel/Actors/KVProp.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// The guardian's phases, weak point, attacks and escorts; the Cerrador's barrier; the Hostigador's flank.
namespace
{
using KVEnemyArena::EnemyZ;
using KVEnemyArena::FArena;
using KVEnemyArena::H;
using KVEnemyArena::MechZ;

// Half of the guardian's height of 1.35 H, plus 5 units.
constexpr double GuardianZ = 0.675 * H + 5.0;
constexpr float GuardianMaxHealth = 3200.0f;

AKVEnemy* SpawnGuardian(FArena& Arena, const FVector& At = FVector(-2.0 * H, 0.0, GuardianZ))
{
	AKVEnemy* Guardian = Arena.Spawn(EKVEnemyKind::Guardian, At, 7, 8);
	Guardian->State.AddsUsed = 2; // no escorts unless a test asks for them
	// Longer than any run made with this guardian: the longest is about 1000 frames of 1/30 s,
	// some 34 s. No attack then comes between the steps a test looks at.
	Guardian->State.Cooldown = 120.0f;
	return Guardian;
}

TEST(KVGuardian, NextAttackAlternatesTwoThenCyclesThree)
{
	FArena Arena;
	AKVEnemy* Guardian = SpawnGuardian(Arena);
	for (const int32 Phase : {0, 1})
	{
		SCOPED_TRACE(Phase);
		Guardian->State.Phase = Phase;
		// A set shows which attacks come up but not their order; the check after the loop covers
		// the order for one step.
		std::set<int32> Drawn;
		for (int32 Draw = 0; Draw < 8; ++Draw)
		{
			// The next attack follows from the stored one, so each result is written back. Without
			// that the draw would repeat the same answer.
			Guardian->State.Attack = Guardian->NextBossAttack();
			Drawn.insert(Guardian->State.Attack);
		}
		EXPECT_EQ(Drawn, Phase == 0 ? std::set<int32>({0, 1}) : std::set<int32>({0, 1, 2}));
	}
	Guardian->State.Phase = 0;
	Guardian->State.Attack = 0;
	EXPECT_EQ(Guardian->NextBossAttack(), 1); // the first attack is a slam
}

TEST(KVGuardian, HalfHealthEntersThePhaseOnceWithOneStatusLine)
{
	FArena Arena;
	AKVEnemy* Guardian = SpawnGuardian(Arena);
	// 1600.5 of 3200, just above the threshold. Exactly 1600, set further down, must already count
	// as half.
	Guardian->State.Health = 0.5f * GuardianMaxHealth + 0.5f;
	FArena::Step(*Guardian, 0.01f);
	EXPECT_EQ(Guardian->State.Phase, 0);
	EXPECT_TRUE(Arena.Mode->StatusText.IsEmpty());
	Guardian->State.Health = 0.5f * GuardianMaxHealth;
	FArena::Step(*Guardian, 0.01f);
	EXPECT_EQ(Guardian->State.Phase, 1);
	// Entering the phase must not heal or hurt the guardian.
	EXPECT_EQ(Guardian->State.Health, 0.5f * GuardianMaxHealth);
	EXPECT_EQ(Arena.Mode->StatusText,
		FString(TEXT("Guardian: segunda fase. Los ataques siguen siendo telegrafiados.")));
	EXPECT_FLOAT_EQ(Arena.Mode->StatusSeconds, 4.0f);
	// Emptied so that a second announcement would show, even one with the same words.
	Arena.Mode->StatusText = FString();
	FArena::Step(*Guardian, 0.01f);
	EXPECT_TRUE(Arena.Mode->StatusText.IsEmpty());
	EXPECT_EQ(Guardian->State.Phase, 1);
}

// The core opens for 1.2 s after a slam or debris, never after a heavy shot.
TEST(KVGuardian, CoreOpensAfterSlamAndDebrisOnly)
{
	struct FCase
	{
		int32 Attack;
		float Exposure;
		int32 Shots;
	};
	// Attack 0 is the heavy shot, 1 the slam and 2 the debris, which also fires one shot.
	const FCase Cases[] = {{0, 0.0f, 1}, {1, 1.2f, 0}, {2, 1.2f, 1}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Attack);
		FArena Arena;
		AKVEnemy* Guardian = SpawnGuardian(Arena);
		// A core already open, so the heavy shot's row shows that the attack closes it rather than
		// leaving it as it was.
		Guardian->State.Exposure = 0.5f;
		// Debris is drawn in the second phase only, so all three attacks are run there.
		Guardian->State.Phase = 1;
		Guardian->State.Attack = Case.Attack;
		Guardian->State.Aim = Arena.Mech->GetActorLocation();
		Guardian->ExecuteAttack();
		EXPECT_FLOAT_EQ(Guardian->State.Exposure, Case.Exposure);
		EXPECT_FLOAT_EQ(Guardian->State.Cooldown, 2.0f);
		EXPECT_EQ(Arena.Mode->Shots.Num(), Case.Shots);
		EXPECT_FLOAT_EQ(Arena.Mech->State.Health, Case.Attack == 1 ? 76.0f : 100.0f);
	}
}

// A located hit inside the exposed core takes 25 % more: 950 from 1000 with 40; the back, no point or a closed
// core take 40.
TEST(KVGuardian, WeakPointBonusOnlyInsideTheExposedCore)
{
	struct FCase
	{
		const char* Name;
		int32 Where; // 0 core, 1 back, 2 head, 3 no point
		float Exposure;
		bool bCoreHit;
		float HealthAfter;
	};
	// Inside the core 40 becomes 40 * 1.25 = 50, hence 950. The last row hits the same point while
	// the core is closed and gets no bonus.
	const FCase Cases[] = {
		{"Core", 0, 1.0f, true, 950.0f},
		{"Back", 1, 1.0f, false, 960.0f},
		{"Head", 2, 1.0f, false, 960.0f},
		{"NoPoint", 3, 1.0f, false, 960.0f},
		{"ClosedCore", 0, 0.0f, false, 960.0f},
	};
	FArena Arena;
	AKVEnemy* Guardian = SpawnGuardian(Arena);
	const double HalfHeight = 0.5 * 1.35 * H;
	const FVector Location = Guardian->GetActorLocation();
	EXPECT_TRUE(
		Guardian->GetCoreLocation().Equals(Location + FVector(0.48 * HalfHeight, 0.0, 0.2 * HalfHeight), 1.e-3));
	// The back point is H behind the centre. The head point is H above it, over the top of a body
	// that reaches 0.675 H, and so well away from the core.
	const FVector Points[] = {Guardian->GetCoreLocation(), Location - FVector(H, 0.0, 0.0),
		Location + FVector(0, 0, H)};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Guardian->State.Exposure = Case.Exposure;
		// The cases share one guardian, so health is put back before each; otherwise losses would
		// add up.
		Guardian->State.Health = 1000.0f;
		// Null stands for a hit without a known place, which never earns the bonus.
		const FVector* Point = Case.Where < 3 ? &Points[Case.Where] : nullptr;
		if (Point != nullptr)
		{
			EXPECT_EQ(Guardian->IsCoreHit(*Point), Case.bCoreHit);
		}
		EXPECT_FALSE(Guardian->ApplyDamage(40.0f, EKVElement::Earth, 0, false, Point));
		EXPECT_NEAR(Guardian->State.Health, Case.HealthAfter, 1.e-8);
	}
	// The edge of the weak region: 0.46 s from the core counts, a hair beyond does not.
	Guardian->State.Exposure = 1.0f;
	// The limit of 0.46 half heights is 0.46 * 0.675 H, about 0.31 H. The two points lie a
	// thousandth of a unit on either side of it.
	const FVector Core = Guardian->GetCoreLocation();
	EXPECT_TRUE(Guardian->IsCoreHit(Core + FVector(0.0, 0.46 * HalfHeight - 1.e-3, 0.0)));
	EXPECT_FALSE(Guardian->IsCoreHit(Core + FVector(0.0, 0.46 * HalfHeight + 1.e-3, 0.0)));
}

// The first escort comes at once, the second only once the first died in phase 2, never a third; a phase-2
// guardian with a living escort keeps ticking.
TEST(KVGuardian, EscortsComeOneAtATimeAtMostTwice)
{
	FArena Arena;
	AKVEnemy* Guardian = SpawnGuardian(Arena);
	Guardian->State.AddsUsed = 0;
	// Counted first because the arena's list already holds the guardian or others; only the growth
	// matters.
	const int32 Before = Arena.Mode->Enemies.Num();
	FArena::Step(*Guardian, 1.0f / 30.0f);
	EXPECT_EQ(Guardian->State.AddsUsed, 1);
	ASSERT_EQ(Arena.Mode->Enemies.Num(), Before + 1);
	AKVEnemy* First = Arena.Mode->Enemies.Last();
	EXPECT_EQ(First->State.Kind, EKVEnemyKind::PassCloser);
	EXPECT_EQ(First->State.Room, 8);

	Guardian->State.Health = 0.5f * GuardianMaxHealth;
	// About 33 s in the second phase with the first escort alive: time alone must not bring the
	// second one.
	for (int32 Frame = 0; Frame < 1000; ++Frame)
	{
		FArena::Step(*Guardian, 1.0f / 30.0f);
	}
	EXPECT_EQ(Guardian->State.Phase, 1);
	EXPECT_EQ(Guardian->State.AddsUsed, 1);
	EXPECT_EQ(Arena.Mode->Enemies.Num(), Before + 1);

	First->State.Dead = true;
	FArena::Step(*Guardian, 1.0f / 30.0f);
	EXPECT_EQ(Guardian->State.AddsUsed, 2);
	ASSERT_EQ(Arena.Mode->Enemies.Num(), Before + 2);
	// With both escorts dead, only the limit of two is left to hold back a third.
	Arena.Mode->Enemies.Last()->State.Dead = true;
	for (int32 Frame = 0; Frame < 10; ++Frame)
	{
		FArena::Step(*Guardian, 1.0f / 30.0f);
	}
	EXPECT_EQ(Guardian->State.AddsUsed, 2);
	EXPECT_EQ(Arena.Mode->Enemies.Num(), Before + 2);
}

// The Cerrador's barrier stands 0.5 H ahead on its floor at its yaw, clear of its creator, taking the next id.
TEST(KVEnemyBarrier, PlacedAtEveryYawClearOfItsCreator)
{
	for (int32 Step = 0; Step < 8; ++Step)
	{
		// Runs from -180 to 135 degrees, so the sides and the diagonals are all covered.
		const double Yaw = -180.0 + 45.0 * Step;
		SCOPED_TRACE(Yaw);
		FArena Arena;
		// Far off on the diagonal, so the mech neither blocks the barrier nor is reached by the
		// strike; its health must stay at 100.
		Arena.Mech->SetActorLocation(FVector(4.0 * H, 4.0 * H, MechZ));
		AKVEnemy* Closer = Arena.Spawn(EKVEnemyKind::PassCloser, FVector(0.0, 0.0, EnemyZ), 3);
		Closer->SetActorRotation(FRotator(0.0, Yaw, 0.0));
		Closer->State.Aim = Arena.Mech->GetActorLocation();
		// Read before the attack, since placing the barrier moves the counter on by one.
		const int32 NextId = Arena.Run().NextId;
		Closer->ExecuteAttack();
		ASSERT_EQ(Arena.Mode->Props.Num(), 1);
		const AKVProp* Barrier = Arena.Mode->Props[0];
		EXPECT_EQ(Barrier->State.Kind, 8);
		EXPECT_EQ(Barrier->State.Id, NextId);
		EXPECT_EQ(Arena.Run().NextId, NextId + 1);
		EXPECT_EQ(Barrier->State.Rotation, FRotator(0.0, Yaw, 0.0));
		EXPECT_FLOAT_EQ(Barrier->State.Health, 50.0f);
		EXPECT_FLOAT_EQ(Barrier->State.Progress, 6.0f);
		EXPECT_EQ(Barrier->State.Objective, -1);
		const double Radians = Yaw * 3.14159265358979323846 / 180.0;
		// At 45 degrees, for example, X and Y are each about 0.354 H.
		const FVector Expected(0.5 * H * std::cos(Radians), 0.5 * H * std::sin(Radians),
			EnemyZ - 100.0 + 0.325 * H + 2.0);
		EXPECT_TRUE(Barrier->State.Location.Equals(Expected, 1.e-3)) << Barrier->State.Location.ToString().ToUtf8();
		EXPECT_FLOAT_EQ(Closer->State.Exposure, 1.0f);
		EXPECT_FLOAT_EQ(Arena.Mech->State.Health, 100.0f);
	}
}

TEST(KVEnemyBarrier, BlockedPlacementAddsNothingAndKeepsTheId)
{
	FArena Arena;
	// The block is centred on the very spot, 0.5 H ahead, where the barrier would go.
	Arena.AddBlock(TEXT("Wall"), FVector(0.5 * H, 0.0, 0.6 * H), FVector(30.0, 3.0 * H, 1.2 * H));
	Arena.Mech->SetActorLocation(FVector(4.0 * H, 4.0 * H, MechZ));
	AKVEnemy* Closer = Arena.Spawn(EKVEnemyKind::PassCloser, FVector(0.0, 0.0, EnemyZ), 3);
	Closer->State.Aim = Arena.Mech->GetActorLocation();
	const int32 NextId = Arena.Run().NextId;
	Closer->ExecuteAttack();
	EXPECT_TRUE(Arena.Mode->Props.IsEmpty());
	// An id is used up only when a barrier is really placed, so a failed try leaves no gap in the
	// numbering.
	EXPECT_EQ(Arena.Run().NextId, NextId);
}

// The Hostigador's flank point follows its Id's parity and the target, never its own motion, and it walks there.
TEST(KVEnemyFlank, OppositeSidesStableTargetAndAWalkToIt)
{
	FArena Arena;
	Arena.Mech->SetActorLocation(FVector(2.0 * H, 0.0, MechZ));
	AKVEnemy* Flanker = Arena.Spawn(EKVEnemyKind::CatwalkHarrier, FVector(-3.0 * H, 0.0, EnemyZ), 5, 8);
	Flanker->State.Cooldown = 120.0f;
	const FVector M = Arena.Mech->GetActorLocation();
	const FVector P1 = Flanker->GetFlankPoint(M, nullptr);
	EXPECT_TRUE(P1.Equals(M + FVector(0.0, -1.6 * H, 0.0), 1.e-9));
	// Flips the lowest bit, 5 to 4, and with it the side; the same operation below turns it back
	// to 5.
	Flanker->State.Id ^= 1;
	const FVector P2 = Flanker->GetFlankPoint(M, nullptr);
	// The product is negative only when the two points lie on opposite sides of the mech in Y.
	EXPECT_LT((P1.Y - M.Y) * (P2.Y - M.Y), 0.0);
	Flanker->State.Id ^= 1;

	const FVector Start = Flanker->GetActorLocation();
	// From 0.7 H aside, the line to the mech turns by about 8 degrees. A point taken square to
	// that line would shift by about 0.22 H, far beyond the 0.01 allowed.
	Flanker->SetActorLocation(Start + FVector(0.0, 0.7 * H, 0.0));
	EXPECT_TRUE(Flanker->GetFlankPoint(M, nullptr).Equals(P1, 0.01));
	Flanker->SetActorLocation(Start);

	// Starts falling, so the enemy has to land before it can walk. The 900 frames are 30 s, well
	// inside the cooldown of 120.
	Flanker->GetCharacterMovement()->SetMovementMode(MOVE_Falling);
	for (int32 Frame = 0; Frame < 900; ++Frame)
	{
		FArena::Step(*Flanker, 1.0f / 30.0f);
	}
	EXPECT_LT(FVector::Dist2D(Flanker->GetActorLocation(), P1), 0.65 * H);
	// Within 0.65 H of a point 1.6 H from the mech could still mean 0.95 H from the mech, so
	// keeping its distance is checked on its own.
	EXPECT_GT(FVector::Dist2D(Flanker->GetActorLocation(), M), H);
}
} // namespace
