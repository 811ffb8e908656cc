// -KRVLRepairTest: the dispatch of the repair check's groups, its fixture (an expedition of seed 73129 whose
// world is cleared down to one floor at the fixture origin with the mech on it) and the fixture enemy. The
// groups on that fixture run in one frame once TestClock (the engine's application delta) reaches 0.5 s, write
// "repair-" + the group value + ".json" and ask to quit; "soak" runs every frame on its own phases.

#include "Korvanthel/Automation/KVRepairCheck.h"

#include "Core/CommandLine.h"
#include "Core/LinearColor.h"
#include "Core/Logging.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Core/Rotator.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Automation/KVCheckFixture.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Data/KVEnemyState.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
constexpr float FloorSizeH = 40.0f;
constexpr float FloorThicknessCm = 80.0f;
// Half of FloorThicknessCm, so a block centred on its location has its top face level with the
// origin.
constexpr float FloorDropCm = 40.0f;
constexpr float MechRaiseH = 0.5f;
constexpr float MechRaiseCm = 5.0f;
constexpr float EnemyRaiseDivisor = 3.5f;
constexpr float EnemyRaiseCm = 5.0f;
constexpr float FixtureEnemyHealth = 60.0f;
constexpr int32 FixtureEnemyRoom = 2;
const FLinearColor FloorColor = FLinearColor(0.5f, 0.5f, 0.5f, 1.0f);

bool IsGroup(const FString& Value, const TCHAR* Name)
{
	return Value.Equals(Name, ESearchCase::IgnoreCase);
}

} // namespace

namespace KVRepairTest
{
// A missing option gives an empty string. That matches none of the named groups, so the dispatch
// ends in the arc-bomb branch with the mech as target.
FString ReadGroupValue(const TCHAR* CommandLine)
{
	FString Value;
	return FParse::Value(CommandLine, GroupOption, Value) ? Value : FString();
}

// The value comes straight from the command line, so it goes through SafeFileNamePart before it
// becomes part of a file name.
FString EvidenceFileName(const FString& GroupValue)
{
	return FString(TEXT("repair-")) + SafeFileNamePart(GroupValue) + TEXT(".json");
}

void SpawnFixtureFloor(AKVGameMode& Mode, float HeightUnit)
{
	(void)Mode.SpawnBlock(Origin - FVector(0.0, 0.0, FloorDropCm),
		FVector(FloorSizeH * HeightUnit, FloorSizeH * HeightUnit, FloorThicknessCm), FloorColor,
		FRotator(0.0, 0.0, 0.0), true);
}

// The mech is put slightly above the floor, 55 cm for H = 100, and set to falling so that the
// movement component lands it. FallStartZ is set to the new height, so a value from before the
// teleport does not carry over.
void PlaceMechAtOrigin(AKVGameMode& Mode, float HeightUnit)
{
	AKVPawn* const Mech = Mode.Robot;
	if (Mech == nullptr)
	{
		return;
	}
	const FVector Target = Origin + FVector(0.0, 0.0, MechRaiseH * HeightUnit + MechRaiseCm);
	(void)Mech->TeleportTo(Target, Mech->GetActorRotation());
	if (UCharacterMovementComponent* const Movement = Mech->GetCharacterMovement())
	{
		Movement->StopMovementImmediately();
		Movement->SetMovementMode(MOVE_Falling);
	}
	Mech->FallStartZ = static_cast<float>(Target.Z);
}

// Offset counts from the fixture origin, not from the mech, which matters once a group has moved
// the mech. The height is raised by H / 3.5 + 5 cm, 45 cm for H = 140. Returns null without a
// running profile, so callers check the result.
AKVEnemy* SpawnAtPoint(AKVGameMode& Mode, const FVector& Offset)
{
	UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	if (Running == nullptr || Running->Profile.Get() == nullptr)
	{
		return nullptr;
	}
	const float H = Mode.GetHeightUnit();
	FKVRun& Run = Running->Profile->Run;
	FKVEnemyState Record;
	// The id is drawn from the run's counter before spawning, so it is used up even if the spawn
	// yields no enemy.
	Record.Id = Run.NextId++;
	Record.Kind = 0;
	Record.Room = FixtureEnemyRoom;
	Record.Wave = -1;
	Record.Location = Origin + Offset + FVector(0.0, 0.0, H / EnemyRaiseDivisor + EnemyRaiseCm);
	Record.Rotation = FRotator(0.0, 0.0, 0.0);
	Record.Health = FixtureEnemyHealth;
	// With neither cooldown nor windup the enemy is free to start an attack on its first tick,
	// which the budget group depends on. The arc-bomb group overrides the cooldown to keep its
	// owner idle.
	Record.Cooldown = 0.0f;
	Record.Windup = 0.0f;
	Record.Exposure = 0.0f;
	Record.Slow = 0.0f;
	Record.SlowImmune = 0.0f;
	Record.SlowStrength = 0.0f;
	Record.Attack = 0;
	Record.Phase = 0;
	Record.AddsUsed = 0;
	Record.Aim = FVector(0.0);
	Record.Dead = false;
	return Mode.SpawnEnemy(Record);
}
} // namespace KVRepairTest

