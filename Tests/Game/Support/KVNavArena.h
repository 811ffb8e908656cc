#pragma once

// A game world for steering tests: the game's game mode (with its lists), a mech at H = 350 and enemies shaped
// and tuned as the game builds them (B = 0.5714286 H: capsule radius 45, half height 100, steps of 0.12 H,
// walkable angle 48, acceleration 1000), on level blocks of the basic cube kept in the game mode's Scenery.
// Frames are fixed steps: the caller steers, then updates the movement component by hand.

#include "Core/Rotator.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/PlayerController.h"
#include "Engine/StaticMeshComponent.h"
#include "Game/Support/KVCollisionWorld.h"
#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"
#include "Movement/CharacterMovementComponent.h"

namespace KVNavArena
{
constexpr double H = 350.0;
constexpr float EnemyRadiusCm = 45.0f;
constexpr float EnemyHalfHeightCm = 100.0f;
constexpr double EnemyStandingGapCm = 4.0; // a probed standing centre is hh + 4 above its floor

class FArena : public KVCollisionWorld::FWorld
{
public:
	FArena()
	{
		KVRegisterModule();
		static_cast<void>(World->BeginPlay(AKVGameMode::StaticClass()));
		Mode = World->GetAuthGameMode<AKVGameMode>();
		// The game mode's start of play already made the player's mech; a second one would stand in the way.
		const APlayerController* Player = World->GetFirstPlayerController();
		Mech = Player != nullptr ? Cast<AKVPawn>(Player->GetPawn()) : nullptr;
		if (Mech == nullptr)
		{
			Mech = SpawnCharacter<AKVPawn>(TEXT("Mech"), FVector(0.0, 0.0, 0.5 * H + 5.0), 78.75f, 175.0f);
		}
		Mech->GetCapsuleComponent()->SetCapsuleSize(78.75f, 175.0f);
		Mech->GetCapsuleComponent()->SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);
		Mech->SetActorLocation(FVector(0.0, 0.0, 0.5 * H + 5.0));
		Mode->Robot = Mech;
	}

	// A colliding block kept in the game mode's Scenery.
	AStaticMeshActor* AddBlock(const TCHAR* Name, const FVector& Center, const FVector& SizeCm,
		const FRotator& Rotation = FRotator())
	{
		AStaticMeshActor* Block = SpawnBlock(Name, Center, SizeCm, Rotation);
		Mode->Scenery.Add(Block);
		return Block;
	}

	// A floor slab 80 cm thick whose top face is at TopZ.
	AStaticMeshActor* AddFloor(const FVector& TopCenter, double SizeXCm, double SizeYCm)
	{
		return AddBlock(TEXT("Floor"), TopCenter - FVector(0.0, 0.0, 40.0), FVector(SizeXCm, SizeYCm, 80.0));
	}

	// An enemy at Location with its record's Id and Room, kept in the game mode's Enemies.
	AKVEnemy* AddEnemy(const TCHAR* Name, const FVector& Location, int32 Id = 1, int32 Room = 2)
	{
		AKVEnemy* Enemy = SpawnCharacter<AKVEnemy>(Name, Location, EnemyRadiusCm, EnemyHalfHeightCm);
		Enemy->State.Id = Id;
		Enemy->State.Room = Room;
		Enemy->State.Location = Location;
		UCharacterMovementComponent* Movement = Enemy->GetCharacterMovement();
		Movement->bRunPhysicsWithNoController = true;
		Movement->SetWalkableFloorAngle(48.0f);
		Movement->MaxAcceleration = 1000.0f;
		Movement->MaxStepHeight = static_cast<float>(0.12 * H);
		Movement->MaxWalkSpeed = static_cast<float>(0.85 * H);
		Mode->Enemies.Add(Enemy);
		return Enemy;
	}

	// A prop made of one colliding cube, kept in the game mode's Props.
	AKVProp* AddCoverProp(const TCHAR* Name, const FVector& Center, const FVector& SizeCm)
	{
		FActorSpawnParameters Parameters;
		Parameters.Name = FName(Name);
		AKVProp* Prop = World->SpawnActor<AKVProp>(Center, FRotator(), Parameters);
		UStaticMeshComponent* Mesh =
			NewObject<UStaticMeshComponent>(Prop, UStaticMeshComponent::StaticClass(), FName(TEXT("Mesh")));
		Prop->AddOwnedComponent(Mesh);
		Prop->SetRootComponent(Mesh);
		Mesh->RegisterComponent();
		static_cast<void>(Mesh->SetStaticMesh(Cube));
		Mesh->SetWorldLocation(Center);
		Mesh->SetWorldScale3D(SizeCm * 0.01);
		Mode->Props.Add(Prop);
		return Prop;
	}

	// A game instance whose profile's run may be a training scene, with or without automation.
	UKVGameInstance* AddGameInstance(bool bAutomation)
	{
		UKVGameInstance* Instance = NewGameInstanceObject(nullptr);
		Instance->AddToRoot();
		Instance->bAutomation = bAutomation;
		Instance->Profile = NewObject<UKVProfile>(Instance);
		Mode->GI = Instance;
		Instances.Add(Instance);
		return Instance;
	}

	~FArena()
	{
		for (UKVGameInstance* Instance : Instances)
		{
			Instance->RemoveFromRoot();
		}
	}

	AKVGameMode* Mode = nullptr;
	AKVPawn* Mech = nullptr;
	TArray<UKVGameInstance*> Instances;
};
} // namespace KVNavArena
