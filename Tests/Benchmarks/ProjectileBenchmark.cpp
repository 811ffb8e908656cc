/*
 * Measures what projectiles cost in a populated level: a frame of flight with prop upkeep, the
 * line traces alone, and one blast. Each benchmark builds its own level from a fixed random seed,
 * so runs are comparable. The level keeps shot records as templates; the frame benchmark spawns
 * shots from them with the timer paused, while the trace benchmark only derives line segments from
 * them. Destroyed actors are cleared between iterations, outside the measured time, so that they
 * do not pile up.
 */
#include "Korvanthel/Actors/KVProjectile.h"

#include "Core/RandomStream.h"
#include "Core/Rotator.h"
#include "Engine/CollisionQueryParams.h"
#include "Engine/DebugDrawList.h"
#include "Engine/HitResult.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVCatalogue.h"

#include "KVPlayFieldBench.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int32 LevelBoxes = 400;
constexpr int32 LevelPawns = 60;
constexpr int32 LevelProps = 60;
constexpr int32 MechShots = 20;
constexpr int32 Bombs = 10;
constexpr float FrameSeconds = 1.0f / 60.0f;
// Length unit in centimetres that shot radii, ranges and speeds are multiples of; a mech shot's
// radius is 0.6 * 350 = 210.
constexpr double H = 350.0;

// The spatial benchmark's kind of level through the game mode: 100 floor slabs, 300 yawed walls and blocks,
// 60 enemies standing on the floor, 60 props of every kind, the mech in the middle.
struct FProjectileLevel : FKVPlayFieldBench
{
	// Filled once by the constructor and not changed afterwards, so each respawn starts from the
	// same positions and velocities.
	std::vector<FKVShotState> ShotRecords;

	FProjectileLevel()
	{
		GameMode->ClearWorld();
		FRandomStream Stream(4242);
		constexpr int32 SlabsPerSide = 10;
		constexpr double SlabSizeCm = 600.0;
		const FLinearColor Grey(0.5f, 0.5f, 0.5f, 1.0f);
		for (int32 X = 0; X < SlabsPerSide; ++X)
		{
			for (int32 Y = 0; Y < SlabsPerSide; ++Y)
			{
				// Slab centres run from -2700 to 2700 on both axes, so the 600 cm slabs tile -3000
				// to 3000 without gaps. A centre at -20 with a height of 40 puts the top at Z = 0.
				GameMode->SpawnBlock(FVector(-3000.0 + SlabSizeCm * (X + 0.5), -3000.0 + SlabSizeCm * (Y + 0.5), -20.0),
					FVector(600.0, 600.0, 40.0), Grey, FRotator::ZeroRotator, true);
			}
		}
		// Counting starts at 100, the number of slabs already placed, which leaves 300 boxes.
		for (int32 Index = SlabsPerSide * SlabsPerSide; Index < LevelBoxes; ++Index)
		{
			const FVector Size(Stream.FRandRange(40.0f, 500.0f), Stream.FRandRange(40.0f, 120.0f),
				Stream.FRandRange(100.0f, 400.0f));
			GameMode->SpawnBlock(
				FVector(Stream.FRandRange(-3000.0f, 3000.0f), Stream.FRandRange(-3000.0f, 3000.0f), Size.Z * 0.5), Size,
				Grey, FRotator(0.0, Stream.FRandRange(-180.0f, 180.0f), 0.0), true);
		}
		for (int32 Index = 0; Index < LevelPawns; ++Index)
		{
			FKVEnemyState Record;
			Record.Id = 1000 + Index;
			Record.Kind = Index % 5;
			// Far above the 10 damage a shot record carries, so targets are not worn down over
			// many iterations.
			Record.Health = 1.0e9f;
			Record.Location =
				FVector(Stream.FRandRange(-3000.0f, 3000.0f), Stream.FRandRange(-3000.0f, 3000.0f), 105.0);
			GameMode->SpawnEnemy(Record);
		}
		for (int32 Index = 0; Index < LevelProps; ++Index)
		{
			FKVPropState Record;
			Record.Id = 2000 + Index;
			Record.Kind = Index % EKVPropKind::Num;
			Record.Objective = -1;
			Record.Health = 1.0e9f;
			Record.Progress = 1.0e9f;
			Record.Location =
				FVector(Stream.FRandRange(-3000.0f, 3000.0f), Stream.FRandRange(-3000.0f, 3000.0f), 105.0);
			GameMode->SpawnProp(Record);
		}
		GameMode->Robot->SetActorLocation(FVector(0.0, 0.0, 200.0));
		for (int32 Index = 0; Index < MechShots; ++Index)
		{
			FKVShotState Record;
			Record.Id = 3000 + Index;
			Record.Geometry = Index % 3;
			Record.Behavior = Index % 2;
			Record.Damage = 10.0f;
			Record.Radius = static_cast<float>(0.6 * H);
			Record.Remaining = static_cast<float>(30.0 * H);
			Record.Location = FVector(0.0, 0.0, 150.0);
			// Twenty shots at 18 degree steps cover the full circle. The speed is 12 * 350 = 4200
			// cm/s, which is 70 cm in a 1/60 s frame.
			Record.Velocity = FRotator(0.0, Index * 18.0, 0.0).Vector() * (12.0 * H);
			ShotRecords.push_back(Record);
		}
		for (int32 Index = 0; Index < Bombs; ++Index)
		{
			FKVShotState Record;
			Record.Id = 4000 + Index;
			Record.Hostile = true;
			Record.HostileArea = true;
			Record.Damage = 10.0f;
			Record.Radius = static_cast<float>(0.5 * H);
			Record.Remaining = static_cast<float>(20.0 * H);
			Record.FlightRemaining = 1.0f;
			Record.Location =
				FVector(Stream.FRandRange(-2000.0f, 2000.0f), Stream.FRandRange(-2000.0f, 2000.0f), 400.0);
			Record.Acceleration = FVector(0.0, 0.0, -4.0 * H);
			// Chosen to match the 1 s flight: vertically 700 * 1 - 0.5 * 1400 * 1 = 0, and
			// horizontally 1050 cm, so the arc ends exactly at BlastTarget. Change velocity,
			// acceleration or flight time together.
			Record.Velocity = FVector(3.0 * H, 0.0, 2.0 * H);
			Record.BlastTarget = Record.Location + FVector(3.0 * H, 0.0, 0.0);
			ShotRecords.push_back(Record);
		}
	}

