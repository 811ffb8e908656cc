// Cost of the character movement in a level like an expedition's: 60 characters shaped like the mech walking
// with changing input among 400 boxes (100 floor slabs, walls and blocks, pitched ramps), one world frame of
// 1/60 s per iteration. The idle case (the same characters standing) is the floor-keeping baseline.

#include "Collision/WorldCollision.h"
#include "Core/Logging.h"
#include "Core/RandomStream.h"
#include "Core/Rotator.h"
#include "CoreUObject/GarbageCollection.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"
#include "Movement/Character.h"
#include "Movement/CharacterMovementComponent.h"

#include "Benchmarks/BoxLevel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int32 NumCharacters = 60;
constexpr float FrameSeconds = 1.0f / 60.0f;
constexpr double HeightUnitCm = 350.0;
constexpr double WidthUnitCm = 157.5;
constexpr int32 WarmUpFrames = 60;

struct FLevel
{
	UWorld* World = nullptr;
	FWorldCollision Collision;
	std::vector<ACharacter*> Characters;
};

// 60 x 60 m: 100 slabs with their tops at Z = 0, 250 yawed walls and blocks, 50 ramps; the characters dropped
// onto open floor.
void BuildLevel(FLevel& Level)
{
	FLog::SetStdoutEnabled(false);
	Level.World = NewObject<UWorld>();
	Level.World->AddToRoot();
	UStaticMesh* Cube = NewObject<UStaticMesh>();
	Cube->AddToRoot();
	Cube->SetBounds(FBox(FVector(-50.0), FVector(50.0)));
	Level.Collision.Install(*Level.World);
	const bool bBegan = Level.World->BeginPlay(nullptr);
	benchmark::DoNotOptimize(bBegan);

	FRandomStream Stream(KVBoxLevel::Seed);
	KVBoxLevel::Build(*Level.World, Cube, Stream);
	for (int32 Index = 0; Index < NumCharacters; ++Index)
	{
		const FVector Spot(Stream.FRandRange(-2700.0f, 2700.0f), Stream.FRandRange(-2700.0f, 2700.0f), 700.0);
		ACharacter* Character = Level.World->SpawnActor<ACharacter>(Spot, FRotator());
		Character->GetCapsuleComponent()->SetCapsuleSize(static_cast<float>(WidthUnitCm * 0.5),
			static_cast<float>(HeightUnitCm * 0.5));
		UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
		Movement->bRunPhysicsWithNoController = true;
		Movement->MaxStepHeight = static_cast<float>(0.12 * HeightUnitCm);
		Movement->SetWalkableFloorAngle(48.0f);
		Movement->AirControl = 0.65f;
		Movement->MaxWalkSpeed = 466.7f;
		Movement->MaxAcceleration = 1800.0f;
		Level.Characters.push_back(Character);
	}
	for (int32 Frame = 0; Frame < WarmUpFrames; ++Frame)
	{
		Level.World->Tick(FrameSeconds);
	}
}

void TearDownLevel(FLevel& Level)
{
	Level.World->EndPlay(EEndPlayReason::RemovedFromWorld);
	Level.Collision.Uninstall();
	Level.World->RemoveFromRoot();
	ShutdownObjectSystem();
	FLog::SetStdoutEnabled(true);
}

// Each character turns its input a little every frame, a different way for each, and heads back in near the
// level's edge so all of them keep walking on its floor.
void AddWalkingInput(FLevel& Level, int64 Frame)
{
	constexpr double TurnBackCm = 2400.0;
	for (size_t Index = 0; Index < Level.Characters.size(); ++Index)
	{
		ACharacter* Character = Level.Characters[Index];
		const FVector Location = Character->GetActorLocation();
		FVector Input;
		if (Location.GetHorizontal().Size() > TurnBackCm)
		{
			Input = (-Location.GetHorizontal()).GetSafeNormal();
		}
		else
		{
			const double Turn = 0.02 * static_cast<double>(Frame) * (Index % 2 == 0 ? 1.0 : -1.0);
			const double Angle = 0.37 * static_cast<double>(Index) + Turn;
			Input = FVector(std::cos(Angle), std::sin(Angle), 0.0);
		}
		Character->AddMovementInput(Input, 1.0f);
	}
}

void BM_Movement_WalkingFrame(benchmark::State& State)
{
	FLevel Level;
	BuildLevel(Level);
	int64 Frame = 0;
	for (auto _ : State)
	{
		AddWalkingInput(Level, Frame++);
		Level.World->Tick(FrameSeconds);
	}
	int32 Walking = 0;
	for (const ACharacter* Character : Level.Characters)
	{
		Walking += Character->GetCharacterMovement()->IsMovingOnGround() ? 1 : 0;
	}
	State.SetItemsProcessed(State.iterations() * NumCharacters);
	State.counters["Characters"] = NumCharacters;
	State.counters["OnGroundAtEnd"] = Walking;
	State.counters["Shapes"] = Level.Collision.GetScene().NumShapes();
	TearDownLevel(Level);
}
BENCHMARK(BM_Movement_WalkingFrame)->Unit(benchmark::kMicrosecond);

void BM_Movement_IdleFrame(benchmark::State& State)
{
	FLevel Level;
	BuildLevel(Level);
	for (auto _ : State)
	{
		Level.World->Tick(FrameSeconds);
	}
	State.SetItemsProcessed(State.iterations() * NumCharacters);
	TearDownLevel(Level);
}
BENCHMARK(BM_Movement_IdleFrame)->Unit(benchmark::kMicrosecond);

// The world frame with the same actors but every movement switched off: what the movement adds is the rest.
void BM_Movement_FrameWithoutMovement(benchmark::State& State)
{
	FLevel Level;
	BuildLevel(Level);
	for (ACharacter* Character : Level.Characters)
	{
		Character->GetCharacterMovement()->Deactivate();
	}
	for (auto _ : State)
	{
		Level.World->Tick(FrameSeconds);
	}
	TearDownLevel(Level);
}
BENCHMARK(BM_Movement_FrameWithoutMovement)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
