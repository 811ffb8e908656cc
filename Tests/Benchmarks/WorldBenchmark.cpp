// Frame cost of the headless engine: an empty world, a level of 2,000 static blocks with 100 ticking actors,
// and the same level with actors spawned and destroyed every frame (which makes each frame reclaim objects).

#include "Core/Box.h"
#include "Core/Logging.h"
#include "CoreUObject/GarbageCollection.h"
#include "CoreUObject/Reflection.h"
#include "Engine/Actor.h"
#include "Engine/GameEngine.h"
#include "Engine/PlatformInfo.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"

#include <benchmark/benchmark.h>

// A small mover: one root mesh that drifts a little each tick, like a projectile or a prop in play.
class ABenchTickingActor : public AActor
{
	DECLARE_CLASS(ABenchTickingActor, AActor)

public:
	ABenchTickingActor()
	{
		PrimaryActorTick.bCanEverTick = true;
		Mesh = CreateDefaultSubobject<UStaticMeshComponent>(FName(TEXT("Shape")));
	}

	// Phase adds up seconds, but the step is a fixed 1 cm per tick, not scaled by DeltaSeconds.
	// With ticks of 0.5 s, Phase runs 0.5, 1.0, 1.5, 2.0, 2.5, so the moves are +1, +1, -1, -1, -1
	// before it resets to zero.
	void Tick(float DeltaSeconds) override
	{
		Super::Tick(DeltaSeconds);
		Phase += static_cast<double>(DeltaSeconds);
		SetActorLocation(GetActorLocation() + FVector(Phase > 1.0 ? -1.0 : 1.0, 0.0, 0.0));
		if (Phase > 2.0)
		{
			Phase = 0.0;
		}
	}

	UStaticMeshComponent* Mesh = nullptr;
	double Phase = 0.0;
};

BEGIN_CLASS(ABenchTickingActor, "/Script/EngineBenchmarks")
FIELD_NOSAVE(Mesh)
END_CLASS()

namespace
{
constexpr int32 StaticBlocks = 2000;
constexpr int32 TickingActors = 100;
constexpr int32 ChurnPerFrame = 10;
constexpr double BlockSpacingCm = 250.0;

// Returns null when the engine fails to start, so callers must check before ticking.
UGameEngine* StartHeadlessEngine()
{
	// Benchmark results go to stdout by default, so engine log lines are kept out while starting
	// and stopping.
	FLog::SetStdoutEnabled(false);
	UGameEngine* Engine = NewObject<UGameEngine>();
	FEngineStartupParams Params;
	Params.Options.bNoRender = true;
	Params.Options.bUnpaced = true;
	const bool bStarted = Engine->Start(std::move(Params));
	FLog::SetStdoutEnabled(true);
	return bStarted ? Engine : nullptr;
}

// Accepts null. Object pointers from this run must not be used afterwards, which is why the
// benchmarks read their counters first.
void StopEngine(UGameEngine* Engine)
{
	FLog::SetStdoutEnabled(false);
	if (Engine != nullptr)
	{
		Engine->Shutdown();
	}
	ShutdownObjectSystem();
	FLog::SetStdoutEnabled(true);
}

void BuildLevel(UWorld* World, UStaticMesh* Cube)
{
	constexpr int32 BlocksPerRow = 50;
	for (int32 Index = 0; Index < StaticBlocks; ++Index)
	{
		// Integer division picks the row. Index 123 gives column 23, row 2, so the block sits at
		// (5750, 500, 0) with yaw 3 * 45 = 135.
		const FVector Location((Index % BlocksPerRow) * BlockSpacingCm, (Index / BlocksPerRow) * BlockSpacingCm, 0.0);
		AStaticMeshActor* Block = World->SpawnActor<AStaticMeshActor>(Location, FRotator(0.0, (Index % 8) * 45.0, 0.0));
		Block->GetStaticMeshComponent()->SetStaticMesh(Cube);
		// The 100 cm cube becomes 200 x 100 x 50 cm. Its footprint diagonal is about 224 cm, under
		// the 250 cm spacing, so neighbours stay apart at any yaw.
		Block->GetStaticMeshComponent()->SetRelativeScale3D(FVector(2.0, 1.0, 0.5));
	}
	for (int32 Index = 0; Index < TickingActors; ++Index)
	{
		// Movers line up at Y = -500, clear of the block grid, whose first row is at Y = 0.
		ABenchTickingActor* Mover =
			World->SpawnActor<ABenchTickingActor>(FVector(Index * 100.0, -500.0, 50.0), FRotator());
		Mover->Mesh->SetStaticMesh(Cube);
	}
}

UStaticMesh* MakeCube()
{
	UStaticMesh* Cube = NewObject<UStaticMesh>();
	Cube->SetBounds(FBox(FVector(-50.0), FVector(50.0)));
	// Rooting keeps the mesh from being collected while callers hold it only by raw pointer.
	Cube->AddToRoot();
	return Cube;
}

void BM_World_EmptyFrame(benchmark::State& State)
{
	UGameEngine* Engine = StartHeadlessEngine();
	if (Engine == nullptr)
	{
		State.SkipWithError("engine did not start");
		return;
	}
	for (auto _ : State)
	{
		Engine->Tick();
	}
	State.counters["Actors"] = Engine->GetWorld()->GetNumActors();
	StopEngine(Engine);
}
BENCHMARK(BM_World_EmptyFrame);

void BM_World_StaticAndTickingFrame(benchmark::State& State)
{
	UGameEngine* Engine = StartHeadlessEngine();
	if (Engine == nullptr)
	{
		State.SkipWithError("engine did not start");
		return;
	}
	BuildLevel(Engine->GetWorld(), MakeCube());
	// One untimed tick keeps the first frame after building the level out of the measurement.
	Engine->Tick();
	for (auto _ : State)
	{
		Engine->Tick();
	}
	State.counters["Actors"] = Engine->GetWorld()->GetNumActors();
	State.counters["Objects"] = GetNumObjects();
	State.counters["WorkingSetMiB"] = static_cast<double>(FPlatformInfo::GetWorkingSetBytes()) / (1024.0 * 1024.0);
	StopEngine(Engine);
}
BENCHMARK(BM_World_StaticAndTickingFrame);

void BM_World_SpawnDestroyChurnFrame(benchmark::State& State)
{
	UGameEngine* Engine = StartHeadlessEngine();
	if (Engine == nullptr)
	{
		State.SkipWithError("engine did not start");
		return;
	}
	UWorld* World = Engine->GetWorld();
	UStaticMesh* Cube = MakeCube();
	BuildLevel(World, Cube);
	TArray<AActor*> Churned;
	for (auto _ : State)
	{
		// Empty on the first iteration; later ones destroy the previous ten before spawning ten
		// more, so the actor count stays level.
		for (AActor* Actor : Churned)
		{
			Actor->Destroy();
		}
		// Forget the destroyed actors before the tick, so no stale pointer reaches the next pass.
		Churned.Reset();
		for (int32 Index = 0; Index < ChurnPerFrame; ++Index)
		{
			ABenchTickingActor* Shot = World->SpawnActor<ABenchTickingActor>(FVector(0.0, 0.0, 100.0), FRotator());
			Shot->Mesh->SetStaticMesh(Cube);
			Churned.Add(Shot);
		}
		Engine->Tick();
	}
	// The last batch of ten was never destroyed, so it is still in this count.
	State.counters["Actors"] = World->GetNumActors();
	StopEngine(Engine);
}
BENCHMARK(BM_World_SpawnDestroyChurnFrame);
} // namespace

BENCHMARK_MAIN();
