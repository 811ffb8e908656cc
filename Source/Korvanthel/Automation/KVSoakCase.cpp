// The soak case of the repair check (-KRVLRepairCase=soak), called every frame: a real expedition kept running
// for 900 clock seconds (60 to 900 with the test-only -KRVLSoakSeconds=) with eight enemies attacking a mech the
// check moves on a slow path and keeps alive; a critical snapshot every 5 s and a whole rebuild of the level from
// the saved run every 60 s. Four cases on duration, save and attack budget, real attacks and memory and actor
// bounds in "Evidence/repair-soak.json", then the exit request. Time is the soak clock's monotonic seconds, never
// the frames' deltas; memory is the process's resident set.

#include "Core/CommandLine.h"
#include "Core/LinearColor.h"
#include "Core/Logging.h"
#include "Core/MathUtility.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Core/PlatformClock.h"
#include "Core/PlatformTime.h"
#include "Core/Rotator.h"
#include "Engine/GameEngine.h"
#include "Engine/PlatformInfo.h"
#include "Engine/World.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Automation/KVCheckFixture.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVRepairCheck.h"
#include "Korvanthel/Data/KVMechStats.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVProfileValidation.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include <cmath>

namespace
{
constexpr const TCHAR* EvidenceFile = TEXT("repair-soak.json");
constexpr int32 FullSoakSeconds = KVRepairTest::FullSoakSeconds;
constexpr int32 FinishedPhase = 99;
constexpr double ArenaX = 80000.0;
constexpr double ArenaY = 80000.0;
// Equals FloorCentreZ plus half of FloorThicknessCm, 9960 + 40; change the three together, or
// mech, enemies and walls no longer start at the floor's surface.
constexpr double FloorTop = 10000.0;
constexpr double FloorCentreZ = 9960.0;
constexpr double FloorSizeH = 24.0;
constexpr double FloorThicknessCm = 80.0;
constexpr double MechRaiseH = 0.5;
constexpr double MechRaiseCm = 5.0;
constexpr double PathRaiseCm = 5.0;
// Rates in radians per second. The path starts at (ArenaX, ArenaY + H) and swings one H each way,
// in about 42 s along X and 48 s along Y, so the two drift out of step.
constexpr double PathRateX = 0.15;
constexpr double PathRateY = 0.13;
constexpr int32 SoakEnemies = 8;
constexpr int32 EnemyKinds = 5;
constexpr double RingRadiusH = 4.0;
constexpr double RingStepDeg = 45.0;
constexpr float SoakEnemyHealth = 100000.0f;
constexpr float CooldownStepSeconds = 0.2f;
constexpr double EnemyRaiseDivisor = 3.5;
constexpr double EnemyRaiseCm = 5.0;
constexpr double CoverOffsetXH = 1.5;
constexpr double CoverOffsetYH = 1.0;
constexpr double CoverRaiseH = 0.45;
constexpr double CoverSizeXH = 0.3;
constexpr double CoverSizeYH = 2.0;
constexpr double CoverSizeZH = 0.9;
constexpr double SnapshotsPerSecond = 0.2;
constexpr double RebuildSeconds = 60.0;
constexpr int32 MaxTelegraphs = 2;
constexpr int32 FullFramesNeeded = 9000;
// One below the 900 / 5 = 180 snapshots due, the same margin the formula for short soaks leaves.
constexpr int32 FullSnapshotsNeeded = 179;
constexpr int32 FullNextIdNeeded = 200;
constexpr double ShortFramesPerSecond = 10.0;
constexpr uint64 GrowthGuardBytes = 1073741824ull;
constexpr double BytesPerMiB = 1048576.0;
constexpr int32 MaxLiveShots = 100;
constexpr int32 MaxLiveProps = 400;
constexpr double NanosecondsPerSecond = 1e9;
const FLinearColor Grey = FLinearColor(0.5f, 0.5f, 0.5f, 1.0f);

void SpawnSoakFloor(AKVGameMode& Mode, double H)
{
	(void)Mode.SpawnBlock(FVector(ArenaX, ArenaY, FloorCentreZ),
		FVector(FloorSizeH * H, FloorSizeH * H, FloorThicknessCm), Grey, FRotator(0.0, 0.0, 0.0), true);
}

void SwitchOffMechMovement(AKVPawn& Mech)
{
	if (UCharacterMovementComponent* const Movement = Mech.GetCharacterMovement())
	{
		Movement->StopMovementImmediately();
		// With its tick off the component adds no movement between frames, which leaves the mech's
		// position to the teleports.
		Movement->SetComponentTickEnabled(false);
	}
}

// RunSoakCase has already checked Profile and Robot for null. The deployed level is cleared right
// away and replaced by a bare floor, so only the run around it is kept.
void SetUpSoak(AKVGameMode& Mode, UKVGameInstance& Running, double H)
{
	(void)KVCheckFixture::SettleBuildAndDeploy(Mode, KVRepairTest::FixtureSeed);
	Mode.ClearWorld();
	Mode.bInBase = false;
	SpawnSoakFloor(Mode, H);
	AKVPawn& Mech = *Mode.Robot;
	(void)Mech.TeleportTo(FVector(ArenaX, ArenaY, FloorTop + MechRaiseH * H + MechRaiseCm), Mech.GetActorRotation());
	SwitchOffMechMovement(Mech);
	FKVRun& Run = Running.Profile->Run;
	for (int32 Index = 0; Index < SoakEnemies; ++Index)
	{
		// Eight steps of 45 degrees close the ring: Index 0 stands 4 H along X from the centre,
		// Index 2 at 90 degrees stands 4 H along Y.
		const double Angle = FMath::DegreesToRadians(RingStepDeg * Index);
		FKVEnemyState Record;
		Record.Id = Run.NextId++;
		// Gives kinds 0 to 4 and then 0 to 2, so each kind appears at least once.
		Record.Kind = Index % EnemyKinds;
		Record.Room = 2;
		Record.Wave = -1;
		Record.Location = FVector(ArenaX + RingRadiusH * H * std::cos(Angle),
			ArenaY + RingRadiusH * H * std::sin(Angle), FloorTop + H / EnemyRaiseDivisor + EnemyRaiseCm);
		Record.Rotation = FRotator(0.0, 0.0, 0.0);
		Record.Health = SoakEnemyHealth;
		// Cooldowns run from 0 to 1.4 s in steps of 0.2, so the enemies do not all become ready
		// together.
		Record.Cooldown = CooldownStepSeconds * Index;
		Record.Windup = 0.0f;
		Record.Aim = FVector(0.0);
		Record.Dead = false;
		(void)Mode.SpawnEnemy(Record);
	}
	// Two walls mirrored in X. Their centre is raised by 0.45 H, half their 0.9 H height, so they
	// rest on the floor.
	for (const double Side : {1.0, -1.0})
	{
		(void)Mode.SpawnBlock(
			FVector(ArenaX + Side * CoverOffsetXH * H, ArenaY + CoverOffsetYH * H, FloorTop + CoverRaiseH * H),
			FVector(CoverSizeXH * H, CoverSizeYH * H, CoverSizeZH * H), Grey, FRotator(0.0, 0.0, 0.0), true);
	}
	(void)Mode.SaveRun(true);
}

// The level torn down and rebuilt from the run just saved: floor, mech state, every enemy, prop and shot in the
// saved order (the cover walls are not rebuilt).
void RebuildFromSavedRun(AKVGameMode& Mode, UKVGameInstance& Running, double H)
{
	(void)Mode.SaveRun(true);
	// A copy by value, taken after the save and before ClearWorld: the loops below must not walk
	// the live run while the level is torn down and respawned.
	const FKVRun Copy = Running.Profile->Run;
	Mode.ClearWorld();
	Mode.bInBase = false;
	SpawnSoakFloor(Mode, H);
	Mode.Robot->RestoreState(Copy.Player);
	SwitchOffMechMovement(*Mode.Robot);
	for (const FKVEnemyState& Record : Copy.Enemies)
	{
		(void)Mode.SpawnEnemy(Record);
	}
	for (const FKVPropState& Record : Copy.Props)
	{
		(void)Mode.SpawnProp(Record);
	}
	for (const FKVShotState& Record : Copy.Shots)
	{
		(void)Mode.SpawnProjectile(Record);
	}
}
} // namespace

