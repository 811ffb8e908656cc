#pragma once

// A playing world with its collision mirrored, level blocks made of the basic cube, and characters shaped and
// tuned like the game's mech (H = 350 cm: capsule radius 78.75 and half height 175, steps of 0.12 H, walkable
// angle 48, air control 0.65, a jump of 0.6 H and a dash of 1.5 H). Frames are fixed steps through the world's
// tick, so a character's movement updates right after it as in the game.

#include "Collision/WorldCollision.h"
#include "Core/Rotator.h"
#include "CoreUObject/GarbageCollection.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"
#include "Movement/Character.h"
#include "Movement/CharacterMovementComponent.h"
#include "Movement/RootMotionSource.h"

#include <gtest/gtest.h>

#include <cmath>

// A character that records its landings.
class ATestLandingCharacter : public ACharacter
{
	DECLARE_CLASS(ATestLandingCharacter, ACharacter)

public:
	int32 LandedCount = 0;
	FVector LandedLocation; // the actor's location when Landed ran
	bool bWalkingWhenLanded = false;

	void Landed(const FHitResult& Hit) override;
};

namespace MovementTest
{
constexpr double HeightUnitCm = 350.0;
constexpr double WidthUnitCm = 157.5;
constexpr double JumpHeightCm = 0.6 * HeightUnitCm;
constexpr double DashDistanceCm = 1.5 * HeightUnitCm;
constexpr float DashSeconds = 0.2f;
constexpr float WalkSpeedCmPerSec = 466.7f;
constexpr float AccelerationCmPerSec2 = 1800.0f;
constexpr float BrakingCmPerSec2 = 1400.0f;
constexpr double FloorTopZ = 0.0;
constexpr int32 SimulationRates[] = {30, 60, 120};

// Where a standing character's centre sits over a floor whose top is at FloorZ (the walking gap included).
inline double StandingZ(double FloorZ)
{
	return FloorZ + 0.5 * HeightUnitCm + 2.15;
}

// The braking tail from speed v with constant deceleration c and friction d: how far braking carries it.
inline double AnalyticBrakingTail(double Speed, double Deceleration, double Friction)
{
	return Speed / Friction - Deceleration / (Friction * Friction) * std::log(Friction * Speed / Deceleration + 1.0);
}
} // namespace MovementTest

class FMovementFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		World = NewObject<UWorld>();
		World->AddToRoot();
		Cube = NewObject<UStaticMesh>(nullptr, UStaticMesh::StaticClass(), FName(TEXT("Cube")));
		Cube->AddToRoot();
		Cube->SetBounds(FBox(FVector(-50.0), FVector(50.0)));
		Collision.Install(*World);
		ASSERT_TRUE(World->BeginPlay(nullptr));
	}

	void TearDown() override
	{
		World->EndPlay(EEndPlayReason::RemovedFromWorld);
		Collision.Uninstall();
		World->RemoveFromRoot();
		Cube->RemoveFromRoot();
		ShutdownObjectSystem();
	}

	// A blocking cube block of SizeCm centred at Center, turned by Rotation.
	AStaticMeshActor* SpawnBlock(const FVector& Center, const FVector& SizeCm, const FRotator& Rotation = FRotator())
	{
		AStaticMeshActor* Block = World->SpawnActor<AStaticMeshActor>(Center, Rotation);
		UStaticMeshComponent* Mesh = Block->GetStaticMeshComponent();
		EXPECT_TRUE(Mesh->SetStaticMesh(Cube));
		Mesh->SetWorldScale3D(SizeCm * 0.01);
		return Block;
	}

	// A flat floor slab 60 cm thick with its top at TopZ.
	AStaticMeshActor* SpawnFloor(const FVector& TopCenter, double SizeXCm, double SizeYCm)
	{
		return SpawnBlock(TopCenter - FVector(0.0, 0.0, 30.0), FVector(SizeXCm, SizeYCm, 60.0));
	}

	// A character shaped and tuned like the mech, moving without a controller.
	template <typename T = ATestLandingCharacter>
	T* SpawnMech(const FVector& Location, const FRotator& Rotation = FRotator())
	{
		using namespace MovementTest;
		T* Mech = World->SpawnActor<T>(Location, Rotation);
		Mech->GetCapsuleComponent()->SetCapsuleSize(static_cast<float>(WidthUnitCm * 0.5),
			static_cast<float>(HeightUnitCm * 0.5));
		UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
		Movement->bRunPhysicsWithNoController = true;
		Movement->AirControl = 0.65f;
		Movement->MaxStepHeight = static_cast<float>(0.12 * HeightUnitCm);
		Movement->SetWalkableFloorAngle(48.0f);
		Movement->MaxWalkSpeed = WalkSpeedCmPerSec;
		Movement->MaxAcceleration = AccelerationCmPerSec2;
		Movement->BrakingDecelerationWalking = BrakingCmPerSec2;
		const double Gravity = std::fabs(Movement->GetGravityZ());
		Movement->JumpZVelocity = static_cast<float>(std::sqrt(Gravity * 2.0 * JumpHeightCm));
		return Mech;
	}

	// The game's dash: a constant horizontal force for Seconds that covers the dash distance in 0.2 s.
	static uint16 LaunchDash(ACharacter& Mech, const FVector& Direction, float Seconds)
	{
		UCharacterMovementComponent* Movement = Mech.GetCharacterMovement();
		Movement->RemoveRootMotionSource(FName(TEXT("KVDash")));
		TSharedPtr<FRootMotionSource_ConstantForce> Dash = MakeShared<FRootMotionSource_ConstantForce>();
		Dash->InstanceName = FName(TEXT("KVDash"));
		Dash->Priority = 1000;
		Dash->Duration = Seconds;
		Dash->AccumulateMode = ERootMotionAccumulateMode::Override;
		Dash->Settings.SetFlag(ERootMotionSourceSettingsFlags::IgnoreZAccumulate);
		Dash->Force = Direction.GetSafeNormal2D() * (5.0 * MovementTest::DashDistanceCm);
		return Movement->ApplyRootMotionSource(Dash);
	}

	// Lets a spawned character settle onto its floor.
	void Settle(ACharacter& Mech, int32 Rate)
	{
		for (int32 Frame = 0; Frame < Rate && !Mech.GetCharacterMovement()->IsMovingOnGround(); ++Frame)
		{
			Tick(Rate);
		}
		Tick(Rate);
	}

	void Tick(int32 Rate) { World->Tick(1.0f / static_cast<float>(Rate)); }

	UWorld* World = nullptr;
	UStaticMesh* Cube = nullptr;
	FWorldCollision Collision;
};
