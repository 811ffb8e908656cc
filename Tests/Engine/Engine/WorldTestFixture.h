#pragma once

// Shared pieces of the world and frame-loop tests: a scripted clock (tests never read the wall clock or sleep),
// an engine started headless on it, and a log of named events that test actors write into.

#include "Core/Array.h"
#include "Core/Logging.h"
#include "Core/String.h"
#include "CoreUObject/GarbageCollection.h"
#include "Engine/FrameClock.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Reads return Now; a sleep moves Now forward by exactly the time asked for.
class FScriptedClock final : public IFrameClock
{
public:
	double Now = 1000.0;
	double SleptSeconds = 0.0;
	int32 SleepCalls = 0;

	double GetSeconds() override { return Now; }
	void SleepSeconds(double Seconds) override
	{
		SleptSeconds += Seconds;
		++SleepCalls;
		Now += Seconds;
	}
};

// Named events in the order they happened.
struct FEventLog
{
	std::vector<std::string> Events;

	void Add(const FString& Event) { Events.push_back(Event.ToUtf8()); }
	void Add(const std::string& Event) { Events.push_back(Event); }
	void Clear() { Events.clear(); }
};

// An engine on a scripted clock with the null renderer; reclaims every object afterwards.
class FEngineFixture : public testing::Test
{
protected:
	// Starts the engine; the game mode and game instance classes default to the engine's own.
	void StartEngine(UClass* GameModeClass = nullptr, UClass* GameInstanceClass = nullptr, bool bUnpaced = true)
	{
		Engine = NewObject<UGameEngine>();
		FEngineStartupParams Params;
		Params.Options.bUnpaced = bUnpaced;
		Params.Clock = &Clock;
		Params.GameModeClass = GameModeClass;
		Params.GameInstanceClass = GameInstanceClass;
		ASSERT_TRUE(Engine->Start(std::move(Params)));
		World = Engine->GetWorld();
		ASSERT_NE(World, nullptr);
	}

	void TearDown() override
	{
		if (Engine != nullptr)
		{
			Engine->Shutdown();
		}
		ShutdownObjectSystem();
	}

	// Runs frames with the clock advanced by FrameWorkSeconds inside each frame's work.
	void RunFrames(int32 Count)
	{
		for (int32 Frame = 0; Frame < Count; ++Frame)
		{
			Engine->Tick();
		}
	}

	FScriptedClock Clock;
	UGameEngine* Engine = nullptr;
	UWorld* World = nullptr;
};
