#pragma once

// Test support for the prop, projectile and level suites: a real engine (null renderer, scripted clock, the
// world's collision installed) running the game's game instance and game mode on a fresh profile root, with a
// mech of H 350 and an active expedition run. Actors are ticked by hand with a chosen delta; the debug draws are
// recorded.

#include "Core/CommandLine.h"
#include "CoreUObject/GarbageCollection.h"
#include "Collision/WorldCollision.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/DebugDrawList.h"
#include "Engine/FrameClock.h"
#include "Engine/GameEngine.h"
#include "Engine/PlayerController.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class FKVPlayFieldClock final : public IFrameClock
{
public:
	double Now = 1000.0;

	double GetSeconds() override { return Now; }
	void SleepSeconds(double Seconds) override { Now += Seconds; }
};

class FKVPlayFieldFixture : public testing::Test
{
protected:
	static constexpr double H = 350.0;

	void SetUp() override
	{
		ASSERT_TRUE(Folder.IsValid());
		FCommandLine::Set(FString::FromUtf8("-KRVLSaveRoot=" + Folder.NativePath() + "/root"));
		KVRegisterModule();
		Log = std::make_unique<FKVLogCapture>();
		Engine = NewObject<UGameEngine>();
		FEngineStartupParams Params;
		Params.Options.bUnpaced = true;
		Params.Clock = &Clock;
		Params.GameModeClass = AKVGameMode::StaticClass();
		Params.GameInstanceClass = UKVGameInstance::StaticClass();
		Params.OnWorldCreated = [this](UWorld& NewWorld) { Collision.Install(NewWorld); };
		ASSERT_TRUE(Engine->Start(std::move(Params)));
		World = Engine->GetWorld();
		ASSERT_NE(World, nullptr);
		GameMode = World->GetAuthGameMode<AKVGameMode>();
		ASSERT_NE(GameMode, nullptr);
		Instance = Cast<UKVGameInstance>(Engine->GetGameInstance());
		ASSERT_NE(Instance, nullptr);
		ASSERT_NE(Instance->Profile, nullptr);
		GameMode->GI = Instance;
		World->GetDebugDrawList().SetRecording(true);
	}

	void TearDown() override
	{
		if (Engine != nullptr)
		{
			Engine->Shutdown();
		}
		Collision.Uninstall();
		Log.reset();
		FCommandLine::Reset();
		ShutdownObjectSystem();
	}

	FKVRun& Run() { return Instance->Profile->Run; }

	// An active, non-training run at stage 0 with three objectives of Family, six zero loot and no sectors;
	// the game mode out of the base.
	void StartRun(int32 Family = EKVObjectiveFamily::Destruction)
	{
		FKVRun& Active = Run();
		Active = FKVRun();
		Active.Active = true;
		Active.Objectives.SetNum(3);
		for (FKVObjective& Objective : Active.Objectives)
		{
			Objective.Family = Family;
		}
		Active.Loot = ZeroCost();
		GameMode->bInBase = false;
	}

	// The mech at Location with H 350 (W 157.5) and 500 health.
	AKVPawn* SpawnMech(const FVector& Location)
	{
		// The player's own pawn when the world made one, so no second mech stands at the origin.
		const APlayerController* Player = World->GetFirstPlayerController();
		AKVPawn* Mech = Player != nullptr ? Cast<AKVPawn>(Player->GetPawn()) : nullptr;
		if (Mech == nullptr || Mech->IsActorBeingDestroyed())
		{
			Mech = World->SpawnActor<AKVPawn>(Location, FRotator::ZeroRotator);
		}
		Mech->SetActorLocationAndRotation(Location, FRotator::ZeroRotator);
		Mech->Stats.HeightUnit = static_cast<float>(H);
		Mech->Stats.WidthUnit = 157.5f;
		Mech->State.Health = 500.0f;
		// The mech's capsule stops visibility traces, as the built mech's does.
		Mech->GetCapsuleComponent()->SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);
		GameMode->Robot = Mech;
		return Mech;
	}

	// A blocking wall block centred at Location.
	AActor* SpawnWall(const FVector& Location, const FVector& Size)
	{
		return GameMode->SpawnBlock(Location, Size, FLinearColor(0.5f, 0.5f, 0.5f, 1.0f), FRotator::ZeroRotator, true);
	}

	AKVEnemy* SpawnEnemyAt(int32 Id, const FVector& Location, int32 Kind = EKVEnemyKind::RelayRifleman,
		float Health = 1000.0f)
	{
		FKVEnemyState Record;
		Record.Id = Id;
		Record.Kind = Kind;
		Record.Location = Location;
		Record.Health = Health;
		return GameMode->SpawnEnemy(Record);
	}

	AKVProp* SpawnPropAt(int32 Id, int32 Kind, const FVector& Location, int32 Objective = 0, float Health = 100.0f)
	{
		FKVPropState Record;
		Record.Id = Id;
		Record.Kind = Kind;
		Record.Objective = Objective;
		Record.Location = Location;
		Record.Health = Health;
		return GameMode->SpawnProp(Record);
	}

	// Ticks Shot by hand Count times with Delta while it lives.
	static void TickShot(AKVProjectile* Shot, float Delta, int32 Count)
	{
		for (int32 Step = 0; Step < Count && IsValid(Shot); ++Step)
		{
			Shot->Tick(Delta);
		}
	}

	const TArray<FDebugDrawRequest>& Draws() const { return World->GetDebugDrawList().GetRecordedRequests(); }

	FKVTestFolder Folder;
	FKVPlayFieldClock Clock;
	FWorldCollision Collision;
	std::unique_ptr<FKVLogCapture> Log;
	UGameEngine* Engine = nullptr;
	UWorld* World = nullptr;
	AKVGameMode* GameMode = nullptr;
	UKVGameInstance* Instance = nullptr;
};