	// What the frame loop does between frames: the world drops its destroyed actors and the collector reclaims them.
	void EndFrame()
	{
		World->GetDebugDrawList().Clear();
		World->EndFrame();
		(void)CollectGarbage();
	}

	void RespawnShots()
	{
		for (AKVProjectile* Shot : GameMode->Shots)
		{
			if (IsValid(Shot))
			{
				Shot->Destroy();
			}
		}
		// The list is emptied before spawning because the frame benchmark reads it afterwards as
		// the set of new shots.
		GameMode->Shots.Reset();
		for (const FKVShotState& Record : ShotRecords)
		{
			GameMode->SpawnProjectile(Record);
		}
	}
};

// One frame of flight for 20 mech shots and 10 bombs, and the upkeep of 60 props.
void BM_KVProjectile_Frame(benchmark::State& State)
{
	FProjectileLevel Level;
	for (auto _ : State)
	{
		State.PauseTiming();
		Level.EndFrame();
		Level.RespawnShots();
		// A copy, so the timed loop does not depend on the game mode's list staying unchanged
		// while shots tick.
		const TArray<AKVProjectile*> Shots = Level.GameMode->Shots;
		State.ResumeTiming();
		for (AKVProjectile* Shot : Shots)
		{
			Shot->Tick(FrameSeconds);
		}
		for (AKVProp* Prop : Level.GameMode->Props)
		{
			Prop->Tick(FrameSeconds);
		}
	}
	// Items are the 30 shots; the time of the prop ticks is included but props are not counted.
	State.SetItemsProcessed(State.iterations() * (MechShots + Bombs));
}
BENCHMARK(BM_KVProjectile_Frame)->Unit(benchmark::kMicrosecond);

// The bare visibility traces of the same frame's segments: one per mech shot, two per bomb (1/120-s steps).
void BM_KVProjectile_BareTraces(benchmark::State& State)
{
	FProjectileLevel Level;
	std::vector<std::pair<FVector, FVector>> Segments;
	for (const FKVShotState& Record : Level.ShotRecords)
	{
		const int32 Steps = Record.HostileArea ? 2 : 1;
		FVector From = Record.Location;
		FVector Velocity = Record.Velocity;
		const double Step = FrameSeconds / Steps;
		for (int32 Index = 0; Index < Steps; ++Index)
		{
			// Constant-acceleration motion. A bomb's first 1/120 s step rises 700 / 120 - 0.5 *
			// 1400 / 14400, about 5.79 cm; the second starts from the reduced velocity and rises
			// about 5.69 cm.
			const FVector To = From + Velocity * Step + Record.Acceleration * (Step * Step * 0.5);
			Segments.emplace_back(From, To);
			Velocity += Record.Acceleration * Step;
			From = To;
		}
	}
	const FCollisionQueryParams Params;
	for (auto _ : State)
	{
		int32 Hits = 0;
		for (const auto& Segment : Segments)
		{
			FHitResult Hit;
			Hits += Level.World->LineTraceSingleByChannel(Hit, Segment.first, Segment.second, ECC_Visibility, Params)
				? 1
				: 0;
		}
		benchmark::DoNotOptimize(Hits);
	}
	// 20 mech segments plus 10 * 2 bomb segments make 40 items per iteration.
	State.SetItemsProcessed(State.iterations() * static_cast<int64>(Segments.size()));
}
BENCHMARK(BM_KVProjectile_BareTraces)->Unit(benchmark::kMicrosecond);

// One mech blast of radius 6 H among the 60 enemies and 60 props.
void BM_KVProjectile_Blast(benchmark::State& State)
{
	FProjectileLevel Level;
	FKVShotState Record;
	Record.Id = 5000;
	Record.Geometry = EKVWeaponGeometry::Area;
	Record.Damage = 10.0f;
	Record.Radius = static_cast<float>(6.0 * H);
	Record.Remaining = 1000.0f;
	Record.Location = FVector(0.0, 0.0, 150.0);
	for (auto _ : State)
	{
		State.PauseTiming();
		AKVProjectile* Shot = Level.GameMode->SpawnProjectile(Record);
		State.ResumeTiming();
		// Called directly without a tick, so the measurement holds the blast and no flight.
		Shot->DetonateBlast();
		State.PauseTiming();
		// The shot is destroyed and taken off the list before EndFrame, so the collector can
		// reclaim it before the next iteration spawns another.
		Shot->Destroy();
		Level.GameMode->Shots.Reset();
		Level.EndFrame();
		State.ResumeTiming();
	}
}
BENCHMARK(BM_KVProjectile_Blast)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
