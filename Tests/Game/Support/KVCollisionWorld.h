#pragma once

// A playing world with its collision mirrored behind a counting seam, level blocks made of the basic cube and
// characters whose capsules block the visibility channel as the mech's and the enemies' do (the engine's
// "Pawn" profile alone ignores it). H is 350 cm, the mech's height unit of the default build.

#include "Collision/WorldCollision.h"
#include "Core/Box.h"
#include "Core/Rotator.h"
#include "CoreUObject/GarbageCollection.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"
#include "Engine/WorldCollisionInterface.h"
#include "Movement/Character.h"

namespace KVCollisionWorld
{
constexpr float HeightUnitCm = 350.0f;

// Forwards every query to the world's real collision and counts them.
class FCountingCollision final : public IWorldCollision
{
public:
	explicit FCountingCollision(const IWorldCollision& InInner)
		: Inner(InInner)
	{
	}

	mutable int32 LineTraces = 0;
	mutable int32 Sweeps = 0;
	mutable int32 Overlaps = 0;
	mutable int32 Penetrations = 0;

	int32 Total() const { return LineTraces + Sweeps + Overlaps + Penetrations; }
	void ResetCounts() const { LineTraces = Sweeps = Overlaps = Penetrations = 0; }

	bool LineTraceSingle(const FVector& Start, const FVector& End, ECollisionChannel Channel,
		const FCollisionQueryParams& Params, FHitResult& OutHit) const override
	{
		++LineTraces;
		return Inner.LineTraceSingle(Start, End, Channel, Params, OutHit);
	}
	bool SweepSingle(const FVector& Start, const FVector& End, const FQuat& Rotation, ECollisionChannel Channel,
		const FCollisionShape& Shape, const FCollisionQueryParams& Params, FHitResult& OutHit) const override
	{
		++Sweeps;
		return Inner.SweepSingle(Start, End, Rotation, Channel, Shape, Params, OutHit);
	}
	bool OverlapBlockingTest(const FVector& Position, const FQuat& Rotation, ECollisionChannel Channel,
		const FCollisionShape& Shape, const FCollisionQueryParams& Params) const override
	{
		++Overlaps;
		return Inner.OverlapBlockingTest(Position, Rotation, Channel, Shape, Params);
	}
	int32 ComputePenetrations(const FVector& Position, ECollisionChannel Channel, const FCollisionShape& Shape,
		const FCollisionQueryParams& Params, TArray<FOverlapResult>& OutOverlaps) const override
	{
		++Penetrations;
		return Inner.ComputePenetrations(Position, Channel, Shape, Params, OutOverlaps);
	}

private:
	const IWorldCollision& Inner;
};

// Owns the world, the cube mesh and the collision; tears them down with the object system.
class FWorld
{
public:
	FWorld()
		: Counter(Collision)
	{
		World = NewObject<UWorld>();
		World->AddToRoot();
		Cube = NewObject<UStaticMesh>(nullptr, UStaticMesh::StaticClass(), FName(TEXT("Cube")));
		Cube->AddToRoot();
		Cube->SetBounds(FBox(FVector(-50.0), FVector(50.0)));
		Collision.Install(*World);
		World->SetWorldCollision(&Counter);
	}

	~FWorld()
	{
		if (World->HasBegunPlay() && !World->HasEndedPlay())
		{
			World->EndPlay(EEndPlayReason::RemovedFromWorld);
		}
		Collision.Uninstall();
		World->RemoveFromRoot();
		Cube->RemoveFromRoot();
		ShutdownObjectSystem();
	}

	FWorld(const FWorld&) = delete;
	FWorld& operator=(const FWorld&) = delete;

	// A cube block of SizeCm centred at Center, "BlockAll" unless another profile is named.
	AStaticMeshActor* SpawnBlock(const TCHAR* Name, const FVector& Center, const FVector& SizeCm,
		const FRotator& Rotation = FRotator(), const TCHAR* Profile = TEXT("BlockAll"))
	{
		FActorSpawnParameters Parameters;
		if (Name != nullptr)
		{
			Parameters.Name = FName(Name);
		}
		AStaticMeshActor* Block = World->SpawnActor<AStaticMeshActor>(Center, Rotation, Parameters);
		UStaticMeshComponent* Mesh = Block->GetStaticMeshComponent();
		static_cast<void>(Mesh->SetStaticMesh(Cube));
		static_cast<void>(Mesh->SetCollisionProfileName(FName(Profile)));
		Mesh->SetWorldScale3D(SizeCm * 0.01);
		return Block;
	}

	// A character whose capsule blocks the visibility channel.
	template <typename T = ACharacter>
	T* SpawnCharacter(const TCHAR* Name, const FVector& Location, float RadiusCm, float HalfHeightCm)
	{
		FActorSpawnParameters Parameters;
		if (Name != nullptr)
		{
			Parameters.Name = FName(Name);
		}
		T* Character = World->SpawnActor<T>(Location, FRotator(), Parameters);
		Character->GetCapsuleComponent()->SetCapsuleSize(RadiusCm, HalfHeightCm);
		Character->GetCapsuleComponent()->SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);
		return Character;
	}

	UWorld* World = nullptr;
	UStaticMesh* Cube = nullptr;
	FWorldCollision Collision;
	FCountingCollision Counter;
};
} // namespace KVCollisionWorld
