/*
 * Steps an enemy by hand through a row of small arenas, each built far from the world origin, and
 * records whether it reached and attacked the mech. RunNavigationRepairCase reads the switches,
 * then RunArenas runs each arena through RunArena: deploy, clear, build, simulate, record, save.
 * SimulateArena gathers FMetrics in centimetres, and RecordArena judges them in H, the mode's
 * height unit, so constants ending in InH are multiples of it. Every arena shares the mode, the
 * mech and the running profile. All of it happens within one call, which ends by writing the
 * evidence and asking the engine to exit.
 */
#include "Korvanthel/Automation/KVNavigationRepairCase.h"

#include "Core/CommandLine.h"
#include "Core/LinearColor.h"
#include "Core/Logging.h"
#include "Core/MathUtility.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"
#include "Engine/World.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Automation/KVCheckFixture.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include <cmath>

namespace
{
using namespace KVNavigationRepair;

constexpr double OriginCm = 80000.0; // X and Y of the arena's centre
constexpr double FloorTopCm = 10000.0;
constexpr double FloorSizeInH = 20.0;
constexpr double FloorThicknessCm = 80.0;
// This and StepsPerSecond describe the same step and must change together. The detail text in
// RecordArena states 50 seconds, which is 1500 steps at this rate.
constexpr float StepSeconds = 1.0f / 30.0f;
constexpr double StepsPerSecond = 30.0;
constexpr double UnreachedDistanceInH = 100.0; // the smallest distance starts here

// The ramp rises H over 4 H: its slope is 4 H long (4 x 1.0307764) and pitched by atan(1/4), which raises its +X
// end onto the platform, whose top is at H.
constexpr double RampLengthInH = 4.1231056;
constexpr double RampPitchDeg = 14.036242;
constexpr double RampThicknessCm = 60.0;
// The platform is 4 H long, so centred here it runs from 2 H to 6 H and begins where the ramp,
// which spans -2 H to 2 H, ends.
constexpr double PlatformOffsetInH = 4.0;
// Puts the two 5.4 H apart. Beside a ramp, one stands 0.7 H before its foot and the other 0.7 H
// onto the platform.
constexpr double SideOffsetInH = 2.7; // the mech and the enemy stand this far either side of the centre
constexpr double MechRaiseCm = 5.0;
constexpr double EnemyCentreInH = 1.0 / 3.5;
constexpr double EnemyRaiseCm = 5.0;
constexpr int32 EnemyRoom = 2;
constexpr double LongWallWidthInH = 18.0;
constexpr double CoverRaiseCm = 2.0;
constexpr double CoverCentreInH = 0.325;
constexpr float CoverHealth = 50.0f;
constexpr float CoverProgress = 7.0f;
// At 30 steps a second these are 15 s and 30 s; they come on top of the frame taken from the
// dimensions.
constexpr int32 LaterCoverFrames[] = {450, 900};
// Covers frames 0 to 599; afterwards the mech stays where the last swing left it, so the enemy
// gets time to close in.
constexpr double MovingTargetSeconds = 20.0;

constexpr double ReachDistanceInH = 1.1; // also the distance beyond which standing still counts as idle
constexpr double HarrierReachDistanceInH = 2.5;
// Standing on one level, the centres differ by about 0.21 H (0.5 less 1/3.5). With the enemy still
// on the platform and the mech on the floor the gap is about 0.79 H, so 0.5 H separates the two.
constexpr double SameLevelInH = 0.5;
constexpr double GroundedInH = 0.2;   // the enemy must stay above the floor top minus this
// Per step, so 30 steps a second make it 0.09 H per second.
constexpr double IdleMoveInH = 0.003; // a step moving less than this counts as standing
constexpr double AroundInH = 0.7;

const FLinearColor BlockColor(0.5f, 0.5f, 0.5f, 1.0f);

enum class EObstacle : uint8
{
	None,
	RampUp,
	RampDown,
	Wall,
	Pocket,
	RemovedWall,
	Cover,
};

// What "scenario_exercised" asks of an arena.
enum class EExercise : uint8
{
	Travelled,  // travel above H
	Climbed,    // peak Z above the floor top by more than H
	WentAround, // lateral above 0.7 H
	CoverSeen,  // a cover prop appeared
};

// The fields are filled by position in ArenaRows, so a new field belongs at the end or every row
// must be changed.
struct FArenaRow
{
	EObstacle Obstacle = EObstacle::None;
	int32 Kind = EKVEnemyKind::ShockVanguard;
	bool bMovingTarget = false;         // the mech swings in Y for the first 20 s
	double ReachInH = ReachDistanceInH; // the final distance "reaches_target" allows
	EExercise Exercise = EExercise::Travelled;
};

// The index is the arena's number and goes into the case names as "navigation_<index>_", so moving
// a row renames its recorded cases.
constexpr FArenaRow ArenaRows[ArenaCount] = {
	{EObstacle::None, EKVEnemyKind::ShockVanguard, true, ReachDistanceInH, EExercise::Travelled},
	{EObstacle::RampUp, EKVEnemyKind::ShockVanguard, false, ReachDistanceInH, EExercise::Climbed},
	{EObstacle::RampDown, EKVEnemyKind::ShockVanguard, false, ReachDistanceInH, EExercise::Travelled},
	{EObstacle::Wall, EKVEnemyKind::ShockVanguard, false, ReachDistanceInH, EExercise::WentAround},
	{EObstacle::Pocket, EKVEnemyKind::ShockVanguard, false, ReachDistanceInH, EExercise::WentAround},
	{EObstacle::RemovedWall, EKVEnemyKind::ShockVanguard, false, ReachDistanceInH, EExercise::Travelled},
	{EObstacle::Cover, EKVEnemyKind::ShockVanguard, false, ReachDistanceInH, EExercise::CoverSeen},
	{EObstacle::None, EKVEnemyKind::CatwalkHarrier, true, HarrierReachDistanceInH, EExercise::Travelled},
};

bool IsRamp(EObstacle Obstacle)
{
	return Obstacle == EObstacle::RampUp || Obstacle == EObstacle::RampDown;
}

// Lengths stay in centimetres until RecordArena divides them by H. MinDistance and PeakZ have no
// useful zero, so SimulateArena sets both before its first step.
struct FMetrics
{
	double MinDistance = 0.0;   // horizontal, cm
	double FinalDistance = 0.0; // horizontal, cm
	double Travel = 0.0;        // 3-D, cm
	double Lateral = 0.0;       // largest |Y - centre|, cm
	double PeakZ = 0.0;         // world Z, cm
	int32 LongestIdleSteps = 0;
	int32 Attacks = 0;
	bool bCoverAppeared = false;
	double HeightGap = 0.0; // |mech Z - enemy Z| after the last step, cm
	FVector EnemyEnd = FVector::ZeroVector;
};

// A colliding grey block of the arena, centred on the arena's centre plus Offset (cm).
AActor* AddBlock(AKVGameMode& Mode, const FVector& Offset, const FVector& Size, const FRotator& Rotation = FRotator())
{
	// Offset Z is measured from the floor's top to the block's centre, so a block of height h
	// stands on the floor at 0.5 h.
	return Mode.SpawnBlock(FVector(OriginCm, OriginCm, FloorTopCm) + Offset, Size, BlockColor, Rotation, true);
}

// The floor and the arena's obstacle; returns the wall that is removed later (arena 5), else nullptr.
AActor* BuildArena(AKVGameMode& Mode, EObstacle Obstacle, const FDimensions& Dimensions, double H)
{
	AddBlock(Mode, FVector(0.0, 0.0, -0.5 * FloorThicknessCm),
		FVector(FloorSizeInH * H, FloorSizeInH * H, FloorThicknessCm));
	switch (Obstacle)
	{
		case EObstacle::RampUp:
		case EObstacle::RampDown:
			// The block is lowered by half its thickness so that its top face, not its middle,
			// climbs from the floor to the platform; because of the tilt the face lies about 1 cm
			// higher than the exact line.
			AddBlock(Mode, FVector(0.0, 0.0, 0.5 * H - 0.5 * RampThicknessCm),
				FVector(RampLengthInH * H, 4.0 * H, RampThicknessCm), FRotator(RampPitchDeg, 0.0, 0.0));
			AddBlock(Mode, FVector(PlatformOffsetInH * H, 0.0, H - 0.5 * FloorThicknessCm),
				FVector(4.0 * H, 8.0 * H, FloorThicknessCm));
			return nullptr;
		case EObstacle::Wall:
			AddBlock(Mode, FVector(0.0, 0.0, 0.6 * H), FVector(0.4 * H, Dimensions.WallFactor * H, 1.2 * H));
			return nullptr;
		case EObstacle::RemovedWall:
			// On a floor 20 H wide this wall leaves only 1 H free past each end, so the direct way
			// stays shut until SimulateArena removes it. The pointer is returned for that purpose.
			return AddBlock(Mode, FVector(0.0, 0.0, 0.6 * H), FVector(0.4 * H, LongWallWidthInH * H, 1.2 * H));
		case EObstacle::Pocket:
			// Open towards the enemy's side (-X).
			AddBlock(Mode, FVector(0.0, 0.0, 0.7 * H), FVector(0.3 * H, 3.0 * Dimensions.Width * H, 1.4 * H));
			// Each side wall runs from -1.55 H to 0.15 H in X, where it is flush with the far face
			// of the back wall. The inner faces lie at 1.35 H either side, so the enemy at -2.7 H
			// looks straight into the mouth.
			for (const double Side : {-1.5, 1.5})
			{
				AddBlock(Mode, FVector(-0.7 * H, Side * H, 0.7 * H), FVector(1.7 * H, 0.3 * H, 1.4 * H));
			}
			return nullptr;
		case EObstacle::None:
		case EObstacle::Cover:
			return nullptr;
	}
	return nullptr;
}

// Mirrors EnemyStart: the two take opposite sides, and the one raised by H stands on the platform.
// For RampUp that is the mech at +2.7 H; for RampDown the enemy takes that place and the mech
// waits on the floor.
FVector MechStart(EObstacle Obstacle, double H)
{
	const double X = Obstacle == EObstacle::RampDown ? -SideOffsetInH : SideOffsetInH;
	const double Raise = Obstacle == EObstacle::RampUp ? H : 0.0;
	return FVector(OriginCm + X * H, OriginCm, FloorTopCm + 0.5 * H + MechRaiseCm + Raise);
}

FVector EnemyStart(EObstacle Obstacle, double H)
{
	const double X = Obstacle == EObstacle::RampDown ? SideOffsetInH : -SideOffsetInH;
	const double Raise = Obstacle == EObstacle::RampDown ? H : 0.0;
	return FVector(OriginCm + X * H, OriginCm, FloorTopCm + EnemyCentreInH * H + EnemyRaiseCm + Raise);
}

AKVEnemy* SpawnArenaEnemy(AKVGameMode& Mode, FKVRun& Run, int32 Kind, const FVector& Location)
{
	FKVEnemyState Record;
	// The id comes from the run's own counter, which is advanced here, so the enemy shares no
	// number with records that later take theirs the same way. SpawnCover does likewise.
	Record.Id = Run.NextId++;
	Record.Kind = Kind;
	Record.Room = EnemyRoom;
	Record.Wave = -1;
	Record.Location = Location;
	Record.Rotation = FRotator(0.0, 0.0, 0.0);
	Record.Health = GetEnemyMaxHealth(Kind);
	Record.Cooldown = 0.0f;
	Record.Windup = 0.0f;
	Record.Exposure = 0.0f;
	Record.Slow = 0.0f;
	Record.SlowImmune = 0.0f;
	Record.SlowStrength = 0.0f;
	Record.Aim = FVector::ZeroVector;
	Record.Dead = false;
	return Mode.SpawnEnemy(Record);
}

// Places a cover at the centre, on the straight line between enemy and mech. Each cover frame
// calls it again for the same spot, with a new id.
void SpawnCover(AKVGameMode& Mode, FKVRun& Run, double H)
{
	FKVPropState Cover;
	Cover.Rotation = FRotator(0.0, 0.0, 0.0);
	Cover.Id = Run.NextId++;
	Cover.Kind = EKVPropKind::Cover;
	Cover.Objective = -1;
	Cover.Index = 0;
	Cover.Location = FVector(OriginCm, OriginCm, FloorTopCm + CoverCentreInH * H + CoverRaiseCm);
	Cover.Health = CoverHealth;
	Cover.Progress = CoverProgress;
	Cover.Used = false;
	Cover.Active = true;
	(void)Mode.SpawnProp(Cover);
}

bool IsCoverFrame(int32 Frame, const FDimensions& Dimensions)
{
	// The derived frame lies between 30 and 74 for patterns above 0, so it cannot fall on one of
	// the later frames.
	if (Frame == Dimensions.CoverFrame)
	{
		return true;
	}
	for (const int32 Later : LaterCoverFrames)
	{
		if (Frame == Later)
		{
			return true;
		}
	}
	return false;
}

// The target's swing in arenas 0 and 7: its angular rate and its amplitude in H.
void SwingOf(int32 Pattern, double& OutRate, double& OutAmplitudeInH)
{
	// Pattern 3 gives 0.65 rad/s and 0.9 H. Pattern 30, the largest accepted, gives 3.35 rad/s and
	// 4.95 H, which still lies within the floor's half width of 10 H.
	OutRate = Pattern == 0 ? 0.5 : 0.35 + 0.1 * Pattern;
	OutAmplitudeInH = Pattern == 0 ? 0.65 : 0.45 + 0.15 * Pattern;
}

// One step of the enemy: its tick, then its movement component's (a full level tick), with the seams applied.
// Returns whether an attack ran (the windup went from above 0 to 0 or below).
bool StepEnemy(AKVEnemy& Enemy, const AKVPawn& Mech, const FSeams& Seams)
{
	// Must be read before the tick: both the cancel seam and the attack count compare the windup
	// across this step.
	const float WindupBefore = Enemy.State.Windup;
	Enemy.Tick(StepSeconds);
	// Only a windup that began in this step is cleared. As it started from 0 or below, the return
	// value is false and no attack is counted.
	if (Seams.bCancelWindups && WindupBefore <= 0.0f && Enemy.State.Windup > 0.0f)
	{
		Enemy.State.Windup = 0.0f;
	}
	// Replaces the direction the enemy chose with a straight line to the mech. An enemy that asked
	// for no movement is left standing, so the seam changes where it goes and not when.
	if (Seams.bDirectSteering && !Enemy.GetPendingMovementInputVector().IsNearlyZero())
	{
		(void)Enemy.ConsumeMovementInputVector();
		Enemy.AddMovementInput((Mech.GetActorLocation() - Enemy.GetActorLocation()).GetSafeNormal2D(), 1.0f);
	}
	if (!Seams.bSkipMovementTick)
	{
		// Comes after the enemy's tick, because that tick and the steering seam queue the input
		// that this step turns into motion.
		if (UCharacterMovementComponent* Movement = Enemy.GetCharacterMovement())
		{
			Movement->TickComponent(StepSeconds);
		}
	}
	// A windup going from 0.02 to -0.01 counts once; the next step starts at or below 0 and counts
	// nothing.
	return WindupBefore > 0.0f && Enemy.State.Windup <= 0.0f;
}

// Runs one arena to the end and measures it. In each step the surroundings change first (mech,
// cover, wall), then the enemy moves, then shots and props, and only then are positions read, so a
// measurement describes a finished step.
FMetrics SimulateArena(AKVGameMode& Mode, FKVRun& Run, const FArenaRow& Row, const FParameters& Parameters,
	const FDimensions& Dimensions, const FSeams& Seams, AKVEnemy& Enemy, AActor* RemovableWall, double H)
{
	AKVPawn& Mech = *Mode.Robot;
	double Rate = 0.0;
	double AmplitudeInH = 0.0;
	SwingOf(Parameters.Pattern, Rate, AmplitudeInH);
	FMetrics Metrics;
	// A start value larger than any distance expected on the floor, so the first step replaces it.
	Metrics.MinDistance = UnreachedDistanceInH * H;
	FVector Previous = Enemy.GetActorLocation();
	Metrics.PeakZ = Previous.Z;
	int32 IdleRun = 0;
	for (int32 Frame = 0; Frame < StepsPerArena; ++Frame)
	{
		const double Seconds = Frame / StepsPerSecond;
		if (Row.bMovingTarget && Seconds < MovingTargetSeconds)
		{
			FVector Location = Mech.GetActorLocation();
			// Y is computed from the arena's centre and the time, not added to the last position,
			// so errors do not build up. X and Z are kept as they are.
			Location.Y = OriginCm + std::sin(Rate * Seconds) * AmplitudeInH * H;
			Mech.SetActorLocation(Location);
		}
		if (Row.Obstacle == EObstacle::Cover && IsCoverFrame(Frame, Dimensions))
		{
			SpawnCover(Mode, Run, H);
			Metrics.bCoverAppeared = true;
		}
		if (RemovableWall != nullptr && Frame == Dimensions.RemovalFrame)
		{
			// Destroying takes the wall out of the collision scene at once.
			RemovableWall->Destroy();
			// Also taken off the mode's list so that no destroyed actor stays there; clearing the
			// local pointer stops this block from running again.
			Mode.Scenery.Remove(RemovableWall);
			RemovableWall = nullptr;
		}
		// Restored before every enemy step, so the mech stays a living target for the whole run
		// however many hits it takes.
		Mech.State.Health = 100.0f;
		Mech.State.Downed = false;
		Metrics.Attacks += StepEnemy(Enemy, Mech, Seams) ? 1 : 0;
		TickShotsAndProps(Mode, StepSeconds);

		const FVector Location = Enemy.GetActorLocation();
		const FVector MechLocation = Mech.GetActorLocation();
		// Distance ignores height, which is why ramps need HeightGap as well; Moved is
		// three-dimensional, so climbing counts as travel.
		const double Horizontal = FVector::Dist2D(Location, MechLocation);
		const double Moved = FVector::Dist(Location, Previous);
		Metrics.MinDistance = FMath::Min(Metrics.MinDistance, Horizontal);
		Metrics.Travel += Moved;
		Metrics.Lateral = FMath::Max(Metrics.Lateral, std::fabs(Location.Y - OriginCm));
		Metrics.PeakZ = FMath::Max(Metrics.PeakZ, Location.Z);
		// Standing still counts against the enemy only while it is out of reach and not winding up
		// an attack. Any step that fails one of the three conditions resets the run, so
		// LongestIdleSteps is an unbroken stretch.
		const bool bIdle = Moved < IdleMoveInH * H && Horizontal > ReachDistanceInH * H && Enemy.State.Windup <= 0.0f;
		IdleRun = bIdle ? IdleRun + 1 : 0;
		Metrics.LongestIdleSteps = FMath::Max(Metrics.LongestIdleSteps, IdleRun);
		Previous = Location;
	}
	Metrics.EnemyEnd = Enemy.GetActorLocation();
	Metrics.FinalDistance = FVector::Dist2D(Metrics.EnemyEnd, Mech.GetActorLocation());
	Metrics.HeightGap = std::fabs(Mech.GetActorLocation().Z - Metrics.EnemyEnd.Z);
	return Metrics;
}

// Tells whether the arena really put its obstacle to use, apart from reaching the target. The
// enemy's centre starts about 0.29 H plus 5 cm above the floor, so Climbed needs a real ascent;
// RampDown starts high already and is judged by travel instead.
bool IsExercised(const FArenaRow& Row, const FMetrics& Metrics, double H)
{
	switch (Row.Exercise)
	{
		case EExercise::Travelled:
			return Metrics.Travel > H;
		case EExercise::Climbed:
			return Metrics.PeakZ - FloorTopCm > H;
		case EExercise::WentAround:
			return Metrics.Lateral > AroundInH * H;
		case EExercise::CoverSeen:
			return Metrics.bCoverAppeared;
	}
	return false;
}

void RecordArena(AKVGameMode& Mode, int32 Arena, const FParameters& Parameters, const FDimensions& Dimensions,
	const FMetrics& Metrics, double H)
{
	const FArenaRow& Row = ArenaRows[Arena];
	// One text serves all four cases below, so a single failure shows every measurement. PeakZ is
	// given relative to the floor's top.
	const FString Detail = FString::Printf(
		TEXT("seed %d, pattern %d, width %.2f, removal %d, cover %d; 50 simulated seconds, real Enemy::Tick + "
			 "character physics + attacks; min %.3f H, final %.3f H, travel %.2f H, lateral %.2f H, peakZ %.2f H, "
			 "longest idle %.2f s, attacks %d"),
		Parameters.Seed, Parameters.Pattern, Dimensions.Width, Dimensions.RemovalFrame, Dimensions.CoverFrame,
		Metrics.MinDistance / H, Metrics.FinalDistance / H, Metrics.Travel / H, Metrics.Lateral / H,
		(Metrics.PeakZ - FloorTopCm) / H, Metrics.LongestIdleSteps / StepsPerSecond, Metrics.Attacks);
	const FString Prefix = FString::Printf(TEXT("navigation_%d_"), Arena);
	// Without this, an enemy directly below or above the mech would pass on horizontal distance
	// alone. Flat arenas skip the test.
	const bool bSameLevel = !IsRamp(Row.Obstacle) || Metrics.HeightGap < SameLevelInH * H;
	const FVector& End = Metrics.EnemyEnd;
	const bool bFinite = std::isfinite(End.X) && std::isfinite(End.Y) && std::isfinite(End.Z);
	Mode.RecordCase(Prefix + TEXT("reaches_target"), Metrics.FinalDistance < Row.ReachInH * H && bSameLevel, Detail);
	Mode.RecordCase(Prefix + TEXT("real_attacks"), Metrics.Attacks > 0, Detail);
	Mode.RecordCase(Prefix + TEXT("finite_grounded"), bFinite && End.Z > FloorTopCm - GroundedInH * H, Detail);
	Mode.RecordCase(Prefix + TEXT("scenario_exercised"), IsExercised(Row, Metrics, H), Detail);
}

// Plays one arena from deployment to save. Whatever happens in between, it records five cases
// under the arena's prefix, so the evidence has the same names whether or not the arena could be
// simulated.
void RunArena(AKVGameMode& Mode, UKVGameInstance& Running, int32 Arena, const FParameters& Parameters,
	const FDimensions& Dimensions, const FSeams& Seams)
{
	const FArenaRow& Row = ArenaRows[Arena];
	(void)KVCheckFixture::SettleBuildAndDeploy(Mode, Parameters.Seed);
	// The deployed level is cleared before the blocks are built, so that only the arena's own
	// obstacles are in the way. The mech is looked up again from the mode afterwards.
	Mode.ClearWorld();
	Mode.bInBase = false;
	if (Seams.AfterArenaStart)
	{
		// Called before the mech and the run are fetched, so whatever the hook changes there is
		// seen by the code below.
		Seams.AfterArenaStart(Arena, Running);
	}
	const FString Prefix = FString::Printf(TEXT("navigation_%d_"), Arena);
	AKVPawn* const Mech = Mode.Robot;
	FKVRun* const Run = Running.Profile.Get() != nullptr ? &Running.Profile->Run : nullptr;
	const double H = Mode.GetHeightUnit();
	AActor* const RemovableWall = BuildArena(Mode, Row.Obstacle, Dimensions, H);
	AKVEnemy* Enemy = nullptr;
	if (Mech != nullptr && Run != nullptr)
	{
		Mech->SetActorLocation(MechStart(Row.Obstacle, H));
		if (UCharacterMovementComponent* Movement = Mech->GetCharacterMovement())
		{
			// Moving the actor does not end its motion; without this, speed from the previous
			// arena could carry the mech off its mark.
			Movement->StopMovementImmediately();
		}
		Mech->State.Protection = 0.0f;
		Enemy = SpawnArenaEnemy(Mode, *Run, Row.Kind, EnemyStart(Row.Obstacle, H));
	}
	if (Enemy == nullptr)
	{
		const FString Missing = TEXT("No arena: the game has no mech, no running profile or no enemy");
		// These four words must match the names used in RecordArena.
		for (const TCHAR* Word :
			{TEXT("reaches_target"), TEXT("real_attacks"), TEXT("finite_grounded"), TEXT("scenario_exercised")})
		{
			Mode.RecordCase(Prefix + Word, false, Missing);
		}
	}
	else
	{
		const FMetrics Metrics =
			SimulateArena(Mode, *Run, Row, Parameters, Dimensions, Seams, *Enemy, RemovableWall, H);
		RecordArena(Mode, Arena, Parameters, Dimensions, Metrics, H);
	}
	(void)Mode.SaveRun(true);
	// Judged by the instance's blocked flag, not by the return value of SaveRun, with its error
	// text as the detail. It runs after a failed setup too.
	Mode.RecordCase(Prefix + TEXT("save_valid"), !Running.bSaveBlocked, Running.SaveError);
}

FString InvalidValue(const TCHAR* Option, const FString& Value, const TCHAR* Expected)
{
	return FString::Printf(TEXT("KRVL navigation repair: -%s%s is not %s; no arena runs"), Option, *Value, Expected);
}
} // namespace

