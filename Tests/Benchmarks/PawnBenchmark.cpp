// Cost of the player's mech: its per-frame update plus its movement for one 1/60-s frame while it walks (sprint
// and aim held, input turning a little every frame) through the 400-box level; applying a build (stats,
// capsule, camera and the 25 body blocks); one frame firing the fan hand with the lock upkeep among eight active
// enemies; and target cycling over 60 enemies.

#include "Collision/WorldCollision.h"
#include "Core/Logging.h"
#include "Core/RandomStream.h"
#include "CoreUObject/GarbageCollection.h"
#include "CoreUObject/Reflection.h"
#include "Engine/AssetRegistry.h"
#include "Engine/AudioDevice.h"
#include "Engine/NullAudioDevice.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include "Benchmarks/BoxLevel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The game's game mode class without its start-up and rules, so the frame measured is the mech's alone.
class AKVPawnBenchGameMode : public AKVGameMode
{
	DECLARE_CLASS(AKVPawnBenchGameMode, AKVGameMode)

public:
	void BeginPlay() override { AGameModeBase::BeginPlay(); }
	void Tick(float DeltaSeconds) override { AGameModeBase::Tick(DeltaSeconds); }
};

BEGIN_CLASS(AKVPawnBenchGameMode, "/Script/KorvanthelBenchmarks")
END_CLASS()

namespace
{
constexpr float FrameSeconds = 1.0f / 60.0f;
constexpr int32 WarmUpFrames = 60;

FKVLoadout MakeBaseLoadout()
{
	FKVLoadout Loadout;
	Loadout.Slots.SetNum(AKVPawn::NumBodyParts);
	for (int32 Slot = 0; Slot < AKVPawn::NumBodyParts; ++Slot)
	{
		Loadout.Slots[Slot].Part = Slot;
	}
	return Loadout;
}

struct FMechLevel
{
	UWorld* World = nullptr;
	UKVGameInstance* GI = nullptr;
	AKVPawn* Mech = nullptr;
	FWorldCollision Collision;
	std::unique_ptr<FAudioDevice> PreviousAudio;

	void Build()
	{
		FLog::SetStdoutEnabled(false);
		KVRegisterModule();
		PreviousAudio = FAudioDevice::SetMain(std::make_unique<FNullAudioDevice>());
		World = NewObject<UWorld>();
		World->AddToRoot();
		Collision.Install(*World);
		GI = NewObject<UKVGameInstance>();
		GI->AddToRoot();
		GI->Profile = NewObject<UKVProfile>(GI);
		World->SetGameInstance(GI);
		const bool bBegan = World->BeginPlay(AKVPawnBenchGameMode::StaticClass());
		benchmark::DoNotOptimize(bBegan);
		UStaticMesh* Cube = LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Cube.Cube"));
		FRandomStream Stream(KVBoxLevel::Seed);
		KVBoxLevel::Build(*World, Cube, Stream);
		Mech = World->SpawnActor<AKVPawn>(FVector(0.0, 0.0, 700.0), FRotator());
		Mech->ApplyBuild(MakeBaseLoadout(), TArray<FKVModCopy>());
		Mech->GetCharacterMovement()->bRunPhysicsWithNoController = true;
		Mech->OnSprintPressed();
		Mech->OnAimPressed();
		for (int32 Frame = 0; Frame < WarmUpFrames; ++Frame)
		{
			World->Tick(FrameSeconds);
		}
	}