namespace KVRepairTest
{
// Gives 900 when the option is absent or automation is off, without a message. A value of 120 is
// used as it stands; 901 is logged and replaced by 900, never clamped.
int32 ReadSoakSeconds(const TCHAR* CommandLine, bool bAutomation)
{
	FString Text;
	// Read as text first, to tell an absent option from a bad value and to have the text for the
	// warning.
	if (!bAutomation || !FParse::Value(CommandLine, SoakSecondsOption, Text))
	{
		return FullSoakSeconds;
	}
	int32 Seconds = 0;
	if (!FParse::Value(CommandLine, SoakSecondsOption, Seconds) || Seconds < ShortestSoakSeconds
		|| Seconds > FullSoakSeconds)
	{
		UE_LOG(LogTemp, Warning, TEXT("Ignoring -KRVLSoakSeconds=%s: the soak lasts 60 to 900 s; it runs 900 s"),
			*Text);
		return FullSoakSeconds;
	}
	return Seconds;
}
} // namespace KVRepairTest

// Phase 0 sets up and returns, phase 1 runs on each later call until the time is up, and phase 99
// returns at once, so the cases are recorded a single time.
void AKVGameMode::RunSoakCase(float DeltaSeconds)
{
	UKVGameInstance* const Running = GetRunningGameInstance();
	if (TestClock < KVRepairTest::StartAfterSeconds || TestPhase == FinishedPhase || Running == nullptr
		|| Running->Profile.Get() == nullptr || Robot == nullptr)
	{
		return;
	}
	// A clock set in SoakClock takes the place of the platform's.
	const IPlatformClock& Clock = SoakClock != nullptr ? *SoakClock : FPlatformTime::GetClock();
	const double Now = static_cast<double>(Clock.GetMonotonicNanoseconds()) / NanosecondsPerSecond;
	const double H = GetHeightUnit();
	if (TestPhase == 0)
	{
		// Taken before the setup, so the time the setup needs counts towards the soak.
		SoakStartSeconds = Now;
		TestPhase = 1;
		SetUpSoak(*this, *Running, H);
		// Memory and NextId are sampled after the setup, so that neither its allocations nor the
		// ids of its eight enemies count as growth or as attacks.
		SoakStartMemory = FPlatformInfo::GetWorkingSetBytes();
		SoakPeakMemory = SoakStartMemory;
		SoakSetupNextId = Running->Profile->Run.NextId;
		SoakSeconds = KVRepairTest::ReadSoakSeconds(FCommandLine::Get(), Running->bAutomation);
		return;
	}

	const double T = Now - SoakStartSeconds;
	++SoakFrames;
	// Health is refilled on every frame, so the attack case relies on the run's DamageTaken rather
	// than on lost health.
	Robot->State.Health = Robot->Stats.Stats[EKVMechStat::Health];
	Robot->State.Downed = false;
	Robot->State.Reactivations = 1;
	(void)Robot->TeleportTo(FVector(ArenaX + H * std::sin(PathRateX * T), ArenaY + H * std::cos(PathRateY * T),
								FloorTop + PathRaiseCm + MechRaiseH * H),
		Robot->GetActorRotation());
	// Destroyed actors leave the lists first, since the counts feed the peak and the final bounds.
	Shots.RemoveAll([](const AKVProjectile* Shot) { return !IsValid(Shot); });
	Props.RemoveAll([](const AKVProp* Prop) { return !IsValid(Prop); });
	SoakPeakShots = FMath::Max(SoakPeakShots, Shots.Num());
	SoakPeakMemory = FMath::Max(SoakPeakMemory, FPlatformInfo::GetWorkingSetBytes());
	const FVector Location = Robot->GetActorLocation();
	// Latches: one bad frame keeps this false to the end, even if later frames are within budget.
	SoakBudgetOk = SoakBudgetOk && !Running->bSaveBlocked && IsInExpedition()
		&& CountWindingUpEnemies() <= MaxTelegraphs && std::isfinite(Location.X) && std::isfinite(Location.Y)
		&& std::isfinite(Location.Z);
	// At most one snapshot per call. After a stall, T = 26 with 3 taken means 5 are due, and the
	// next calls catch up one by one.
	if (SoakSnapshots < static_cast<int32>(std::floor(SnapshotsPerSecond * T)))
	{
		(void)SaveRun(true);
		++SoakSnapshots;
	}
	// At T = 125 two rebuilds are due. The save inside a rebuild does not count as a snapshot.
	if (SoakRebuilds < static_cast<int32>(std::floor(T / RebuildSeconds)))
	{
		RebuildFromSavedRun(*this, *Running, H);
		++SoakRebuilds;
	}
	const int32 Seconds = SoakSeconds;
	if (T < Seconds)
	{
		return;
	}

	(void)SaveRun(true);
	// The full soak's figures; a shorter test soak scales them to its length.
	const bool bFull = Seconds == FullSoakSeconds;
	// A 60 s soak needs more than 600 frames and at least 60 / 5 - 1 = 11 snapshots.
	const int32 FramesNeeded = bFull ? FullFramesNeeded : static_cast<int32>(ShortFramesPerSecond * Seconds);
	const int32 SnapshotsNeeded = bFull ? FullSnapshotsNeeded : Seconds / 5 - 1;
	const int32 NextIdNeeded = bFull ? FullNextIdNeeded : SoakSetupNextId;
	const FKVRun& Run = Running->Profile->Run;
	FString Reason;
	RecordCase(TEXT("soak_fifteen_minutes_live"), SoakFrames > FramesNeeded,
		TEXT("At least 900 wall-clock seconds with real actor ticks, moving target and eight eligible AI; not a "
			 "performance target"));
	RecordCase(TEXT("soak_save_and_attack_budget"),
		SoakBudgetOk && SoakSnapshots >= SnapshotsNeeded && !Running->bSaveBlocked
			&& ValidateProfileStructure(Running->Profile.Get(), Reason),
		FString::Printf(TEXT("%d critical snapshots, %d frames, %d rebuilds; peak shots %d"), SoakSnapshots, SoakFrames,
			SoakRebuilds, SoakPeakShots));
	// Both halves are needed: damage shows that attacks land, and a NextId above the bound shows
	// that new ids were handed out. A short soak only has to pass the value sampled after the
	// setup.
	RecordCase(TEXT("soak_enemy_attacks_execute"), Run.DamageTaken > 0.0f && Run.NextId > NextIdNeeded,
		TEXT("Active enemies really attack, spawn shots/parapets and damage the synthetic invulnerable target"));
	// Memory is judged by its peak, shots and props by their number at the end; the peak of shots
	// appears only in the detail of the save case.
	RecordCase(TEXT("soak_memory_and_actor_bounds"),
		SoakPeakMemory < SoakStartMemory + GrowthGuardBytes && Shots.Num() < MaxLiveShots && Props.Num() < MaxLiveProps,
		FString::Printf(TEXT("Resident start %.1f MiB, peak %.1f MiB, props %d, shots %d; 1 GiB growth guard is not a "
							 "leak-free proof"),
			static_cast<double>(SoakStartMemory) / BytesPerMiB, static_cast<double>(SoakPeakMemory) / BytesPerMiB,
			Props.Num(), Shots.Num()));
	WriteJsonFile(FPaths::Combine(GetEvidenceFolder(), EvidenceFile), TestCases);
	// Set before the exit request, so that any frame still run before the exit stops at the guard.
	TestPhase = FinishedPhase;
	const UWorld* const World = GetWorld();
	RequestAutomationExit(World != nullptr ? World->GetEngine() : nullptr);
}
