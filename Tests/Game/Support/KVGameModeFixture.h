#pragma once

// Test support for the game mode suites: a real engine (null renderer, scripted clock, the world's collision
// installed) running the game's game instance and game mode on a fresh profile root given through the
// command line, with the LogTemp lines captured. Start the game with the switches a case needs, then run
// frames or call the game mode directly.

#include "Core/CommandLine.h"
#include "CoreUObject/GarbageCollection.h"
#include "Collision/WorldCollision.h"
#include "Engine/FrameClock.h"
#include "Engine/GameEngine.h"
#include "Engine/PlayerController.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/World/KVGameMode.h"

#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Reads return Now; a sleep moves Now forward by exactly the time asked for.
class FKVScriptedFrameClock final : public IFrameClock
{
public:
	double Now = 1000.0;

	double GetSeconds() override { return Now; }
	void SleepSeconds(double Seconds) override { Now += Seconds; }
};

class FKVGameModeFixture : public testing::Test
{
protected:
	// Starts the engine with the game's classes; the profile root is a fresh folder (sub-folder Root when given).
	void StartGame(const std::string& Switches, const std::string& Root = "root")
	{
		ASSERT_TRUE(Folder.IsValid());
		SaveRoot = Folder.NativePath() + "/" + Root;
		FCommandLine::Set(FString::FromUtf8("-KRVLSaveRoot=" + SaveRoot + " " + Switches));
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
		ASSERT_TRUE(Engine->SetFixedFrameRate(60.0f));
		Engine->SetUseFixedFrameRate(true);
		World = Engine->GetWorld();
		ASSERT_NE(World, nullptr);
		GameMode = World->GetAuthGameMode<AKVGameMode>();
		ASSERT_NE(GameMode, nullptr);
		Instance = Cast<UKVGameInstance>(Engine->GetGameInstance());
		ASSERT_NE(Instance, nullptr);
	}

	// Starts the game and runs the first frame, whose timer step runs the deferred start.
	void StartGameInBase(const std::string& Switches = "")
	{
		StartGame(Switches);
		RunFrames(1);
		ASSERT_NE(GameMode->Robot, nullptr);
	}

	void RunFrames(int32 Count)
	{
		for (int32 Frame = 0; Frame < Count; ++Frame)
		{
			Engine->Tick();
		}
	}

	AKVController* GetController() const
	{
		return GameMode->Robot != nullptr ? Cast<AKVController>(GameMode->Robot->GetController()) : nullptr;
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

	FKVTestFolder Folder;
	std::string SaveRoot;
	FKVScriptedFrameClock Clock;
	FWorldCollision Collision;
	std::unique_ptr<FKVLogCapture> Log;
	UGameEngine* Engine = nullptr;
	UWorld* World = nullptr;
	AKVGameMode* GameMode = nullptr;
	UKVGameInstance* Instance = nullptr;
};
