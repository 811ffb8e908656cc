/*
 * Checks when next-tick timers fire: after the actor ticks of a frame and before the HUD draws,
 * once per request. A timer set while a frame is running, from a tick or from another timer, waits
 * for the following frame. Pausing holds timers back, while destroying the bound object or
 * clearing the handle drops them. The tests drive whole engine frames through the fixture and read
 * the results from frame numbers, call counts and the shared event log.
 */
#include "Engine/TimerManager.h"

#include "Engine/Engine/TestActors.h"
#include "Engine/Engine/WorldTestFixture.h"
#include "Engine/World.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace
{
using FEvents = std::vector<std::string>;

class FNextTickTimerTest : public FEngineFixture
{
protected:
	void SetUp() override
	{
		GetTestEventLog().Clear();
		StartEngine(ATestGameMode::StaticClass());
		GameMode = World->GetAuthGameMode<ATestGameMode>();
	}

	ATestGameMode* GameMode = nullptr;
};

TEST_F(FNextTickTimerTest, SetInBeginPlayRunsInTheFirstFrameAfterItsTicks)
{
	ASSERT_NE(GameMode, nullptr);
	// Starting the engine has already run BeginPlay, which set the timer, but no frame has run
	// yet.
	EXPECT_EQ(GameMode->DeferredStartFrame, -1);
	GetTestEventLog().Clear();
	RunFrames(1);
	EXPECT_EQ(GameMode->DeferredStartFrame, 1);
	const FEvents& Events = GetTestEventLog().Events;
	const auto Deferred = std::find(Events.begin(), Events.end(), "GameMode.DeferredStart");
	const auto ControllerTick = std::find(Events.begin(), Events.end(), "Controller.Tick");
	const auto HudDraw = std::find(Events.begin(), Events.end(), "HUD.Draw");
	ASSERT_NE(Deferred, Events.end());
	// After every tick of the frame (the controller ticks last), before the HUD.
	EXPECT_GT(Deferred, ControllerTick);
	EXPECT_LT(Deferred, HudDraw);
	RunFrames(3);
	// Events refers to the live log, so this count covers the three extra frames too and shows
	// that the timer does not repeat.
	EXPECT_EQ(std::count(Events.begin(), Events.end(), "GameMode.DeferredStart"), 1);
}

TEST_F(FNextTickTimerTest, SetDuringAFrameOrFromATimerWaitsForTheNextFrame)
{
	FTimerManager& Timers = World->GetTimerManager();
	RunFrames(1);
	TArray<int64> RanOnFrames;
	ATestTickActor* Setter = World->SpawnActor<ATestTickActor>();
	Setter->OnTick = [&Timers, &RanOnFrames, this](ATestTickActor& Self)
	{
		// Arms the timer on the first tick only; otherwise later ticks would add more entries to
		// RanOnFrames.
		if (Self.TickCount == 1)
		{
			Timers.SetTimerForNextTick(
				[&Timers, &RanOnFrames, this]()
				{
					RanOnFrames.Add(World->GetFrameNumber());
					// Set from inside a running timer, so it must not fire within the same timer
					// step.
					Timers.SetTimerForNextTick([&RanOnFrames, this]() { RanOnFrames.Add(World->GetFrameNumber()); });
				});
		}
	};
	// Setter first ticks in the next frame. One frame has run, so SetFrame is 2 and the two timers
	// fire on frames 3 and 4; the four frames run here reach 5, leaving one to expose a repeat.
	const int64 SetFrame = World->GetFrameNumber() + 1;
	RunFrames(4);
	ASSERT_EQ(RanOnFrames.Num(), 2);
	EXPECT_EQ(RanOnFrames[0], SetFrame + 1);
	EXPECT_EQ(RanOnFrames[1], SetFrame + 2);
}

TEST_F(FNextTickTimerTest, WaitsWhilePausedIsDroppedWithItsObjectAndCanBeCleared)
{
	RunFrames(1);
	FTimerManager& Timers = World->GetTimerManager();
	int32 Calls = 0;
	World->SetPaused(true);
	FTimerHandle Paused = Timers.SetTimerForNextTick([&Calls]() { ++Calls; });
	RunFrames(3);
	EXPECT_EQ(Calls, 0);
	EXPECT_TRUE(Timers.IsTimerPending(Paused));
	World->SetPaused(false);
	RunFrames(1);
	EXPECT_EQ(Calls, 1);
	EXPECT_FALSE(Timers.IsTimerPending(Paused));

	// Bound to an actor destroyed before the timer step: dropped without a call.
	// (The holder is of a derived class and the method its base's.)
	ATestComponentActor* Holder = World->SpawnActor<ATestComponentActor>();
	Holder->Label = TEXT("Holder");
	Timers.SetTimerForNextTick(Holder, &ATestTickActor::OnTimer);
	ATestComponentActor* Keeper = World->SpawnActor<ATestComponentActor>();
	Keeper->Label = TEXT("Keeper");
	Timers.SetTimerForNextTick(Keeper, &ATestTickActor::OnTimer);
	Holder->Destroy();
	GetTestEventLog().Clear();
	// Frame 1 already stored a value here; resetting it makes the check below prove a new call.
	GameMode->DeferredStartFrame = -1;
	Timers.SetTimerForNextTick(GameMode, &ATestGameMode::DeferredStart);
	FTimerHandle Cleared = Timers.SetTimerForNextTick([&Calls]() { ++Calls; });
	Timers.ClearTimer(Cleared);
	EXPECT_FALSE(Cleared.IsValid());
	RunFrames(1);
	// Still 1 from the unpaused call above: the cleared timer did not add to it.
	EXPECT_EQ(Calls, 1);
	const FEvents& Events = GetTestEventLog().Events;
	EXPECT_EQ(std::count(Events.begin(), Events.end(), "Holder.Timer"), 0);
	EXPECT_EQ(std::count(Events.begin(), Events.end(), "Keeper.Timer"), 1);
	EXPECT_EQ(GameMode->DeferredStartFrame, World->GetFrameNumber());
	// Holder's dropped timer must be gone as well, not left waiting for an object that no longer
	// exists.
	EXPECT_EQ(Timers.GetNumPendingTimers(), 0);
}
} // namespace
