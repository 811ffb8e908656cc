#pragma once

// Shared set-up of the projectile and level benchmarks: a headless engine on a scripted clock running the game's
// game instance and game mode on a fresh profile root, the world's collision installed, and the frame after the
// deferred start (the mech exists and the base stands). Torn down with the object system.

#include "Core/CommandLine.h"
#include "CoreUObject/GarbageCollection.h"
#include "Collision/WorldCollision.h"
#include "Engine/FrameClock.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"

#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class FKVBenchClock final : public IFrameClock
{
public:
	double Now = 1000.0;

	double GetSeconds() override { return Now; }
	void SleepSeconds(double Seconds) override { Now += Seconds; }
};

struct FKVPlayFieldBench
{
	std::string Root;
	FKVBenchClock Clock;
	FWorldCollision Collision;
	UGameEngine* Engine = nullptr;
	UWorld* World = nullptr;
	AKVGameMode* GameMode = nullptr;
	UKVGameInstance* Instance = nullptr;

	FKVPlayFieldBench()
	{
		std::string Template = "/tmp/kv-bench-XXXXXX";
		if (mkdtemp(Template.data()) != nullptr)
		{
			Root = Template;
		}
		FCommandLine::Set(FString::FromUtf8("-KRVLSaveRoot=" + Root + "/root"));
		KVRegisterModule();
		Engine = NewObject<UGameEngine>();
		FEngineStartupParams Params;
		Params.Options.bUnpaced = true;
		Params.Clock = &Clock;
		Params.GameModeClass = AKVGameMode::StaticClass();
		Params.GameInstanceClass = UKVGameInstance::StaticClass();
		Params.OnWorldCreated = [this](UWorld& NewWorld) { Collision.Install(NewWorld); };
		if (!Engine->Start(std::move(Params)))
		{
			std::abort();
		}
		(void)Engine->SetFixedFrameRate(60.0f);
		Engine->SetUseFixedFrameRate(true);
		World = Engine->GetWorld();
		GameMode = World->GetAuthGameMode<AKVGameMode>();
		Instance = Cast<UKVGameInstance>(Engine->GetGameInstance());
		Engine->Tick();
		if (GameMode == nullptr || GameMode->Robot == nullptr || Instance == nullptr || Instance->Profile == nullptr)
		{
			std::abort();
		}
	}

	~FKVPlayFieldBench()
	{
		Engine->Shutdown();
		Collision.Uninstall();
		FCommandLine::Reset();
		ShutdownObjectSystem();
		std::error_code Ignored;
		std::filesystem::remove_all(Root, Ignored);
	}
};