// Called repeatedly: early calls only add to the clock, one call does the work of the chosen
// group, and later ones return at the phase test.
void AKVGameMode::RunRepairTest(float DeltaSeconds)
{
	const UWorld* const World = GetWorld();
	UGameEngine* const Engine = World != nullptr ? World->GetEngine() : nullptr;
	// Without an engine nothing is added, so the start time is not reached through this clock.
	TestClock += Engine != nullptr ? static_cast<float>(Engine->GetAppDeltaSeconds()) : 0.0f;
	const FString Group = KVRepairTest::ReadGroupValue(FCommandLine::Get());
	// Handled before the phase test, which would stop the soak case as soon as it left phase 0.
	if (IsGroup(Group, TEXT("soak")))
	{
		RunSoakCase(DeltaSeconds);
		return;
	}
	if (TestPhase != 0 || TestClock < KVRepairTest::StartAfterSeconds)
	{
		return;
	}
	// Set before any group runs, so that the next frame does not start the group again.
	TestPhase = 1;
	// This group and the next two return before the shared fixture is built, and so also before
	// the evidence write and exit request at the end.
	if (IsGroup(Group, TEXT("arc")))
	{
		RunArcCase();
		return;
	}
	if (IsGroup(Group, TEXT("historical")))
	{
		RunOriginalStateCase();
		return;
	}
	if (IsGroup(Group, TEXT("navigation")))
	{
		RunNavigationRepairCase();
		return;
	}

	const float H = GetHeightUnit();
	// A failed start is logged and the group still runs, on the floor and mech prepared below.
	if (!KVCheckFixture::SettleBuildAndDeploy(*this, KVRepairTest::FixtureSeed))
	{
		UE_LOG(LogTemp, Warning, TEXT("Repair fixture: the expedition of seed %d did not start"),
			KVRepairTest::FixtureSeed);
	}
	// The deployed world is removed first, then the floor is laid, and the mech comes last because
	// it falls onto that floor.
	ClearWorld();
	bInBase = false;
	KVRepairTest::SpawnFixtureFloor(*this, H);
	KVRepairTest::PlaceMechAtOrigin(*this, H);
	if (Robot != nullptr)
	{
		// Gives the groups the same starting state whatever happened to the mech during
		// deployment.
		Robot->State.Health = 100.0f;
		Robot->State.Downed = false;
		Robot->State.Protection = 0.0f;
	}

	if (IsGroup(Group, TEXT("relations")))
	{
		KVRepairTest::RunRelationsGroup(*this);
	}
	else if (IsGroup(Group, TEXT("arsenal")))
	{
		KVRepairTest::RunArsenalGroup(*this, H);
	}
	else if (IsGroup(Group, TEXT("budget")))
	{
		KVRepairTest::RunBudgetGroup(*this, H);
	}
	else
	{
		// Names not matched above arrive here too. Lower-casing lets "Station" select the same
		// variant as "station", while the evidence file below is named from the value as typed.
		KVRepairTest::RunArcBombGroup(*this, H, Group.ToLower());
	}
	// The results are written once the group has recorded its cases and before the exit is
	// requested.
	WriteJsonFile(FPaths::Combine(GetEvidenceFolder(), KVRepairTest::EvidenceFileName(Group)), TestCases);
	RequestAutomationExit(Engine);
}