namespace KVNavigationRepair
{
// Turns pattern and seed into repeatable dimensions. Seed 7 with pattern 2 gives removal frame
// 307, cover frame 37, a base of 0.85 + 0.05 * 2 = 0.95, width 1.05 and wall factor 2.1. Seeds
// that differ only in sign give the same result.
FDimensions DeriveDimensions(const FParameters& Parameters)
{
	FDimensions Dimensions;
	if (Parameters.Pattern == 0)
	{
		// Pattern 0 keeps the struct's defaults, so the seed does not affect the dimensions there.
		return Dimensions;
	}
	// |Seed| in 64 bits: the 32-bit negation of -2147483648 overflows.
	const int64 Seed = Parameters.Seed;
	const int64 Magnitude = Seed < 0 ? -Seed : Seed;
	// Removal falls in frames 300 to 449, about 10 to 15 s in, which leaves the larger part of the
	// run for walking through the gap.
	Dimensions.RemovalFrame = 300 + static_cast<int32>(Magnitude % 150);
	Dimensions.CoverFrame = 30 + static_cast<int32>(Magnitude % 45);
	const double Base = 0.85 + 0.05 * static_cast<double>(Magnitude % 5);
	Dimensions.Width = Base + 0.1 * (Parameters.Pattern - 1);
	Dimensions.WallFactor = 2.0 * Base + 0.2 * (Parameters.Pattern - 1);
	return Dimensions;
}

void TickShotsAndProps(AKVGameMode& Mode, float DeltaSeconds)
{
	// Walks a copy, because a tick may add to or remove from the mode's list. IsValid is asked
	// just before each tick, since an earlier one in the same pass may have destroyed a later
	// entry. Props below are handled likewise.
	const TArray<AKVProjectile*> Shots = Mode.Shots;
	for (AKVProjectile* Shot : Shots)
	{
		if (IsValid(Shot))
		{
			Shot->Tick(DeltaSeconds);
		}
	}
	// Drops the shots that ended in this step, so the list does not grow over the many steps of an
	// arena.
	Mode.Shots.RemoveAll([](const AKVProjectile* Shot) { return !IsValid(Shot); });
	const TArray<AKVProp*> Props = Mode.Props;
	for (AKVProp* Prop : Props)
	{
		if (IsValid(Prop))
		{
			Prop->Tick(DeltaSeconds);
		}
	}
}

bool ReadParameters(const TCHAR* CommandLine, FParameters& OutParameters, FString& OutError)
{
	OutParameters = FParameters();
	FString Text;
	// Each option is read first as text, to learn whether it was given at all, and then as a
	// number. An absent option keeps its default, while one that is present but unreadable is an
	// error that quotes the text.
	if (FParse::Value(CommandLine, PatternOption, Text))
	{
		int32 Pattern = 0;
		if (!FParse::Value(CommandLine, PatternOption, Pattern) || Pattern < 0 || Pattern > MaxPattern)
		{
			OutError = InvalidValue(PatternOption, Text, TEXT("a whole number from 0 to 30"));
			return false;
		}
		OutParameters.Pattern = Pattern;
	}
	if (FParse::Value(CommandLine, SeedOption, Text))
	{
		int32 Seed = 0;
		if (!FParse::Value(CommandLine, SeedOption, Seed))
		{
			// The pattern may already have been stored by now, so after false the caller must not
			// use OutParameters.
			OutError = InvalidValue(SeedOption, Text, TEXT("a whole 32-bit number"));
			return false;
		}
		OutParameters.Seed = Seed;
	}
	return true;
}

// Runs the arenas in table order and then settles back into the base. Evidence and the exit
// request follow even without a running instance, so the process does not stay open waiting.
void RunArenas(AKVGameMode& Mode, const FParameters& Parameters, const FSeams& Seams)
{
	UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	const FDimensions Dimensions = DeriveDimensions(Parameters);
	if (Running != nullptr)
	{
		for (int32 Arena = 0; Arena < ArenaCount; ++Arena)
		{
			RunArena(Mode, *Running, Arena, Parameters, Dimensions, Seams);
		}
		KVCheckFixture::SettleAndBuildBase(Mode);
	}
	const FString Evidence = Mode.GetEvidenceFolder();
	if (Evidence.IsEmpty())
	{
		// Without a folder there is nowhere to write, so the log line is the only sign the outside
		// driver gets.
		UE_LOG(LogTemp, Error, TEXT("KRVL_EVIDENCE_FAILED %s: no running profile folder"), EvidenceFileName);
	}
	else
	{
		(void)WriteJsonFile(FPaths::Combine(Evidence, EvidenceFileName), Mode.TestCases);
	}
	const UWorld* const World = Mode.GetWorld();
	RequestAutomationExit(World != nullptr ? World->GetEngine() : nullptr);
}
} // namespace KVNavigationRepair

// Entry point of the case. Parameters are checked before any arena is built, so a bad switch
// leaves the world untouched.
void AKVGameMode::RunNavigationRepairCase()
{
	KVNavigationRepair::FParameters Parameters;
	FString Error;
	if (!KVNavigationRepair::ReadParameters(FCommandLine::Get(), Parameters, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("%s"), *Error);
		const FString Evidence = GetEvidenceFolder();
		// The null object is written as "{}", which replaces results left by an earlier run.
		if (!Evidence.IsEmpty())
		{
			(void)WriteJsonFile(FPaths::Combine(Evidence, KVNavigationRepair::EvidenceFileName), nullptr);
		}
		const UWorld* const World = GetWorld();
		RequestAutomationExit(World != nullptr ? World->GetEngine() : nullptr);
		return;
	}
	// Default seams leave the enemy's steering, windups and movement tick as they are; tests call
	// RunArenas with their own.
	KVNavigationRepair::RunArenas(*this, Parameters, KVNavigationRepair::FSeams());
}
