#pragma once

// The benchmarks' level like an expedition's: 400 boxes over 60 x 60 m (100 floor slabs with their tops at
// Z = 0 and 6 cm overlaps, 250 yawed walls and blocks, 50 pitched ramps), laid from a fixed seed.

#include "Core/RandomStream.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"

namespace KVBoxLevel
{
constexpr int32 LevelBoxes = 400;
constexpr int32 Seed = 4242;

inline AStaticMeshActor* SpawnBox(UWorld& World, UStaticMesh* Cube, const FVector& Center, const FVector& SizeCm,
	const FRotator& Rotation)
{
	AStaticMeshActor* Block = World.SpawnActor<AStaticMeshActor>(Center, Rotation);
	Block->GetStaticMeshComponent()->SetStaticMesh(Cube);
	Block->GetStaticMeshComponent()->SetWorldScale3D(SizeCm * 0.01);
	return Block;
}

// Lays the 400 boxes; Stream goes on from where the level left it (the callers draw their actors' spots next).
inline void Build(UWorld& World, UStaticMesh* Cube, FRandomStream& Stream)
{
	constexpr int32 SlabsPerSide = 10;
	constexpr double SlabSizeCm = 600.0;
	for (int32 X = 0; X < SlabsPerSide; ++X)
	{
		for (int32 Y = 0; Y < SlabsPerSide; ++Y)
		{
			const FVector Center(-3000.0 + SlabSizeCm * (X + 0.5), -3000.0 + SlabSizeCm * (Y + 0.5), -30.0);
			SpawnBox(World, Cube, Center, FVector(SlabSizeCm + 6.0, SlabSizeCm + 6.0, 60.0), FRotator());
		}
	}
	for (int32 Index = SlabsPerSide * SlabsPerSide; Index < LevelBoxes; ++Index)
	{
		const bool bRamp = Index % 6 == 0;
		const double Pitch = bRamp ? (Index % 12 == 0 ? 5.36 : -10.62) : 0.0;
		const FRotator Rotation(Pitch, Stream.FRandRange(-180.0f, 180.0f), 0.0);
		const FVector Size = bRamp ? FVector(600.0, 300.0, 30.0)
								   : FVector(Stream.FRandRange(40.0f, 500.0f), Stream.FRandRange(40.0f, 120.0f),
									   Stream.FRandRange(100.0f, 400.0f));
		const FVector Center(Stream.FRandRange(-3000.0f, 3000.0f), Stream.FRandRange(-3000.0f, 3000.0f),
			bRamp ? 0.0 : 0.5 * Size.Z);
		SpawnBox(World, Cube, Center, Size, Rotation);
	}
}
} // namespace KVBoxLevel