	void TearDown()
	{
		World->EndPlay(EEndPlayReason::RemovedFromWorld);
		Collision.Uninstall();
		World->RemoveFromRoot();
		GI->RemoveFromRoot();
		FAudioDevice::SetMain(std::move(PreviousAudio));
		ShutdownObjectSystem();
		FLog::SetStdoutEnabled(true);
	}
};

// The input turns a little every frame and heads back in near the level's edge, so the mech keeps walking.
FVector WalkingInput(const AKVPawn& Mech, int64 Frame)
{
	constexpr double TurnBackCm = 2400.0;
	const FVector Location = Mech.GetActorLocation();
	if (Location.GetHorizontal().Size() > TurnBackCm)
	{
		return (-Location.GetHorizontal()).GetSafeNormal();
	}
	const double Angle = 0.02 * static_cast<double>(Frame);
	return FVector(std::cos(Angle), std::sin(Angle), 0.0);
}

void BM_Pawn_WalkingFrame(benchmark::State& State)
{
	FMechLevel Level;
	Level.Build();
	AKVPawn& Mech = *Level.Mech;
	UCharacterMovementComponent& Movement = *Mech.GetCharacterMovement();
	int64 Frame = 0;
	int64 OnGround = 0;
	for (auto _ : State)
	{
		Mech.AddMovementInput(WalkingInput(Mech, Frame++), 1.0f);
		Mech.Tick(FrameSeconds);
		Movement.TickComponent(FrameSeconds);
		OnGround += Movement.IsMovingOnGround() ? 1 : 0;
	}
	State.counters["OnGroundShare"] =
		State.iterations() > 0 ? static_cast<double>(OnGround) / static_cast<double>(State.iterations()) : 0.0;
	Level.TearDown();
}
BENCHMARK(BM_Pawn_WalkingFrame)->Unit(benchmark::kMicrosecond);

void BM_Pawn_ApplyBuild(benchmark::State& State)
{
	FMechLevel Level;
	Level.Build();
	const FKVLoadout Loadout = MakeBaseLoadout();
	const TArray<FKVModCopy> NoMods;
	for (auto _ : State)
	{
		Level.Mech->ApplyBuild(Loadout, NoMods);
		benchmark::DoNotOptimize(Level.Mech->Stats.HeightUnit);
	}
	Level.TearDown();
}
BENCHMARK(BM_Pawn_ApplyBuild)->Unit(benchmark::kMicrosecond);
// Enemies standing in a ring in front of the mech, their own updates off; an expedition with an active run.
void SpawnEnemyRing(FMechLevel& Level, int32 Count, double RadiusCm)
{
	AKVGameMode* GameMode = Cast<AKVGameMode>(Level.World->GetAuthGameMode());
	GameMode->GI = Level.GI;
	GameMode->Robot = Level.Mech;
	GameMode->bInBase = false;
	Level.GI->Profile->Run.Active = true;
	const FVector Root = Level.Mech->GetActorLocation();
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const double Angle = -0.6 + 1.2 * static_cast<double>(Index) / static_cast<double>(Count);
		FKVEnemyState Record;
		Record.Id = Index + 1;
		Record.Location = Root + FVector(std::cos(Angle) * RadiusCm, std::sin(Angle) * RadiusCm, 0.0);
		AKVEnemy* Enemy = Level.World->SpawnActor<AKVEnemy>(Record.Location, FRotator());
		Enemy->ApplyEnemyState(Record);
		Enemy->SetActorTickEnabled(false);
		GameMode->Enemies.Add(Enemy);
	}
}

void DestroyShots(FMechLevel& Level)
{
	AKVGameMode* GameMode = Cast<AKVGameMode>(Level.World->GetAuthGameMode());
	for (AKVProjectile* Shot : GameMode->Shots)
	{
		Shot->Destroy();
	}
	GameMode->Shots.Reset();
}

void BM_Pawn_FanFrameWithLock(benchmark::State& State)
{
	FMechLevel Level;
	Level.Build();
	FKVLoadout Loadout = MakeBaseLoadout();
	Loadout.Slots[19].Part = 25; // the fan hand
	Level.Mech->ApplyBuild(Loadout, TArray<FKVModCopy>());
	Level.Mech->OnSprintReleased();
	SpawnEnemyRing(Level, 8, 900.0);
	Level.Mech->OnNextTarget();
	Level.Mech->OnFirePressed();
	AKVPawn& Mech = *Level.Mech;
	UCharacterMovementComponent& Movement = *Mech.GetCharacterMovement();
	int64 Frame = 0;
	for (auto _ : State)
	{
		Mech.Tick(FrameSeconds);
		Movement.TickComponent(FrameSeconds);
		Mech.State.Heat = 0.0f; // keep firing: the frame measured is one with a shot due
		if (++Frame % 256 == 0)
		{
			State.PauseTiming();
			DestroyShots(Level);
			State.ResumeTiming();
		}
	}
	State.counters["Locked"] = Mech.Locked != nullptr ? 1.0 : 0.0;
	State.counters["ShotsFired"] = Level.GI->Profile->Run.ShotsFired;
	DestroyShots(Level);
	Level.TearDown();
}
BENCHMARK(BM_Pawn_FanFrameWithLock)->Unit(benchmark::kMicrosecond);

void BM_Pawn_NextTarget(benchmark::State& State)
{
	FMechLevel Level;
	Level.Build();
	SpawnEnemyRing(Level, static_cast<int32>(State.range(0)), 1200.0);
	for (auto _ : State)
	{
		Level.Mech->OnNextTarget();
		benchmark::DoNotOptimize(Level.Mech->Locked);
	}
	Level.TearDown();
}
BENCHMARK(BM_Pawn_NextTarget)->Arg(60)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
