// The mech's combat on a small expedition fixture: the projectile records of a trigger pull, the muzzle before a
// wall, lock-on and target cycling among a fan of enemies and occluders, the melee reach and strike, the frontal
// guard and the pulse, and damage, downing and the self-revive.

#include "Korvanthel/Actors/KVPawn.h"

#include "Core/Function.h"
#include "Engine/CameraComponent.h"
#include "Engine/CapsuleComponent.h"
#include "Core/ManualClock.h"
#include "Engine/InputCoreTypes.h"
#include "Game/Support/KVTestFolder.h"
#include "Game/Actors/KVMechFixture.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVMechStats.h"
#include "Korvanthel/Data/KVProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace
{
// Both follow from the default build at a factor of 1.75: 200 gives 350 and 90 gives 157.5. The
// positions in these tests rest on them, so another reference size in SetUp would shift each case.
constexpr double H = 350.0;
constexpr double W = 157.5;
constexpr double EnemyCenterZ = 100.0; // capsule half height at H 350, standing on the floor at Z = 0
constexpr int32 ReviveBinding = 12;

// The shared stage: a floor of 40 H by 40 H with its top at Z = 0 and the mech at the centre,
// facing +X. A test starts in the base and calls EnterExpedition when it needs combat rules.
// Enemies stay where they are put, so distances and angles can be worked out exactly.
class FKVCombatFixture : public FKVMechFixture
{
protected:
	void SetUp() override
	{
		FKVMechFixture::SetUp();
		// What the game mode's start caches.
		GameMode->GI = GI;
		// The fixture's game mode skips the game's start, so these two links would otherwise stay
		// unset.
		GameMode->Robot = Mech;
		FKVLoadout Loadout = KVMechTest::MakeBaseLoadout();
		Loadout.BalanceRevision = 3;
		Loadout.Element = EKVElement::Earth;
		// Two copies are kept in step because the base reads the profile's loadout and an
		// expedition reads the run's.
		GI->Profile->Loadout = Loadout;
		GI->Profile->Run.Loadout = Loadout;
		Mech->ApplyBuild(Loadout, TArray<FKVModCopy>());
		ASSERT_TRUE(Mech->Stats.Valid);
		SpawnFloor(FVector::ZeroVector, 40.0 * H, 40.0 * H);
		PlaceMech(FVector::ZeroVector, 0.0);
		Settle(60);
		// Removes what speed the landing left, so positions read afterwards belong to a mech at
		// rest.
		Mech->GetCharacterMovement()->StopMovementImmediately();
		ClearSounds();
	}

	// Hazards is a set of bits: 1 | 4 adds interference to the default, and 2 leaves out the cold
	// that would change the melee wait.
	void EnterExpedition(int32 Hazards = 1)
	{
		GameMode->bInBase = false;
		GI->Profile->Run.Active = true;
		GI->Profile->Run.Hazards = Hazards;
	}

	// An enemy of Kind standing at (X, Y) on the floor, its own update switched off.
	AKVEnemy* SpawnEnemy(int32 Id, double X, double Y, int32 Kind = 0)
	{
		FKVEnemyState Record;
		Record.Id = Id;
		Record.Kind = Kind;
		// Two centimetres above the standing height of 100. The enemy's movement is off, so it
		// does not settle and the 2 cm remain.
		Record.Location = FVector(X, Y, EnemyCenterZ + 2.0);
		AKVEnemy* Enemy = World->SpawnActor<AKVEnemy>(Record.Location, FRotator());
		Enemy->ApplyEnemyState(Record);
		// With its tick and movement switched off the enemy neither walks nor attacks while a test
		// runs frames, so only the mech acts.
		Enemy->SetActorTickEnabled(false);
		Enemy->GetCharacterMovement()->Deactivate();
		// Spawned directly in the world rather than through the game mode, so it has to be entered
		// in the mode's list here.
		GameMode->Enemies.Add(Enemy);
		return Enemy;
	}

	// The mech's view straight along its facing (yaw), the camera placed by one frame.
	void FaceAndFrame(double Yaw)
	{
		// View and body are turned together: the camera follows the control rotation, while melee
		// and guard depend on the way the mech faces.
		Controller->SetControlRotation(FRotator(0.0, Yaw, 0.0));
		Mech->SetActorRotation(FRotator(0.0, Yaw, 0.0));
		Frame(1.0f / 60.0f);
	}

	TArray<FKVShotState> SpawnedShots() const
	{
		// Copies in spawn order. Read right after FireShot, before a frame runs, they still hold
		// the starting position and range.
		TArray<FKVShotState> Records;
		for (const AKVProjectile* Shot : GameMode->Shots)
		{
			Records.Add(Shot->State);
		}
		return Records;
	}
};

// ---- Projectile records ----------------------------------------------------------------------------------------

struct FShotCase
{
	const char* Name;
	int32 Geometry;
	int32 Behavior;
	int32 Count;
	double RadiusUnits; // x H
};

const FShotCase ShotCases[] = {
	{"LineImpact", 0, 0, 1, 0.0},
	{"LinePierce", 0, 1, 1, 0.0},
	{"FanImpact", 1, 0, 3, 0.0},
	{"FanBrake", 1, 2, 3, 0.0},
	{"AreaImpact", 2, 0, 1, 0.6},
	{"AreaPierce", 2, 1, 1, 0.6},
};

class FKVPawnShots : public FKVCombatFixture, public testing::WithParamInterface<FShotCase>
{
};

TEST_P(FKVPawnShots, APullSpawnsItsRecordsWithTheBuildsGeometryAndBehaviour)
{
	const FShotCase& Case = GetParam();
	FKVLoadout Loadout = GI->Profile->Loadout;
	// Designs above the base set select the variant: geometry 1 is design 25 and geometry 2 is 26,
	// while behaviour 1 in slot 20 is 27 and behaviour 2 is 28.
	Loadout.Slots[19].Part = Case.Geometry == 0 ? 19 : Case.Geometry + 24;
	Loadout.Slots[20].Part = Case.Behavior == 0 ? 20 : Case.Behavior + 26;
	Loadout.Element = EKVElement::Fire;
	GI->Profile->Loadout = Loadout;
	// The run gets another element than the profile. The test stays in the base, so the shots must
	// carry Fire; Water would mean the wrong loadout was read.
	GI->Profile->Run.Loadout.Element = EKVElement::Water;
	Mech->ApplyBuild(Loadout, TArray<FKVModCopy>());
	FaceAndFrame(0.0);
	// A known start for the counter: a fan of three takes ids 40, 41 and 42 and leaves 43 as the
	// next.
	GI->Profile->Run.NextId = 40;

	Mech->FireShot();

	const FKVMechStats& Stats = Mech->Stats;
	// The 3 in these calls is the balance revision that SetUp gave the loadout.
	EXPECT_FLOAT_EQ(Mech->State.Heat, WeaponHeat(Case.Geometry, Case.Behavior, 3));
	EXPECT_FLOAT_EQ(Mech->State.ShotWait, WeaponInterval(Case.Geometry, 3));
	EXPECT_FLOAT_EQ(Mech->State.CoolWait, 0.5f);
	const TArray<FKVShotState> Shots = SpawnedShots();
	ASSERT_EQ(Shots.Num(), Case.Count);
	EXPECT_EQ(GI->Profile->Run.NextId, 40 + Case.Count);
	// The middle shot is the reference for the fan: index 1 of three, or index 0 when there is
	// only one.
	const FVector Center = Shots[Case.Count / 2].Velocity.GetSafeNormal();
	for (int32 Index = 0; Index < Shots.Num(); ++Index)
	{
		SCOPED_TRACE(Index);
		const FKVShotState& Shot = Shots[Index];
		EXPECT_EQ(Shot.Id, 40 + Index);
		EXPECT_EQ(Shot.OwnerId, 0);
		EXPECT_FALSE(Shot.Hostile);
		EXPECT_EQ(Shot.Geometry, Case.Geometry);
		EXPECT_EQ(Shot.Behavior, Case.Behavior);
		EXPECT_EQ(Shot.Element, EKVElement::Fire) << "the base uses the profile's loadout element";
		EXPECT_NEAR(Shot.Velocity.Size(), Stats.Stats[EKVMechStat::ProjectileSpeed], 0.01);
		// The pull's damage is shared out, so a fan of three gives each shot a third and the total
		// stays that of a single shot.
		EXPECT_FLOAT_EQ(Shot.Damage, Stats.Stats[EKVMechStat::Damage] / static_cast<float>(Case.Count));
		EXPECT_FLOAT_EQ(Shot.Remaining, WeaponRange(Case.Geometry, 3) * static_cast<float>(H));
		EXPECT_NEAR(Shot.Radius, Case.RadiusUnits * H, 1e-3);
		EXPECT_FALSE(Shot.HostileArea);
		EXPECT_EQ(Shot.Penetrated, 0);
		EXPECT_TRUE(Shot.Hits.IsEmpty());
		// The fan turns each shot by (i - 1) x 9 degrees about the vertical.
		const FVector Direction = Shot.Velocity.GetSafeNormal();
		const double YawGap = Direction.Rotation().Yaw - Center.Rotation().Yaw;
		// For three shots the gaps are -9, 0 and 9 degrees; for one shot the only gap is 0.
		EXPECT_NEAR(YawGap, (Index - Case.Count / 2) * 9.0, 1e-4);
		// A turn about the vertical axis leaves the height of the direction unchanged, so the
		// whole fan rises or falls alike.
		EXPECT_NEAR(Direction.Z, Center.Z, 1e-9);
	}
}

INSTANTIATE_TEST_SUITE_P(Table, FKVPawnShots, testing::ValuesIn(ShotCases),
	[](const testing::TestParamInfo<FShotCase>& Info) { return std::string(Info.param.Name); });

using FKVPawnMuzzle = FKVCombatFixture;

TEST_F(FKVPawnMuzzle, AShotBeforeAWallStartsOneCentimetreOnTheMechsSide)
{
	EnterExpedition();
	FaceAndFrame(0.0);
	const FVector Root = Mech->GetActorLocation();
	// A wall 0.1 W thick centred 0.6 W ahead: the unclipped muzzle (0.7 W) would be beyond it.
	const double Face = Root.X + 0.55 * W;
	// The near face is 0.55 W = 86.6 cm ahead, beyond the capsule's radius of 78.75, so the wall
	// does not touch the mech. Its far face at 0.65 W = 102.4 cm is still short of the muzzle at
	// 110.25.
	SpawnBlock(FVector(Root.X + 0.6 * W, Root.Y, Root.Z), FVector(0.1 * W, 3.0 * H, 3.0 * H));
	Mech->FireShot();
	const TArray<FKVShotState> Shots = SpawnedShots();
	ASSERT_EQ(Shots.Num(), 1);
	// 86.625 - 1 = 85.625 cm ahead of the root. The height stays that of the muzzle, 0.07 H = 24.5
	// cm under the root.
	EXPECT_NEAR(Shots[0].Location.X, Face - 1.0, 1e-3);
	EXPECT_LT(Shots[0].Location.X - Root.X, 0.55 * W);
	EXPECT_NEAR(Shots[0].Location.Z, Root.Z - 0.07 * H, 1e-3);
}

TEST_F(FKVPawnMuzzle, WithoutAWallTheShotLeavesAtTheMuzzleTowardTheCameraAim)
{
	EnterExpedition();
	FaceAndFrame(0.0);
	const FVector Root = Mech->GetActorLocation();
	// A target panel 10 H ahead: the aim point is on its face, 10 H - 20 cm ahead of the root.
	SpawnBlock(FVector(Root.X + 10.0 * H, Root.Y, H), FVector(40.0, 8.0 * H, 8.0 * H));
	Mech->FireShot();
	const TArray<FKVShotState> Shots = SpawnedShots();
	ASSERT_EQ(Shots.Num(), 1);
	const FVector Muzzle = Root + FVector(0.7 * W, 0.0, -0.07 * H);
	EXPECT_NEAR(FVector::Dist(Shots[0].Location, Muzzle), 0.0, 1e-3);
	const FVector CameraLocation = Mech->Camera->GetComponentLocation();
	const FVector Forward = Mech->Camera->GetForwardVector();
	// Distance along the camera's axis to the plane of the panel's near face. Dividing by
	// Forward.X allows for a view that is not exactly parallel to X.
	const double Along = (Root.X + 10.0 * H - 20.0 - CameraLocation.X) / Forward.X;
	const FVector AimPoint = CameraLocation + Forward * Along;
	// Measured from the muzzle and not from the camera: the camera sits to the side and above, so
	// the two lines meet only at the aim point, and a shot parallel to the view would miss it.
	const FVector Expected = (AimPoint - Muzzle).GetSafeNormal();
	EXPECT_NEAR(Shots[0].Velocity.GetSafeNormal().Dot(Expected), 1.0, 1e-6);
}

// ---- Lock-on -------------------------------------------------------------------------------------------------

using FKVPawnLock = FKVCombatFixture;

TEST_F(FKVPawnLock, LockPicksTheBestVisibleDotAboveTheLimitAndAPressWhileLockedClears)
{
	EnterExpedition();
	FaceAndFrame(0.0);
	const FVector Root = Mech->GetActorLocation();
	// Within range of the camera (about 2.15 H behind the root): straight ahead but behind a panel; a little
	// off the axis in the clear; beside the mech, far off the camera's axis (dot about 0.62).
	AKVEnemy* Hidden = SpawnEnemy(1, Root.X + 3.0 * H, Root.Y);
	AKVEnemy* Visible = SpawnEnemy(2, Root.X + 3.0 * H, Root.Y + 1.2 * H);
	SpawnEnemy(3, Root.X, Root.Y + 2.7 * H);
	SpawnBlock(FVector(Root.X + 2.0 * H, Root.Y, H), FVector(30.0, 0.6 * H, 3.0 * H));
	// The enemy straight ahead would score best but has no line of sight, and the one beside the
	// mech is too far off the axis, which leaves the second.
	Mech->OnLock();
	EXPECT_EQ(Mech->Locked, Visible);
	// With a lock held, the press drops it and does not look for another target, although a
	// visible one is still there.
	Mech->OnLock();
	EXPECT_EQ(Mech->Locked, nullptr);
	// Nothing qualifies: the lock stays none.
	Visible->State.Dead = true;
	Mech->OnLock();
	EXPECT_EQ(Mech->Locked, nullptr);
	(void)Hidden;
}

TEST_F(FKVPawnLock, NextTargetCyclesByIdAndWrapsAndKeepsALoneCandidate)
{
	EnterExpedition();
	FaceAndFrame(0.0);
	const FVector Root = Mech->GetActorLocation();
	// Spawned in the order 7, 3, 5 and spread to both sides and behind, so neither list order nor
	// position could produce the sequence 3, 5, 7.
	AKVEnemy* Seven = SpawnEnemy(7, Root.X + 3.0 * H, Root.Y - 2.0 * H);
	AKVEnemy* Three = SpawnEnemy(3, Root.X + 3.0 * H, Root.Y + 2.0 * H);
	AKVEnemy* Five = SpawnEnemy(5, Root.X - 3.0 * H, Root.Y); // behind: NextTarget needs no facing
	// The first press starts without a lock and takes the lowest id; the fourth wraps from 7 back
	// to 3.
	const AKVEnemy* Expected[] = {Three, Five, Seven, Three};
	for (const AKVEnemy* Next : Expected)
	{
		Mech->OnNextTarget();
		EXPECT_EQ(Mech->Locked, Next);
	}
	// Dead enemies drop out of the cycle. The search then comes round to enemy 3 itself, which
	// stays locked instead of being cleared.
	Five->State.Dead = true;
	Seven->State.Dead = true;
	Mech->OnNextTarget();
	EXPECT_EQ(Mech->Locked, Three);
	Mech->OnNextTarget();
	EXPECT_EQ(Mech->Locked, Three);
}

TEST_F(FKVPawnLock, InterferenceShortensTheRangeAndLengthensTheAcquisition)
{
	const float Range = Mech->Stats.Stats[EKVMechStat::LockRange];
	// The stat is a rate, so the time is its reciprocal, and interference multiplies that time by
	// 1.2.
	const float Acquisition = 1.0f / Mech->Stats.Stats[EKVMechStat::AcquisitionRate];
	EnterExpedition(1 | 4);
	EXPECT_NEAR(Mech->GetLockRange(), 0.8f * Range, 1e-3f);
	EXPECT_NEAR(Mech->GetAcquisitionSeconds(), 1.2f * Acquisition, 1e-6f);
	// Protection against interference takes away its share of the loss: with 0.5 the range factor
	// is 1 - 0.2 x 0.5 = 0.9.
	Mech->Stats.Protections[2] = 0.5f;
	EXPECT_NEAR(Mech->GetLockRange(), 0.9f * Range, 1e-3f);
	// The hazard bits are still set here, but the base ignores them and gives back the full range.
	GameMode->bInBase = true;
	EXPECT_NEAR(Mech->GetLockRange(), Range, 1e-3f);
}

TEST_F(FKVPawnLock, ATargetBeyondTheReducedRangeIsNotPickedUnderInterference)
{
	EnterExpedition(1 | 4);
	FaceAndFrame(0.0);
	const float Range = Mech->Stats.Stats[EKVMechStat::LockRange];
	const FVector Camera = Mech->Camera->GetComponentLocation();
	const FVector Root = Mech->GetActorLocation();
	// 0.9 R from the root (farther from the camera): inside the full range, outside the reduced one.
	AKVEnemy* Target = SpawnEnemy(1, Root.X + 0.9 * Range, Root.Y);
	// The reduced range is 0.8 R, so a target at 0.9 R from the root fails both searches. The lock
	// press measures from the camera, farther back still, and cycling measures from the root.
	Mech->OnLock();
	EXPECT_EQ(Mech->Locked, nullptr);
	Mech->OnNextTarget();
	EXPECT_EQ(Mech->Locked, nullptr);
	// Within the reduced range from the root: cycling picks it and the upkeep keeps it.
	Target->SetActorLocation(FVector(Root.X + 0.7 * Range, Root.Y, Target->GetActorLocation().Z));
	// At 0.7 R from the root the target may still be out of the camera's reduced range, so this
	// part tests cycling alone. The frames that follow show that the upkeep does not drop such a
	// pick.
	Mech->OnNextTarget();
	EXPECT_EQ(Mech->Locked, Target);
	Frames(10, 1.0f / 60.0f);
	EXPECT_EQ(Mech->Locked, Target) << "a pick stays locked under the upkeep";
	// Within the reduced range from the camera: the lock press picks it too.
	Mech->OnLock();
	// The press just before cleared the lock. At 0.75 R from the camera the target is inside the
	// 0.8 R that the lock press allows.
	Target->SetActorLocation(FVector(Camera.X + 0.75 * Range, Root.Y, Target->GetActorLocation().Z));
	Mech->OnLock();
	EXPECT_EQ(Mech->Locked, Target);
}

TEST_F(FKVPawnLock, TheLockIsLostAfterHalfASecondOutOfSight)
{
	EnterExpedition();
	FaceAndFrame(0.0);
	const FVector Root = Mech->GetActorLocation();
	AKVEnemy* Target = SpawnEnemy(1, Root.X + 3.0 * H, Root.Y);
	Mech->OnLock();
	ASSERT_EQ(Mech->Locked, Target);
	// Placed only after the lock exists, so the test measures losing a target and not failing to
	// find one.
	SpawnBlock(FVector(Root.X + 2.0 * H, Root.Y, H), FVector(30.0, 2.0 * H, 4.0 * H));
	Frames(29, 1.0f / 60.0f);
	EXPECT_EQ(Mech->Locked, Target);
	// 29 frames make 0.483 s, just short of the half second.
	EXPECT_NEAR(Mech->LockLostSeconds, 29.0f / 60.0f, 1e-5f);
	// 31 frames make 0.517 s. Going from 29 to 31 steps over frame 30, where rounding would decide
	// whether the sum has reached 0.5.
	Frames(2, 1.0f / 60.0f);
	EXPECT_EQ(Mech->Locked, nullptr);
}

TEST_F(FKVPawnLock, TheAssistTurnsTheViewOnlyAfterTheAcquisitionTime)
{
	EnterExpedition();
	FaceAndFrame(0.0);
	const FVector Root = Mech->GetActorLocation();
	AKVEnemy* Target = SpawnEnemy(1, Root.X + 3.0 * H, Root.Y + 1.0 * H);
	Mech->OnLock();
	ASSERT_EQ(Mech->Locked, Target);
	const float Acquisition = Mech->GetAcquisitionSeconds();
	// Stops at least one whole frame short of the acquisition time: 0.5 s, for example, would give
	// 30 - 1 = 29 frames. Up to there the view must not have moved at all.
	const int32 BeforeFrames = static_cast<int32>(std::floor(Acquisition * 60.0f)) - 1;
	Frames(BeforeFrames, 1.0f / 60.0f);
	EXPECT_DOUBLE_EQ(Controller->GetControlRotation().Yaw, 0.0);
	Frames(20, 1.0f / 60.0f);
	// The target stands toward +Y, so the assist has to turn the yaw in the positive direction.
	EXPECT_GT(Controller->GetControlRotation().Yaw, 1.0);
	// Death ends the lock in the next frame, without the half second allowed to a target out of
	// sight.
	Target->State.Dead = true;
	Frame(1.0f / 60.0f);
	EXPECT_EQ(Mech->Locked, nullptr);
}

// ---- Melee -------------------------------------------------------------------------------------------------------

struct FReachCase
{
	const char* Name;
	double Forward; // x H from the mech's root, along its facing
	double Side;    // x H
	double Lift;    // cm the enemy stands higher
	bool bWall;     // a panel between them
	// The expected answer of the query and also whether the blow takes health, so the two cannot
	// drift apart.
	bool bReach;
};

// The enemy's capsule radius is 45 at H 350, so the reach is 45 + 0.6 H = 255 cm.
const FReachCase ReachCases[] = {
	{"JustInside", 254.0 / H, 0.0, 0.0, false, true},
	{"JustOutside", 256.0 / H, 0.0, 0.0, false, false},
	{"HeightBelowTheLimit", 0.5, 0.0, 0.69 * H, false, true},
	{"HeightJustOverTheLimit", 0.5, 0.0, 0.7 * H + 0.01, false, false},
	{"FacingDotAboveTheLimit", 0.5, 0.49, 0.0, false, true},  // dot 0.714
	{"FacingDotBelowTheLimit", 0.5, 0.51, 0.0, false, false}, // dot 0.700
	{"Occluded", 0.65, 0.0, 0.0, true, false},
};

class FKVPawnMeleeReach : public FKVCombatFixture, public testing::WithParamInterface<FReachCase>
{
};

// Each row sits close to one limit and well inside the others. In the two facing rows the distance
// is at most 0.714 H = 250 cm, within the reach of 255, so only the angle decides.
TEST_P(FKVPawnMeleeReach, ReachFollowsDistanceHeightFacingAndSight)
{
	const FReachCase& Case = GetParam();
	EnterExpedition();
	FaceAndFrame(0.0);
	const FVector Root = Mech->GetActorLocation();
	AKVEnemy* Enemy = SpawnEnemy(1, Root.X + Case.Forward * H, Root.Y + Case.Side * H);
	const FVector At = Enemy->GetActorLocation();
	// The centre is put level with the mech's, so Lift is the whole height difference. At a lift
	// of 0.69 H the straight distance is about 298 cm and the enemy is still reachable, which
	// means the reach is measured horizontally.
	Enemy->SetActorLocation(FVector(At.X, At.Y, Root.Z + Case.Lift));
	if (Case.bWall)
	{
		// The panel is 117.5 to 127.5 cm ahead, between the mech's capsule and the enemy's near
		// side at 182.5 cm. At 227.5 cm the enemy is within reach, so only the blocked sight
		// refuses it.
		SpawnBlock(FVector(Root.X + 0.35 * H, Root.Y, H), FVector(10.0, 2.0 * H, 4.0 * H));
	}
	EXPECT_EQ(Mech->CanMeleeTarget(Enemy), Case.bReach);
	const float HealthBefore = Enemy->State.Health;
	Mech->OnMelee();
	EXPECT_EQ(Enemy->State.Health < HealthBefore, Case.bReach);
}

INSTANTIATE_TEST_SUITE_P(Table, FKVPawnMeleeReach, testing::ValuesIn(ReachCases),
	[](const testing::TestParamInfo<FReachCase>& Info) { return std::string(Info.param.Name); });

using FKVPawnMelee = FKVCombatFixture;

TEST_F(FKVPawnMelee, ADoubleKillHealsOnceAndNoKillOnlySetsTheWait)
{
	EnterExpedition(2); // no cold: the cooldown is 1 s
	FaceAndFrame(0.0);
	const FVector Root = Mech->GetActorLocation();
	AKVEnemy* Left = SpawnEnemy(1, Root.X + 0.5 * H, Root.Y - 0.2 * H);
	AKVEnemy* Right = SpawnEnemy(2, Root.X + 0.5 * H, Root.Y + 0.2 * H);
	// One point of health lets the first enemy fall to the blow, while the second takes the same
	// blow and survives.
	Left->State.Health = 1.0f;
	Right->State.Health = 60.0f;
	Mech->State.Health = 50.0f;
	Mech->OnMelee();
	// 50 plus 10% of the maximum of 100.
	EXPECT_FLOAT_EQ(Mech->State.Health, 60.0f);
	EXPECT_EQ(GameMode->StatusText, FString(TEXT("Remate cuerpo a cuerpo: +10% de salud (una vez por ataque).")));
	EXPECT_FLOAT_EQ(Mech->State.MeleeWait, 1.0f);
	EXPECT_EQ(CountSound(TEXT("Melee")), 1);
	EXPECT_LT(Right->State.Health, 60.0f) << "every reachable enemy is struck";

	// A second attack before the wait ends does nothing; after it, one that destroys nothing heals nothing.
	Mech->OnMelee();
	EXPECT_EQ(CountSound(TEXT("Melee")), 1);
	// The wait is cleared by hand because no frame runs here to count it down.
	Mech->State.MeleeWait = 0.0f;
	// Enough health to survive another blow, so the second attack lands without destroying its
	// target, and health and status must stay as they were.
	Right->State.Health = 100.0f;
	GameMode->StatusText = FString();
	Mech->OnMelee();
	EXPECT_FLOAT_EQ(Mech->State.Health, 60.0f);
	EXPECT_TRUE(GameMode->StatusText.IsEmpty());
	EXPECT_FLOAT_EQ(Mech->State.MeleeWait, 1.0f);
}

TEST_F(FKVPawnMelee, ThePreviewEqualsTheStrikeForEveryElement)
{
	EnterExpedition();
	FaceAndFrame(0.0);
	const FVector Root = Mech->GetActorLocation();
	for (int32 Element = 0; Element < EKVElement::Num; ++Element)
	{
		for (int32 Kind = 0; Kind < 5; ++Kind)
		{
			// The trace number combines both loops: 23 is element 2 against kind 3.
			SCOPED_TRACE(Element * 10 + Kind);
			// In an expedition the blow takes its element from the run's loadout, so changing the
			// profile's copy would have no effect here.
			GI->Profile->Run.Loadout.Element = Element;
			AKVEnemy* Enemy = SpawnEnemy(100 + Element * 10 + Kind, Root.X + 0.5 * H, Root.Y, Kind);
			// Far above what one blow takes, so the loss of health is the full damage and is not
			// cut off at zero.
			Enemy->State.Health = 500.0f;
			const float Preview = Mech->MeleeDamageAgainst(Enemy);
			// Without this only the first pass would strike; the later ones would fall into the
			// wait it left.
			Mech->State.MeleeWait = 0.0f;
			Mech->OnMelee();
			EXPECT_NEAR(500.0f - Enemy->State.Health, Preview, 1e-4f);
			EXPECT_NEAR(Preview, 30.0f * ElementMultiplier(Element, GetEnemyElement(Kind)), 1e-5f);
			// Taken off the mode's list before it is destroyed, so the next enemy stands alone on
			// the same spot.
			GameMode->Enemies.Remove(Enemy);
			Enemy->Destroy();
		}
	}
}

TEST_F(FKVPawnMelee, ThePreviewEqualsTheStrikeOnTheExposedGuardian)
{
	EnterExpedition();
	FaceAndFrame(0.0);
	const FVector Root = Mech->GetActorLocation();
	// With no exposure the core is closed, with 1.2 it is open; preview and strike have to agree
	// in both states.
	for (const float Exposure : {0.0f, 1.2f})
	{
		SCOPED_TRACE(Exposure);
		// 0.8 H = 280 cm is more than the 255 cm at which an ordinary enemy can be struck, so the
		// guardian has to be reachable by its own larger size, which the assertion below confirms.
		AKVEnemy* Guardian = SpawnEnemy(50, Root.X + 0.8 * H, Root.Y, EKVEnemyKind::Guardian);
		Guardian->SetActorLocation(FVector(Guardian->GetActorLocation().X, Root.Y, Root.Z + 0.3 * H));
		Guardian->State.Health = 5000.0f;
		Guardian->State.Exposure = Exposure;
		ASSERT_TRUE(Mech->CanMeleeTarget(Guardian));
		const float Preview = Mech->MeleeDamageAgainst(Guardian);
		Mech->State.MeleeWait = 0.0f;
		Mech->OnMelee();
		EXPECT_EQ(5000.0f - Guardian->State.Health, Preview);
		GameMode->Enemies.Remove(Guardian);
		Guardian->Destroy();
	}
}

TEST_F(FKVPawnMelee, OnlyABlowFromInFrontOfTheExposedGuardianStrikesItsCore)
{
	// 37.5 instead of 30 (before the element factor) from within about 52 degrees of the guardian's facing while
	// its core is open; 30 from its side or back, or with the core closed.
	struct FCoreCase
	{
		const char* Name;
		// The angle is added to yaw 180, so 0 looks straight at the mech and 180 turns its back.
		// The rows at 40 and -40 check that both sides count alike.
		double FacingOffDeg; // the guardian's facing turned away from the mech
		float Exposure;
		double Damage;
	};
	const FCoreCase Cases[] = {
		{"Facing", 0.0, 1.0f, 37.5},
		{"FortyDegreesOff", 40.0, 1.0f, 37.5},
		{"FortyDegreesTheOtherWay", -40.0, 1.0f, 37.5},
		{"SixtyFiveDegreesOff", 65.0, 1.0f, 30.0},
		{"Side", 90.0, 1.0f, 30.0},
		{"Back", 180.0, 1.0f, 30.0},
		{"FacingButClosed", 0.0, 0.0f, 30.0},
	};
	EnterExpedition();
	FaceAndFrame(0.0);
	const FVector Root = Mech->GetActorLocation();
	for (const FCoreCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		AKVEnemy* Guardian = SpawnEnemy(50, Root.X + 0.8 * H, Root.Y, EKVEnemyKind::Guardian);
		Guardian->SetActorLocation(FVector(Guardian->GetActorLocation().X, Root.Y, Root.Z + 0.3 * H));
		// Yaw 180 faces the mech, which stands on the guardian's -X side.
		Guardian->SetActorRotation(FRotator(0.0, 180.0 + Case.FacingOffDeg, 0.0));
		Guardian->State.Health = 5000.0f;
		Guardian->State.Exposure = Case.Exposure;
		ASSERT_TRUE(Mech->CanMeleeTarget(Guardian));
		// Both expected values are scaled by the element factor, so the comparison separates the
		// core bonus, 37.5 = 1.25 x 30, from the elements.
		const float Multiplier =
			ElementMultiplier(GI->Profile->Run.Loadout.Element, GetEnemyElement(EKVEnemyKind::Guardian));
		const float Preview = Mech->MeleeDamageAgainst(Guardian);
		EXPECT_NEAR(Preview, Case.Damage * Multiplier, 1e-4);
		Mech->State.MeleeWait = 0.0f;
		Mech->OnMelee();
		// Compared without a tolerance: the preview and the strike must come to the same number,
		// not merely close ones.
		EXPECT_EQ(5000.0f - Guardian->State.Health, Preview);
		GameMode->Enemies.Remove(Guardian);
		Guardian->Destroy();
	}
}

TEST_F(FKVPawnMelee, MeleeIsRefusedWhileDownedOrProtected)
{
	EnterExpedition();
	FaceAndFrame(0.0);
	const FVector Root = Mech->GetActorLocation();
	AKVEnemy* Enemy = SpawnEnemy(1, Root.X + 0.5 * H, Root.Y);
	Mech->State.Protection = 1.0f;
	EXPECT_FALSE(Mech->CanMeleeTarget(Enemy));
	Mech->OnMelee();
	// The wait is set when a blow is made, so a wait still at zero shows that the attack was
	// refused before it began.
	EXPECT_FLOAT_EQ(Mech->State.MeleeWait, 0.0f);
	Mech->State.Protection = 0.0f;
	Mech->State.Downed = true;
	Mech->OnMelee();
	EXPECT_FLOAT_EQ(Mech->State.MeleeWait, 0.0f);
	// The starting health of kind 0, untouched by either attempt.
	EXPECT_FLOAT_EQ(Enemy->State.Health, 60.0f);
}

// ---- Guard and pulse ---------------------------------------------------------------------------------------

using FKVPawnGuard = FKVCombatFixture;

TEST_F(FKVPawnGuard, AGuardedHitOfTwentyFromTheFrontTheBackAndNoDirection)
{
	EnterExpedition();
	FaceAndFrame(0.0);
	Mech->State.Health = 100.0f;
	Mech->OnDefense();
	ASSERT_FLOAT_EQ(Mech->State.GuardTime, 3.0f);
	// Checked so that the sums below depend on the guard alone.
	const float Resistance = Mech->Stats.Resistances[0];
	ASSERT_EQ(Resistance, 0.0f);
	// The vector points from the mech toward the source of the hit, so +X is the front for a mech
	// at yaw 0. The guard takes off 40%: 20 x 0.6 = 12, and 100 - 12 = 88.
	Mech->ReceiveDamage(20.0f, 0, FVector(1.0, 0.0, 0.0));
	EXPECT_FLOAT_EQ(Mech->State.Health, 88.0f);
	Mech->ReceiveDamage(20.0f, 0, FVector(-1.0, 0.0, 0.0));
	EXPECT_FLOAT_EQ(Mech->State.Health, 68.0f);
	// A hit without a direction cannot be judged as frontal, so it costs the full 20, like the one
	// from behind.
	Mech->ReceiveDamage(20.0f, 0, FVector::ZeroVector);
	EXPECT_FLOAT_EQ(Mech->State.Health, 48.0f);
	// The damage after the guard is what counts: 12 + 20 + 20 = 52.
	EXPECT_FLOAT_EQ(GI->Profile->Run.DamageTaken, 52.0f);
	EXPECT_EQ(CountSound(TEXT("Impact")), 3);
}

TEST_F(FKVPawnGuard, GuardAndPulseShowTheirLinesAndAreRefusedByTheirConditions)
{
	struct FCase
	{
		const char* Name;
		bool bExpedition;
		bool bAbility;
		bool bDowned;
		float Protection;
		// One value serves both cooldowns. The Cooldown row expects its 5 s back unchanged, so a
		// refused press must not restart the wait.
		float Wait;
		bool bUsed;
	};
	const FCase Cases[] = {
		{"Used", true, true, false, 0.0f, 0.0f, true},
		{"NoExpedition", false, true, false, 0.0f, 0.0f, false},
		{"NoAbility", true, false, false, 0.0f, 0.0f, false},
		{"Downed", true, true, true, 0.0f, 0.0f, false},
		{"Protected", true, true, false, 1.0f, 0.0f, false},
		{"Cooldown", true, true, false, 0.0f, 5.0f, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		GameMode->bInBase = !Case.bExpedition;
		GI->Profile->Run.Active = Case.bExpedition;
		// The abilities are switched directly in the computed stats; applying a build here would
		// work them out again.
		Mech->Stats.GuardEnabled = Case.bAbility;
		Mech->Stats.RadarEnabled = Case.bAbility;
		// A fresh state clears the guard, pulse and cooldowns of the row before, which would
		// otherwise refuse the next one.
		Mech->State = FKVPlayerState();
		Mech->State.Downed = Case.bDowned;
		Mech->State.Protection = Case.Protection;
		Mech->State.GuardWait = Case.Wait;
		Mech->State.RadarWait = Case.Wait;
		GameMode->StatusText = FString();
		ClearSounds();

		Mech->OnDefense();
		EXPECT_EQ(Mech->State.GuardTime, Case.bUsed ? 3.0f : 0.0f);
		EXPECT_EQ(Mech->State.GuardWait, Case.bUsed ? 20.0f : Case.Wait);
		EXPECT_EQ(GameMode->StatusText,
			Case.bUsed ? FString(TEXT("GUARDIA FRONTAL: -40% a impactos directos de frente (3 s). No bloquea zonas ni "
									  "cura."))
					   : FString());
		if (Case.bUsed)
		{
			EXPECT_FLOAT_EQ(GameMode->StatusSeconds, 4.0f);
			// The first sound is read only when the ability was used; a refused press need not
			// have played one.
			EXPECT_EQ(SoundNames()[0], FString(TEXT("/Game/Prototype/S_Dash.S_Dash@0.25")));
		}
		// Emptied again, so the guard's message and sound cannot be taken for those of the pulse.
		GameMode->StatusText = FString();
		ClearSounds();
		Mech->OnUtility();
		EXPECT_EQ(Mech->State.RadarTime, Case.bUsed ? 4.0f : 0.0f);
		EXPECT_EQ(Mech->State.RadarWait, Case.bUsed ? 20.0f : Case.Wait);
		EXPECT_EQ(GameMode->StatusText,
			Case.bUsed ? FString(TEXT("PULSO: amenazas activas a 5 H, incluso tras cobertura (4 s). No revela "
									  "objetivos ocultos."))
					   : FString());
		if (Case.bUsed)
		{
			EXPECT_EQ(SoundNames()[0], FString(TEXT("/Game/Prototype/S_Heat.S_Heat@0.20")));
		}
	}
}

TEST_F(FKVPawnGuard, GuardAndPulseLogOneEventLineEachOnlyWhenUsed)
{
	FKVTestFolder Folder;
	ASSERT_TRUE(Folder.IsValid());
	FManualClock Clock(1750000000000ll); // 2025-06-15T15:06:40Z
	// The log goes into the temporary folder, so the test reads only the lines it caused itself.
	GI->SaveDir = FString::FromUtf8(Folder.NativePath());
	GI->SetClock(&Clock);
	// The log prints the four parts as 32 hexadecimal digits without separators, so 2, 3 and 0xF
	// become 00000002, 00000003 and 0000000F.
	GI->Profile->Run.Id = FGuid(0x1A2B3C4D, 2, 3, 0xF);
	EnterExpedition();
	const std::string LogPath = Folder.NativePath() + "/events.jsonl";
	const auto ReadLog = [&LogPath]
	{
		// Opened in binary mode, so the line ends reach the comparison as the two characters that
		// were written.
		std::ifstream File(LogPath, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
	};
	const std::string RunId = "\"runId\":\"1A2B3C4D00000002000000030000000F\"}\r\n";
	const std::string Guard = "{\"utc\":\"2025-06-15T15:06:40.000Z\",\"kind\":\"defense_use\",\"detail\":"
							  "\"frontal_guard\",\"qa\":false,\"automation\":false,"
		+ RunId;
	const std::string Pulse = "{\"utc\":\"2025-06-15T15:06:41.500Z\",\"kind\":\"utility_use\",\"detail\":"
							  "\"radar\",\"qa\":false,\"automation\":false,"
		+ RunId;

	Mech->OnDefense();
	EXPECT_EQ(ReadLog(), Guard);
	// Moves the expected stamp from 40.000 to 41.500 seconds, which shows that the time is read
	// when the event is written.
	Clock.AdvanceMilliseconds(1500);
	Mech->OnUtility();
	EXPECT_EQ(ReadLog(), Guard + Pulse);
	// Both on their cooldown now: refused, and nothing more is written.
	Mech->OnDefense();
	Mech->OnUtility();
	EXPECT_EQ(ReadLog(), Guard + Pulse);
	// The clock is a local of this test and ends with it, while the game instance lives on until
	// TearDown, so the pointer has to be withdrawn here.
	GI->SetClock(nullptr);
	GI->SaveDir = FString();
}

TEST_F(FKVPawnGuard, ThePulseRevealsActiveEnemiesUpToFiveHeightUnitsThroughCover)
{
	EnterExpedition();
	FaceAndFrame(0.0);
	const FVector Root = Mech->GetActorLocation();
	const double Z = EnemyCenterZ + 2.0 - Root.Z;
	// The limit is a straight distance of 5 H = 1750 cm, so the horizontal part is reduced by the
	// height difference. The first enemy stands about half a centimetre inside the limit, and the
	// second, 1 cm farther out, about half a centimetre beyond it.
	const double Inside = std::sqrt(25.0 * H * H - Z * Z) - 0.5;
	AKVEnemy* Near = SpawnEnemy(1, Root.X - Inside, Root.Y);
	AKVEnemy* Beyond = SpawnEnemy(2, Root.X, Root.Y + Inside + 1.0);
	// Stands between the mech and the first enemy, which is also behind the mech: neither cover
	// nor facing may hide it from the pulse.
	SpawnBlock(FVector(Root.X - 2.0 * H, Root.Y, H), FVector(30.0, 2.0 * H, 4.0 * H));
	EXPECT_FALSE(Mech->IsRevealedByPulse(Near)) << "only while the pulse runs";
	Mech->OnUtility();
	EXPECT_TRUE(Mech->IsRevealedByPulse(Near));
	EXPECT_FALSE(Mech->IsRevealedByPulse(Beyond));
	Near->State.Dead = true;
	EXPECT_FALSE(Mech->IsRevealedByPulse(Near));
}

// ---- Damage, downed, revive ------------------------------------------------------------------------------------

using FKVPawnDamage = FKVCombatFixture;

TEST_F(FKVPawnDamage, ResistanceAndElementScaleTheHitAndZeroStillCounts)
{
	EnterExpedition();
	Mech->Stats.Resistances[EKVElement::Fire] = 0.25f;
	GI->Profile->Run.Loadout.Element = EKVElement::Earth;
	// Resistance and element multiply: 20 x 0.75 = 15, times the factor of Fire against the mech's
	// own Earth.
	const float Expected = 0.75f * 20.0f * ElementMultiplier(EKVElement::Fire, EKVElement::Earth);
	Mech->ReceiveDamage(20.0f, EKVElement::Fire, FVector(1.0, 0.0, 0.0));
	EXPECT_FLOAT_EQ(Mech->State.Health, 100.0f - Expected);
	EXPECT_FLOAT_EQ(GI->Profile->Run.DamageTaken, Expected);
	// A hit of zero changes no health, but it still gets past the refusals and plays the impact
	// sound, hence the count of 2.
	Mech->ReceiveDamage(0.0f, EKVElement::Fire, FVector(1.0, 0.0, 0.0));
	EXPECT_FLOAT_EQ(Mech->State.Health, 100.0f - Expected);
	EXPECT_EQ(CountSound(TEXT("Impact")), 2);
}

TEST_F(FKVPawnDamage, ANonFiniteAmountIsIgnoredAndANegativeOneCountsAsZero)
{
	EnterExpedition();
	Mech->ReceiveDamage(std::nanf(""), 0, FVector(1.0, 0.0, 0.0));
	// A non-finite amount is turned away before it can reach health or the damage total, where a
	// NaN would stay for good.
	Mech->ReceiveDamage(std::numeric_limits<float>::infinity(), 0, FVector(1.0, 0.0, 0.0));
	EXPECT_FLOAT_EQ(Mech->State.Health, 100.0f);
	EXPECT_EQ(CountSound(TEXT("Impact")), 0);
	// Raised to zero and then treated as a hit, so it heals nothing and lowers no total, but its
	// sound is heard.
	Mech->ReceiveDamage(-30.0f, 0, FVector(1.0, 0.0, 0.0));
	EXPECT_FLOAT_EQ(Mech->State.Health, 100.0f);
	EXPECT_FLOAT_EQ(GI->Profile->Run.DamageTaken, 0.0f);
	EXPECT_EQ(CountSound(TEXT("Impact")), 1);
}

TEST_F(FKVPawnDamage, HitsAreIgnoredInTheBaseWhileDownedAndDuringProtection)
{
	for (int32 Case = 0; Case < 3; ++Case)
	{
		SCOPED_TRACE(Case);
		EnterExpedition();
		Mech->State = FKVPlayerState();
		// Set after EnterExpedition, which clears it. Case 0 is the base, case 1 a downed mech and
		// case 2 a protected one, each with the other two conditions off.
		GameMode->bInBase = Case == 0;
		// Health stays at 100 although the mech is marked as downed, so a hit that got through
		// would show.
		Mech->State.Downed = Case == 1;
		Mech->State.Protection = Case == 2 ? 2.0f : 0.0f;
		Mech->ReceiveDamage(30.0f, 0, FVector(1.0, 0.0, 0.0));
		EXPECT_FLOAT_EQ(Mech->State.Health, 100.0f);
	}
	EXPECT_EQ(CountSound(TEXT("Impact")), 0);
}

TEST_F(FKVPawnDamage, LethalDamageDownsTheMechNamingTheReboundReviveKey)
{
	EnterExpedition();
	// "Revive" is binding 12; the status reads the key label live.
	GI->Preferences.Keys[ReviveBinding] = FKey(TEXT("F8"));
	FaceAndFrame(0.0);
	const FVector Root = Mech->GetActorLocation();
	Mech->Locked = SpawnEnemy(1, Root.X + 3.0 * H, Root.Y);
	// Held inputs, the lock and both running abilities are set first, so the checks prove that
	// going down clears each of them.
	Mech->bFireHeld = Mech->bAiming = Mech->bSprinting = true;
	Mech->State.GuardTime = 2.0f;
	Mech->State.RadarTime = 2.0f;
	// The amount is far above the health and has no direction, so the running guard does not
	// reduce it. Health must stop at exactly zero.
	Mech->ReceiveDamage(500.0f, 0, FVector::ZeroVector);
	EXPECT_TRUE(Mech->State.Downed);
	EXPECT_EQ(Mech->State.Health, 0.0f);
	EXPECT_EQ(Mech->State.DownTime, 0.0f);
	EXPECT_FALSE(Mech->bFireHeld || Mech->bAiming || Mech->bSprinting);
	EXPECT_EQ(Mech->Locked, nullptr);
	EXPECT_EQ(Mech->State.GuardTime, 0.0f);
	EXPECT_EQ(Mech->State.RadarTime, 0.0f);
	EXPECT_EQ(GameMode->StatusText, FString(TEXT("DERRIBADO: pulsa [F8] para reactivarte (5 s). Ventana de 30 s.")));
	EXPECT_FLOAT_EQ(GameMode->StatusSeconds, 30.0f);
	// A downed mech crawls, cannot jump, dash or fire.
	Frame(1.0f / 60.0f);
	// 63 cm/s is 0.18 H. It is read after a frame, since the speed is not expected to change at
	// the moment of the hit.
	EXPECT_NEAR(Mech->GetCharacterMovement()->MaxWalkSpeed, 63.0f, 0.01f);
	Mech->OnJump();
	EXPECT_FALSE(Mech->bPressedJump);
	Mech->OnDash();
	EXPECT_EQ(Mech->DashSourceId, 0);
}

TEST_F(FKVPawnDamage, ARevivePressTakesFiveSecondsAndLeavesProtection)
{
	EnterExpedition();
	Mech->ReceiveDamage(500.0f, 0, FVector::ZeroVector);
	ASSERT_TRUE(Mech->State.Downed);
	Press(TEXT("R"));
	Frame(1.0f / 60.0f);
	// The key is let go after a single frame, so the revive has to go on by itself.
	Release(TEXT("R"));
	EXPECT_TRUE(Mech->State.Reviving);
	Mech->OnRevivePressed();
	EXPECT_LT(Mech->State.ReviveProgress, 0.1f) << "a second press does not restart the revive";
	// Forward input is ignored while reviving.
	Press(TEXT("W"));
	// 298 frames and the one with the press make 299, or 4.98 s: the revive is not finished yet,
	// and the held forward key has not moved the mech.
	Frames(60 * 5 - 2, 1.0f / 60.0f);
	EXPECT_TRUE(Mech->State.Downed);
	EXPECT_TRUE(Mech->GetVelocity().IsNearlyZero(1e-6));
	// Three more frames reach 302, or 5.03 s, so the change falls inside them wherever rounding
	// puts it.
	Frames(3, 1.0f / 60.0f);
	Release(TEXT("W"));
	EXPECT_FALSE(Mech->State.Downed);
	EXPECT_FALSE(Mech->State.Reviving);
	EXPECT_EQ(Mech->State.Reactivations, 0);
	// The mech returns with 30 of its 100 health, and the reactivation is used up.
	EXPECT_NEAR(Mech->State.Health, 30.0f, 1e-4f);
	// Up to two of those frames may already have run off the 2 s of protection, which leaves about
	// 1.97.
	EXPECT_GT(Mech->State.Protection, 1.9f);
	EXPECT_EQ(GameMode->StatusText, FString(TEXT("Reactivado. Proteccion 2 s; no puedes atacar durante ella.")));
	// Protection ignores hits.
	Mech->ReceiveDamage(50.0f, 0, FVector(1.0, 0.0, 0.0));
	EXPECT_NEAR(Mech->State.Health, 30.0f, 1e-4f);
}

TEST_F(FKVPawnDamage, ARevivePastTwentyFiveSecondsDoesNotBeatTheWindow)
{
	EnterExpedition();
	Mech->ReceiveDamage(500.0f, 0, FVector::ZeroVector);
	// The mech is ticked directly in long steps, so half a minute passes without running the
	// world.
	Mech->Tick(25.5f);
	Mech->OnRevivePressed();
	// 25.5 + 4 = 29.5 s: the revive has 1 s to go, the window only half a second.
	Mech->Tick(4.0f);
	EXPECT_TRUE(Mech->State.Reviving);
	EXPECT_NEAR(Mech->State.DownTime, 29.5f, 1e-4f);
	EXPECT_TRUE(GI->Notice.IsEmpty());
	// The time down becomes 30.1 s with the revive at 4.6 of its 5 s. A revive under way does not
	// hold the window open.
	Mech->Tick(0.6f);
	// The window ran out at 30 s, before the revive could finish: the expedition failed.
	EXPECT_TRUE(GI->Notice.StartsWith(FString(TEXT("No se completo la reactivacion de emergencia.")),
		ESearchCase::CaseSensitive));
}

TEST_F(FKVPawnDamage, ZeroHealthWithoutAReactivationFailsTheExpedition)
{
	EnterExpedition();
	// With none left the mech gets no time on the ground to recover: the same hit that would
	// otherwise down it ends the run at once.
	Mech->State.Reactivations = 0;
	Mech->ReceiveDamage(500.0f, 0, FVector::ZeroVector);
	EXPECT_TRUE(
		GI->Notice.StartsWith(FString(TEXT("Sin salud ni reactivaciones disponibles.")), ESearchCase::CaseSensitive));
}
} // namespace

namespace
{
// Inside a hit resolution the game mode only records the saves asked for, so the kind of save is visible.
using FKVPawnSaves = FKVCombatFixture;

TEST_F(FKVPawnSaves, EveryCombatMilestoneAsksForACriticalSave)
{
	// Each action brings about its own milestone from a fresh state. The order must match Names,
	// and the loop's count of 6 must match both arrays.
	const TFunction<void()> Actions[] = {
		[this] { Mech->OnDefense(); },
		[this] { Mech->OnUtility(); },
		[this]
		{
			const FVector Root = Mech->GetActorLocation();
			SpawnEnemy(9, Root.X + 0.5 * H, Root.Y)->State.Health = 1.0f;
			Mech->OnMelee();
		},
		[this] { Mech->ReceiveDamage(500.0f, 0, FVector::ZeroVector); },
		[this]
		{
			// Marked as downed by hand, so the save belongs to the start of the revive and not to
			// a hit before it.
			Mech->State.Downed = true;
			Mech->OnRevivePressed();
		},
		[this]
		{
			Mech->State.Downed = true;
			Mech->State.Reviving = true;
			// One short tick takes the progress from 4.99 to 5.01, past the 5 s it needs.
			Mech->State.ReviveProgress = 4.99f;
			Mech->Tick(0.02f);
		},
	};
	const char* const Names[] = {"GuardUse", "PulseUse", "MeleeKill", "Downed", "ReviveStart", "ReviveEnd"};
	EnterExpedition();
	FaceAndFrame(0.0);
	for (int32 Index = 0; Index < 6; ++Index)
	{
		SCOPED_TRACE(Names[Index]);
		// Clears cooldowns, the downed mark and lost health, so one action does not block the
		// next.
		Mech->State = FKVPlayerState();
		// A new state would otherwise carry a default location in place of the mech's own.
		Mech->State.Location = Mech->GetActorLocation();
		GameMode->bPendingSave = false;
		GameMode->bPendingCritical = false;
		// Stands for an open hit resolution, in which a request only sets the flags. It is put
		// back to zero directly, so the recorded request is not carried out here.
		GameMode->ImpactDepth = 1;
		Actions[Index]();
		EXPECT_TRUE(GameMode->bPendingSave);
		EXPECT_TRUE(GameMode->bPendingCritical);
		GameMode->ImpactDepth = 0;
	}
	// A melee attack that destroys nothing saves nothing.
	GameMode->bPendingSave = false;
	GameMode->ImpactDepth = 1;
	// Clears the melee wait, so that the attack really takes place. The enemy from the earlier
	// kill is already dead, so nothing is destroyed.
	Mech->State = FKVPlayerState();
	Mech->OnMelee();
	EXPECT_FALSE(GameMode->bPendingSave);
	GameMode->ImpactDepth = 0;
}
} // namespace
