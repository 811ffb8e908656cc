/*
 * Walks enemies through small arenas with the navigation's steering and their own movement
 * component, and checks where they end up. Each arena places a floor, the mech, one enemy and its
 * obstacles before the first step. StepToward then asks for a direction, feeds it to the enemy as
 * input and ticks the movement, so every step starts from the location the last one left. The
 * first tests look at single directions, one full walk and the capsule's clearances. The
 * parameterised test at the end runs each repair case through one loop and judges it by the
 * metrics gathered on the way.
 */
#include "Korvanthel/World/KVNavigation.h"

#include "Core/MathUtility.h"
#include "Game/Support/KVNavArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

// Enemies walked by the steering and their real character movement, one fixed step at a time, in arenas far
// from the origin as the game's checks build them.
namespace
{
using KVNavArena::H;

const FVector O(80000.0, 80000.0, 10000.0); // arena origin; the floor's top is at O.Z
constexpr float Step = 1.0f / 30.0f;
// With H at 350 cm this is 100 + 5 = 105 cm: the half height plus a 5 cm gap, so a spawned enemy
// starts just clear of the floor.
constexpr double EnemyCentreAboveFloor = 0.2857143 * H + 5.0;

struct FArena : KVNavArena::FArena
{
	// The block is 80 cm thick and centred 40 cm below O.Z, which puts its top exactly at O.Z.
	FArena() { AddBlock(TEXT("Floor"), FVector(O.X, O.Y, O.Z - 40.0), FVector(20.0 * H, 20.0 * H, 80.0)); }
};

// One step: steer toward Goal (while farther than KeepCm), then the movement component's update.
FVector StepToward(AKVEnemy& Enemy, const FVector& Goal, double KeepCm)
{
	// The direction is asked for even inside KeepCm, so the enemy's replan timer and path keep
	// advancing while it stands near the goal.
	const FVector Direction = ComputeNavigationDirection(&Enemy, Goal, Step);
	if (FVector::Dist2D(Enemy.GetActorLocation(), Goal) > KeepCm)
	{
		Enemy.AddMovementInput(Direction, 1.0f);
	}
	// Ticked with or without input, since falling and slowing down also happen here.
	Enemy.GetCharacterMovement()->TickComponent(Step);
	return Direction;
}

// A kind-1 enemy 3 H before a wall of 0.5 H x 3 H x 1.2 H, its goal 3 H beyond it; the guardian's room.
struct FDetourArena : FArena
{
	FDetourArena()
	{
		// The mech's centre is half its height plus 5 cm above the floor: 175 + 5 = 180 cm.
		Mech->SetActorLocation(O + FVector(2.0 * H, 0.0, 0.5 * H + 5.0));
		AddBlock(TEXT("Cover"), O + FVector(0.0, 0.0, 0.6 * H), FVector(0.5 * H, 3.0 * H, 1.2 * H));
		Enemy = AddEnemy(TEXT("Vanguard"), O + FVector(-3.0 * H, 0.0, EnemyCentreAboveFloor), 5, 8);
	}
	AKVEnemy* Enemy = nullptr;
	const FVector Goal = FVector(O.X + 3.0 * H, O.Y, O.Z + KVNavArena::EnemyHalfHeightCm + 5.0);
};

TEST(KVNavigationWalk, SelectsADetourAroundCover)
{
	FDetourArena Arena;
	const FVector Direction = ComputeNavigationDirection(Arena.Enemy, Arena.Goal, 1.0f);
	EXPECT_GT(Direction.GetAbsMax(), 0.0001);
	// Enemy and goal share the same Y, so a straight heading would have Y = 0; a sideways part
	// shows that a corner was chosen.
	EXPECT_GT(std::fabs(Direction.Y), 0.05);
}

TEST(KVNavigationWalk, WalksTheDetourToTheGoalWithoutCrossingTheCover)
{
	FDetourArena Arena;
	UCharacterMovementComponent* Movement = Arena.Enemy->GetCharacterMovement();
	// The enemy spawns 5 cm above its resting height, so it has to fall onto the floor before it
	// can walk.
	Movement->SetMovementMode(MOVE_Falling);
	// 0.85 H is 297.5 cm/s; the 900 steps last 30 s, enough for about 8900 cm, while the straight
	// line is only 2100 cm.
	Movement->MaxWalkSpeed = static_cast<float>(0.85 * H);
	Movement->MaxAcceleration = static_cast<float>(4.0 * H);
	bool bEnteredFootprint = false;
	for (int32 Index = 0; Index < 900; ++Index)
	{
		if (FVector::Dist2D(Arena.Enemy->GetActorLocation(), Arena.Goal) <= 0.25 * H)
		{
			break;
		}
		StepToward(*Arena.Enemy, Arena.Goal, 0.0);
		const FVector Location = Arena.Enemy->GetActorLocation();
		// Tests the enemy's centre against the cover's half sizes, 0.25 H by 1.5 H. The flag
		// latches, so a single step through or over the cover fails the test.
		bEnteredFootprint |= std::fabs(Location.X - O.X) < 0.25 * H && std::fabs(Location.Y - O.Y) < 1.5 * H;
	}
	EXPECT_LT(FVector::Dist2D(Arena.Enemy->GetActorLocation(), Arena.Goal), 0.4 * H);
	EXPECT_FALSE(bEnteredFootprint);
}

TEST(KVNavigationWalk, RefusesATargetBeyondTheFloor)
{
	FDetourArena Arena;
	// The floor reaches 10 H from O, so a target at 30 H has no ground beneath it.
	EXPECT_EQ(ComputeNavigationDirection(Arena.Enemy, FVector(O.X + 30.0 * H, O.Y, O.Z), 1.0f), FVector::ZeroVector);
}

// The walking capsule (radius 0.98 r, half height hh - 3) leaves room under a resting enemy: a settled enemy
// is free to walk along its own slab.
TEST(KVNavigationWalk, RestingEnemyIsNotBlockedByItsOwnSlab)
{
	FArena Arena;
	Arena.Mech->SetActorLocation(O + FVector(3.0 * H, 0.0, 0.5 * H + 5.0));
	AKVEnemy* Enemy = Arena.AddEnemy(TEXT("Vanguard"), O + FVector(-2.0 * H, 0.0, EnemyCentreAboveFloor), 5, 2);
	Enemy->GetCharacterMovement()->SetMovementMode(MOVE_Falling);
	// Thirty steps are one second, long enough to drop the 5 cm and come to rest before the
	// direction is asked for.
	for (int32 Index = 0; Index < 30; ++Index)
	{
		Enemy->GetCharacterMovement()->TickComponent(Step);
	}
	ASSERT_TRUE(Enemy->GetCharacterMovement()->IsMovingOnGround());
	const FVector Direction = ComputeNavigationDirection(Enemy, O + FVector(2.0 * H, 0.3 * H, 0.0), Step);
	// From -2 H to (2 H, 0.3 H) the offset is (4, 0.3) in units of H. The tight tolerance rejects
	// a detour and also any sideways drift while settling.
	EXPECT_TRUE(Direction.Equals(FVector(4.0, 0.3, 0.0).GetSafeNormal(), 1.e-9));
}

// A candidate probed onto a 14 degree ramp stands clear of it: the overlap test admits it.
TEST(KVNavigationWalk, ProbedPointOnARampClearsTheRamp)
{
	FArena Arena;
	// The ramp climbs H over a run of 4 H: its length is sqrt(17) H = 4.1231 H and its pitch
	// atan(1/4) = 14.036 degrees.
	Arena.AddBlock(TEXT("Ramp"), FVector(O.X, O.Y, O.Z + 0.5 * H - 30.0), FVector(4.1231056 * H, 4.0 * H, 60.0),
		FRotator(14.036242, 0.0, 0.0));
	const double HalfHeight = KVNavArena::EnemyHalfHeightCm;
	const FCollisionShape Walking = FCollisionShape::MakeCapsule(0.98 * KVNavArena::EnemyRadiusCm, HalfHeight - 3.0);
	for (const double X : {-1.5 * H, 0.0, 1.5 * H})
	{
		SCOPED_TRACE(X);
		FHitResult Hit;
		const FVector Top(O.X + X, O.Y, O.Z + 2.0 * H);
		ASSERT_TRUE(Arena.World->LineTraceSingleByChannel(Hit, Top, Top - FVector(0.0, 0.0, 3.0 * H), ECC_Visibility));
		EXPECT_GE(Hit.ImpactNormal.Z, 0.67);
		// The capsule's lower sphere has radius 44.1 and its centre 104 - (97 - 44.1) = 51.1 cm
		// above the hit. Measured square to the slope that is 51.1 * 0.97 = 49.6 cm, so about 5 cm
		// stay free.
		const FVector Standing(Top.X, Top.Y, Hit.ImpactPoint.Z + HalfHeight + 4.0);
		EXPECT_FALSE(Arena.World->OverlapBlockingTestByChannel(Standing, FQuat::Identity, ECC_Pawn, Walking));
	}
}

// The repair arenas: the enemy and the mech on opposite sides of an obstacle, the enemy walked for 50 s.
struct FRepairCase
{
	const char* Name;
	std::function<void(FArena&)> Build; // the obstacles
	double MechX = 2.7 * H;             // relative to O
	double MechRaise = 0.0;
	double EnemyX = -2.7 * H;
	double EnemyRaise = 0.0;
	bool bRamp = false; // the enemy must end on the mech's level
	// Judges from the metrics whether the obstacle played its part, so that reaching the mech is
	// not enough to pass.
	std::function<bool(const struct FWalkMetrics&)> Exercised;
};

// Lateral and PeakZ are maxima over the walk and Travel is a sum; the two Final values are taken
// after the last step. PeakZ is a world height, so O.Z must be subtracted before comparing it with
// H.
struct FWalkMetrics
{
	double FinalDistance = 0.0;
	double Lateral = 0.0;
	double PeakZ = 0.0;
	double Travel = 0.0;
	double FinalHeightGap = 0.0;
	bool bFinite = true;
	bool bCoverAppeared = false;
};

constexpr double RampPitchDeg = 14.036242;
constexpr int32 RemovalFrame = 360;
// Covers appear at 1.5, 15 and 30 s and last 7 s, so each is gone (frames 255, 660 and 1110)
// before the next one comes.
constexpr int32 CoverFrames[] = {45, 450, 900};
constexpr int32 CoverLifetimeFrames = 7 * 30;

void BuildRamp(FArena& Arena)
{
	Arena.AddBlock(TEXT("Ramp"), FVector(O.X, O.Y, O.Z + 0.5 * H - 30.0), FVector(4.1231056 * H, 4.0 * H, 60.0),
		FRotator(RampPitchDeg, 0.0, 0.0));
	// The platform starts at X = 2 H, where the ramp ends, and its top is at H, so the two
	// surfaces meet.
	Arena.AddBlock(TEXT("Platform"), FVector(O.X + 4.0 * H, O.Y, O.Z + H - 40.0), FVector(4.0 * H, 8.0 * H, 80.0));
}

// Values follow the field order of FRepairCase. RampDown is judged by travel because its enemy
// already starts at the top, where a peak height would prove nothing.
const FRepairCase RepairCases[] = {
	{"RampUp", BuildRamp, 2.7 * H, H, -2.7 * H, 0.0, true, [](const FWalkMetrics& M) { return M.PeakZ - O.Z > H; }},
	{"RampDown", BuildRamp, -2.7 * H, 0.0, 2.7 * H, H, true, [](const FWalkMetrics& M) { return M.Travel > H; }},
	{"Wall",
		[](FArena& Arena)
		{ Arena.AddBlock(TEXT("Wall"), O + FVector(0.0, 0.0, 0.6 * H), FVector(0.4 * H, 2.0 * H, 1.2 * H)); },
		2.7 * H, 0.0, -2.7 * H, 0.0, false, [](const FWalkMetrics& M) { return M.Lateral > 0.7 * H; }},
	{"Pocket",
		[](FArena& Arena)
		{
			Arena.AddBlock(TEXT("Back"), O + FVector(0.0, 0.0, 0.7 * H), FVector(0.3 * H, 3.0 * H, 1.4 * H));
			// The side walls run from X = -1.55 H to 0.15 H, so the pocket opens toward the enemy
			// and heading straight for the mech leads into it.
			Arena.AddBlock(TEXT("Left"), O + FVector(-0.7 * H, -1.5 * H, 0.7 * H), FVector(1.7 * H, 0.3 * H, 1.4 * H));
			Arena.AddBlock(TEXT("Right"), O + FVector(-0.7 * H, 1.5 * H, 0.7 * H), FVector(1.7 * H, 0.3 * H, 1.4 * H));
		},
		2.7 * H, 0.0, -2.7 * H, 0.0, false, [](const FWalkMetrics& M) { return M.Lateral > 0.7 * H; }},
	{"RemovedWall",
		[](FArena& Arena)
		{ Arena.AddBlock(TEXT("LongWall"), O + FVector(0.0, 0.0, 0.6 * H), FVector(0.4 * H, 18.0 * H, 1.2 * H)); },
		2.7 * H, 0.0, -2.7 * H, 0.0, false, [](const FWalkMetrics& M) { return M.Travel > H; }},
	{"CoverAppearing", [](FArena&) {}, 2.7 * H, 0.0, -2.7 * H, 0.0, false,
		[](const FWalkMetrics& M) { return M.bCoverAppeared; }},
};

using FKVNavigationRepairArena = testing::TestWithParam<FRepairCase>;

TEST_P(FKVNavigationRepairArena, EnemyReachesTheMechAndMeetsTheObstacle)
{
	const FRepairCase& Case = GetParam();
	FArena Arena;
	Case.Build(Arena);
	Arena.Mech->SetActorLocation(FVector(O.X + Case.MechX, O.Y, O.Z + 0.5 * H + 5.0 + Case.MechRaise));
	const FVector Spawn(O.X + Case.EnemyX, O.Y, O.Z + H / 3.5 + 5.0 + Case.EnemyRaise);
	AKVEnemy* Enemy = Arena.AddEnemy(TEXT("Vanguard"), Spawn, 4, 2);
	Enemy->GetCharacterMovement()->SetMovementMode(MOVE_Falling);
	// These two cases are recognised by name; renaming them in the table would silently turn off
	// the removal or the covers.
	const bool bRemoval = std::string(Case.Name) == "RemovedWall";
	const bool bCover = std::string(Case.Name) == "CoverAppearing";
	TArray<AKVProp*> Covers;
	TArray<int32> CoverSpawned;
	FWalkMetrics Metrics;
	Metrics.PeakZ = Spawn.Z;
	// Starting at the spawn keeps the first step's travel from counting the distance to the world
	// origin.
	FVector Previous = Spawn;
	for (int32 FrameIndex = 0; FrameIndex < 1500; ++FrameIndex)
	{
		if (bCover && std::find(std::begin(CoverFrames), std::end(CoverFrames), FrameIndex) != std::end(CoverFrames))
		{
			Covers.Add(
				Arena.AddCoverProp(nullptr, FVector(O.X, O.Y, O.Z + 0.325 * H + 2.0), FVector(0.14 * H, H, 0.65 * H)));
			CoverSpawned.Add(FrameIndex);
			Metrics.bCoverAppeared = true;
		}
		for (int32 Index = 0; Index < Covers.Num(); ++Index)
		{
			// Destroyed covers stay in the array so that its indices keep matching CoverSpawned;
			// IsValid skips them.
			if (IsValid(Covers[Index]) && FrameIndex - CoverSpawned[Index] >= CoverLifetimeFrames)
			{
				Arena.Mode->Props.Remove(Covers[Index]);
				Covers[Index]->Destroy();
			}
		}
		if (bRemoval && FrameIndex == RemovalFrame)
		{
			// Relies on LongWall being the last scenery added, after the floor. Its ends lie 9 H
			// to the side, beyond the mech's leash, so the way opens only with this removal.
			AActor* Wall = Arena.Mode->Scenery.Last();
			Arena.Mode->Scenery.Remove(Wall);
			Wall->Destroy();
		}
		// Input stops at 0.55 H from the mech, well inside the 1.1 H accepted at the end.
		StepToward(*Enemy, Arena.Mech->GetActorLocation(), 0.55 * H);
		const FVector Location = Enemy->GetActorLocation();
		Metrics.bFinite &= !Location.ContainsNaN();
		Metrics.Travel += FVector::Dist(Location, Previous);
		Metrics.Lateral = FMath::Max(Metrics.Lateral, std::fabs(Location.Y - O.Y));
		Metrics.PeakZ = FMath::Max(Metrics.PeakZ, Location.Z);
		Previous = Location;
	}
	const FVector Final = Enemy->GetActorLocation();
	Metrics.FinalDistance = FVector::Dist2D(Final, Arena.Mech->GetActorLocation());
	Metrics.FinalHeightGap = std::fabs(Arena.Mech->GetActorLocation().Z - Final.Z);
	EXPECT_TRUE(Metrics.bFinite);
	EXPECT_LT(Metrics.FinalDistance, 1.1 * H);
	if (Case.bRamp)
	{
		// On the same level the centres differ by about 180 - 105 = 75 cm. One level off gives at
		// least 275 cm, above the 175 cm limit.
		EXPECT_LT(Metrics.FinalHeightGap, 0.5 * H);
	}
	EXPECT_GT(Final.Z, O.Z - 0.2 * H);
	EXPECT_TRUE(Case.Exercised(Metrics)) << "lateral " << Metrics.Lateral / H << " H, travel " << Metrics.Travel / H
										 << " H, peak " << (Metrics.PeakZ - O.Z) / H << " H";
}

// The case names become test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Arenas, FKVNavigationRepairArena, testing::ValuesIn(RepairCases),
	[](const testing::TestParamInfo<FRepairCase>& Info) { return std::string(Info.param.Name); });
} // namespace
