/*
 * Runs one engine from start to shutdown and hands out its game mode and instance. Start sets the
 * command line before it registers the module and creates the engine, then ticks once;
 * StartAndDeploy adds the expedition on top. Engine and bStarted record how far a start got, and
 * Stop uses them to undo a partial start as well as a full one.
 */
#include "KVHeadlessGame.h"

#include "Core/CommandLine.h"
#include "CoreUObject/GarbageCollection.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"

#include "Korvanthel/Automation/KVCheckFixture.h"
#include "Korvanthel/Automation/KVCheckSelection.h"
#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include <utility>

FKVHeadlessGame::~FKVHeadlessGame()
{
	Stop();
}

bool FKVHeadlessGame::Start(const std::string& SaveRoot, float FixedFramesPerSecond, std::string& OutError)
{
	if (Engine != nullptr)
	{
		OutError = "the game was already started in this process";
		return false;
	}
	FCommandLine::Set(FString::FromUtf8("-KRVLAutoTest -KRVLSaveRoot=" + SaveRoot));
	KVRegisterModule();
	Engine = NewObject<UGameEngine>();
	FEngineStartupParams Params;
	Params.Options.bUnpaced = true;
	Params.GameModeClass = AKVGameMode::StaticClass();
	Params.GameInstanceClass = UKVGameInstance::StaticClass();
	// The callback holds this object's address, so the object must stay in place while the engine
	// may call it.
	Params.OnWorldCreated = [this](UWorld& NewWorld) { Collision.Install(NewWorld); };
	if (!Engine->Start(std::move(Params)))
	{
		OutError = "the engine did not start";
		return false;
	}
	// Set before the remaining steps can fail, so that Stop still shuts the engine down after a
	// refused frame rate or a missing game mode.
	bStarted = true;
	if (FixedFramesPerSecond > 0.0f)
	{
		if (!Engine->SetFixedFrameRate(FixedFramesPerSecond))
		{
			OutError = "the engine refused the fixed frame rate";
			return false;
		}
		Engine->SetUseFixedFrameRate(true);
	}
	Mode = Engine->GetWorld() != nullptr ? Engine->GetWorld()->GetAuthGameMode<AKVGameMode>() : nullptr;
	Instance = Cast<UKVGameInstance>(Engine->GetGameInstance());
	if (Mode == nullptr || Instance == nullptr)
	{
		OutError = "no game mode or game instance";
		return false;
	}
	Mode->CheckSelection = FKVCheckSelection::FromCommandLine(TEXT(""), false);
	Engine->Tick();
	return true;
}

bool FKVHeadlessGame::StartAndDeploy(const std::string& SaveRoot, float FixedFramesPerSecond, int32 Seed,
	std::string& OutError)
{
	if (!Start(SaveRoot, FixedFramesPerSecond, OutError))
	{
		return false;
	}
	if (!KVCheckFixture::SettleBuildAndDeploy(*Mode, Seed) || !Mode->SaveRun(true))
	{
		OutError = "the expedition of seed " + std::to_string(Seed) + " did not deploy and save";
		return false;
	}
	return true;
}

void FKVHeadlessGame::Tick(int32 Frames)
{
	// Before a successful engine start, or after Stop, the loop does not run at all.
	for (int32 Frame = 0; bStarted && Frame < Frames; ++Frame)
	{
		Engine->Tick();
	}
}

void FKVHeadlessGame::Stop()
{
	if (Engine == nullptr)
	{
		return;
	}
	// An engine that was created but refused to start skips Shutdown, yet the rest is still
	// undone.
	if (bStarted)
	{
		Engine->Shutdown();
	}
	bStarted = false;
	// The pointers are cleared before the object system goes down, so none is left pointing at its
	// objects.
	Engine = nullptr;
	Mode = nullptr;
	Instance = nullptr;
	Collision.Uninstall();
	FCommandLine::Reset();
	ShutdownObjectSystem();
}
