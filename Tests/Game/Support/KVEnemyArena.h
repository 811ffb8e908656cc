#pragma once

// An expedition-like world for enemy tests: the steering arena (Support/KVNavArena.h) with an active run, the game
// mode out of the base, a 20 H floor whose top is at Z = 0, the mech standing at the origin with full health and
// Estabilidad 1, and enemies spawned from records. Frames are fixed steps: the enemy's tick, then its movement.

#include "Game/Support/KVNavArena.h"
#include "Korvanthel/Data/KVCatalogue.h"

namespace KVEnemyArena
{
using KVNavArena::H;
constexpr double MechZ = 177.15; // the mech's centre standing on the floor
constexpr double EnemyZ = 102.15;

struct FArena : KVNavArena::FArena
{
	FArena()
	{
		AddFloor(FVector(0.0), 20.0 * H, 20.0 * H);
		Instance = AddGameInstance(false);
		Instance->Profile->Run.Active = true;
		Instance->Profile->Run.NextId = 100;
		Instance->Profile->Run.Stage = 3; // the guardian and its room take part
		Mode->bInBase = false;
		Mech->SetActorLocation(FVector(0.0, 0.0, MechZ));
		Mech->State.Health = 100.0f;
		Mech->Stats.Stats[EKVMechStat::Stability] = 1.0f;
		World->GetDebugDrawList().SetRecording(true);
	}

	// An enemy of Kind at Location from a record (full health, no cooldown), sized as the game sizes it.
	AKVEnemy* Spawn(int32 Kind, const FVector& Location, int32 Id = 1, int32 Room = 2)
	{
		AKVEnemy* Enemy = AddEnemy(nullptr, Location, Id, Room);
		if (Kind == EKVEnemyKind::Guardian)
		{
			Enemy->GetCapsuleComponent()->SetCapsuleSize(static_cast<float>(0.225 * 1.35 * H),
				static_cast<float>(0.5 * 1.35 * H));
		}
		FKVEnemyState Record;
		Record.Id = Id;
		Record.Kind = Kind;
		Record.Room = Room;
		Record.Location = Location;
		Record.Health = GetEnemyMaxHealth(Kind);
		Record.Cooldown = 0.0f;
		Enemy->ApplyEnemyState(Record);
		return Enemy;
	}

	static void Step(AKVEnemy& Enemy, float DeltaSeconds)
	{
		Enemy.Tick(DeltaSeconds);
		Enemy.GetCharacterMovement()->TickComponent(DeltaSeconds);
	}

	FKVRun& Run() { return Instance->Profile->Run; }

	UKVGameInstance* Instance = nullptr;
};
} // namespace KVEnemyArena
