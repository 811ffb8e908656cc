/*
 * Plays each arena case as one long simulation and judges it from figures gathered on the way. A
 * case builds its obstacle and places the mech and one enemy; the loop then changes the scene,
 * steps the enemy, its shots and the props, and folds the enemy's new position into FMetrics.
 * Scene changes come before the enemy's step, so that step already meets them. The checks after
 * the loop are the same for the cases apart from the height check on ramps, and the Exercised
 * predicate adds evidence that the obstacle mattered.
 */
#include "Korvanthel/Actors/KVEnemy.h"

#include "Core/MathUtility.h"
#include "Game/Support/KVEnemyArena.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

// The eight navigation arenas: one real enemy and the mech on opposite sides of an obstacle, the enemy advanced
// for 50 s by its own tick, its character movement and its attacks, with the projectiles and props ticking too.
namespace
{
using KVEnemyArena::FArena;
using KVEnemyArena::H;

constexpr float Step = 1.0f / 30.0f;
constexpr int32 Steps = 1500;
// The angle whose tangent is 1/4: the slope rises H over a run of 4 H, which makes its length
// sqrt(17) H = 4.1231056 H.
constexpr double RampPitchDeg = 14.036242;
constexpr int32 RemovalFrame = 360;
// At 30 steps a second these are 1.5 s, 15 s and 30 s; the wall's removal at step 360 comes at 12
// s.
constexpr int32 CoverFrames[] = {45, 450, 900};

// Travel sums the movement of each step, Lateral and PeakZ keep the greatest value seen, and Final
// and HeightGap are taken once after the loop. Lengths are in centimetres and divided by H only
// for the failure text.
struct FMetrics
{
	double Final = 0.0;
	double Travel = 0.0;
	double Lateral = 0.0;
	double PeakZ = 0.0;
	double HeightGap = 0.0;
	int32 Attacks = 0;
	bool bFinite = true;
	bool bCover = false;
};

struct FArenaCase
{
	const char* Name;
	int32 Kind;
	std::function<void(FArena&)> Build;
	double MechX;
	double MechRaise;
	double EnemyX;
	double EnemyRaise;
	bool bMovingTarget;
	double ReachHeightUnits;
	bool bRamp;
	std::function<bool(const FMetrics&)> Exercised;
};

void BuildRamp(FArena& Arena)
{
	// The tilted top runs from about floor level at X = -2 H to about H at X = 2 H, where the
	// platform's top, H - 40 + 40 = H, takes over.
	Arena.AddBlock(TEXT("Ramp"), FVector(0.0, 0.0, 0.5 * H - 30.0), FVector(4.1231056 * H, 4.0 * H, 60.0),
		FRotator(RampPitchDeg, 0.0, 0.0));
	Arena.AddBlock(TEXT("Platform"), FVector(4.0 * H, 0.0, H - 40.0), FVector(4.0 * H, 8.0 * H, 80.0));
}

bool Travelled(const FMetrics& Metrics)
{
	return Metrics.Travel > H;
}

bool WentAround(const FMetrics& Metrics)
{
	// Both actors start on Y = 0, so a sideways shift of the enemy's centre shows a detour.
	return Metrics.Lateral > 0.7 * H;
}

const FArenaCase ArenaCases[] = {
	{"OpenFloorMovingTarget", EKVEnemyKind::ShockVanguard, [](FArena&) {}, 2.7 * H, 0.0, -2.7 * H, 0.0, true, 1.1,
		false, Travelled},
	{"RampUp", EKVEnemyKind::ShockVanguard, BuildRamp, 2.7 * H, H, -2.7 * H, 0.0, false, 1.1, true,
		[](const FMetrics& M) { return M.PeakZ > H; }},
	{"RampDown", EKVEnemyKind::ShockVanguard, BuildRamp, -2.7 * H, 0.0, 2.7 * H, H, false, 1.1, true, Travelled},
	{"Wall", EKVEnemyKind::ShockVanguard,
		[](FArena& Arena)
		{ Arena.AddBlock(TEXT("Wall"), FVector(0.0, 0.0, 0.6 * H), FVector(0.4 * H, 2.0 * H, 1.2 * H)); },
		2.7 * H, 0.0, -2.7 * H, 0.0, false, 1.1, false, WentAround},
	{"Pocket", EKVEnemyKind::ShockVanguard,
		[](FArena& Arena)
		{
			// Three walls open toward the enemy: the back spans Y = -1.5 H to 1.5 H and the sides
			// run from X = -1.55 H to 0.15 H, so a straight advance from X = -2.7 H ends in the
			// pocket.
			Arena.AddBlock(TEXT("Back"), FVector(0.0, 0.0, 0.7 * H), FVector(0.3 * H, 3.0 * H, 1.4 * H));
			Arena.AddBlock(TEXT("Left"), FVector(-0.7 * H, -1.5 * H, 0.7 * H), FVector(1.7 * H, 0.3 * H, 1.4 * H));
			Arena.AddBlock(TEXT("Right"), FVector(-0.7 * H, 1.5 * H, 0.7 * H), FVector(1.7 * H, 0.3 * H, 1.4 * H));
		},
		2.7 * H, 0.0, -2.7 * H, 0.0, false, 1.1, false, WentAround},
	{"RemovedWall", EKVEnemyKind::ShockVanguard,
		[](FArena& Arena)
		{ Arena.AddBlock(TEXT("LongWall"), FVector(0.0, 0.0, 0.6 * H), FVector(0.4 * H, 18.0 * H, 1.2 * H)); },
		2.7 * H, 0.0, -2.7 * H, 0.0, false, 1.1, false, Travelled},
	{"CoverAppearing", EKVEnemyKind::ShockVanguard, [](FArena&) {}, 2.7 * H, 0.0, -2.7 * H, 0.0, false, 1.1, false,
		[](const FMetrics& M) { return M.bCover; }},
	{"HarrierMovingTarget", EKVEnemyKind::CatwalkHarrier, [](FArena&) {}, 2.7 * H, 0.0, -2.7 * H, 0.0, true, 2.5, false,
		Travelled},
};

using FKVEnemyRepairArena = testing::TestWithParam<FArenaCase>;

TEST_P(FKVEnemyRepairArena, RealTickReachesTheMechAttacksAndMeetsTheObstacle)
{
	const FArenaCase& Case = GetParam();
	FArena Arena;
	Case.Build(Arena);
	AKVPawn* Mech = Arena.Mech;
	Mech->SetActorLocation(FVector(Case.MechX, 0.0, 0.5 * H + 5.0 + Case.MechRaise));
	FKVEnemyState Record;
	Record.Id = Arena.Run().NextId++;
	Record.Kind = Case.Kind;
	Record.Room = 2;
	Record.Wave = -1;
	Record.Health = GetEnemyMaxHealth(Case.Kind);
	Record.Cooldown = 0.0f;
	Record.Location = FVector(Case.EnemyX, 0.0, H / 3.5 + 5.0 + Case.EnemyRaise);
	AKVEnemy* Enemy = Arena.Mode->SpawnEnemy(Record);
	ASSERT_NE(Enemy, nullptr);
	const bool bRemoval = std::string(Case.Name) == "RemovedWall";
	const bool bCover = std::string(Case.Name) == "CoverAppearing";
	FMetrics Metrics;
	// The peak follows the enemy's centre, which starts near 0.29 H on the floor; RampUp's limit
	// of H is passed only once its feet are about 0.71 H up.
	Metrics.PeakZ = Record.Location.Z;
	FVector Previous = Record.Location;
	for (int32 Frame = 0; Frame < Steps; ++Frame)
	{
		const double Seconds = Frame / 30.0;
		if (Case.bMovingTarget && Seconds < 20.0)
		{
			FVector Location = Mech->GetActorLocation();
			// A swing of 0.65 H to each side with a period of about 12.6 s. It stops after 20 s,
			// which leaves the enemy 30 s to close in on a standing mech.
			Location.Y = std::sin(0.5 * Seconds) * 0.65 * H;
			Mech->SetActorLocation(Location);
		}
		if (bCover && (Frame == CoverFrames[0] || Frame == CoverFrames[1] || Frame == CoverFrames[2]))
		{
			FKVPropState Cover;
			Cover.Id = Arena.Run().NextId++;
			Cover.Kind = 8;
			Cover.Objective = -1;
			Cover.Location = FVector(0.0, 0.0, 0.325 * H + 2.0);
			Cover.Health = 50.0f;
			Cover.Progress = 7.0f;
			Arena.Mode->SpawnProp(Cover);
			Metrics.bCover = true;
		}
		if (bRemoval && Frame == RemovalFrame)
		{
			// The last scenery entry is taken for the wall, so LongWall has to stay the last block
			// this case adds.
			AActor* Wall = Arena.Mode->Scenery.Last();
			Arena.Mode->Scenery.Remove(Wall);
			Wall->Destroy();
		}
		// Restored before each step, so that the hits of 50 s do not add up to a downed mech.
		Mech->State.Health = 100.0f;
		Mech->State.Downed = false;
		const float Windup = Enemy->State.Windup;
		FArena::Step(*Enemy, Step);
		// A windup running before the step and over after it counts as one attack: 0.02 to 0 adds
		// 1, 0 to 0 adds nothing.
		Metrics.Attacks += Windup > 0.0f && Enemy->State.Windup <= 0.0f ? 1 : 0;
		// The loop walks a copy, because a tick may change the mode's own array; a shot spawned
		// during the pass gets its first tick here in the next frame.
		const TArray<AKVProjectile*> Shots = Arena.Mode->Shots;
		for (AKVProjectile* Shot : Shots)
		{
			if (IsValid(Shot))
			{
				Shot->Tick(Step);
			}
		}
		Arena.Mode->Shots.RemoveAll([](const AKVProjectile* Shot) { return !IsValid(Shot); });
		const TArray<AKVProp*> Props = Arena.Mode->Props;
		for (AKVProp* Prop : Props)
		{
			if (IsValid(Prop))
			{
				Prop->Tick(Step);
			}
		}
		const FVector Location = Enemy->GetActorLocation();
		Metrics.bFinite &= !Location.ContainsNaN();
		Metrics.Travel += FVector::Dist(Location, Previous);
		Metrics.Lateral = FMath::Max(Metrics.Lateral, std::fabs(Location.Y));
		Metrics.PeakZ = FMath::Max(Metrics.PeakZ, Location.Z);
		Previous = Location;
	}
	const FVector Final = Enemy->GetActorLocation();
	Metrics.Final = FVector::Dist2D(Final, Mech->GetActorLocation());
	Metrics.HeightGap = std::fabs(Mech->GetActorLocation().Z - Final.Z);
	const std::string Detail = "final " + std::to_string(Metrics.Final / H) + " H, travel "
		+ std::to_string(Metrics.Travel / H) + " H, lateral " + std::to_string(Metrics.Lateral / H) + " H, peak "
		+ std::to_string(Metrics.PeakZ / H) + " H, attacks " + std::to_string(Metrics.Attacks);
	EXPECT_LT(Metrics.Final, Case.ReachHeightUnits * H) << Detail;
	if (Case.bRamp)
	{
		// On the same level the centres differ by about 0.5 H - 0.29 H = 0.21 H. With one on the
		// platform and the other on the floor the gap is at least about 0.79 H, so 0.5 H separates
		// the two outcomes.
		EXPECT_LT(Metrics.HeightGap, 0.5 * H) << Detail;
	}
	EXPECT_GT(Metrics.Attacks, 0) << Detail;
	EXPECT_TRUE(Metrics.bFinite);
	EXPECT_GT(Final.Z, -0.2 * H) << Detail;
	EXPECT_TRUE(Case.Exercised(Metrics)) << Detail;
}

INSTANTIATE_TEST_SUITE_P(Arenas, FKVEnemyRepairArena, testing::ValuesIn(ArenaCases),
	[](const testing::TestParamInfo<FArenaCase>& Info) { return std::string(Info.param.Name); });
} // namespace
