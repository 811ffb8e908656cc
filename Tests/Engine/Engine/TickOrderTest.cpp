#include "Engine/World.h"

#include "Engine/Engine/TestActors.h"
#include "Engine/Engine/WorldTestFixture.h"
#include "Engine/PlayerController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using FEvents = std::vector<std::string>;

class FTickOrderTest : public FEngineFixture
{
protected:
	void SetUp() override
	{
		GetTestEventLog().Clear();
		StartEngine(ATestGameMode::StaticClass());
		GameMode = World->GetAuthGameMode<ATestGameMode>();
		Player = World->GetFirstPlayerController();
		Pawn = Player->GetPawn();
		First = World->SpawnActor<ATestComponentActor>();
		First->Label = TEXT("First");
		First->Ticker->Label = TEXT("First.Comp");
		Second = World->SpawnActor<ATestTickActor>();
		Second->Label = TEXT("Second");
		RunFrames(1); // the deferred start of the game mode runs here
		GetTestEventLog().Clear();
	}

	// The tick lines of one frame (input lines dropped).
	FEvents TicksOfOneFrame()
	{
		GetTestEventLog().Clear();
		RunFrames(1);
		FEvents Ticks;
		for (const std::string& Event : GetTestEventLog().Events)
		{
			if (Event.find(".Tick") != std::string::npos)
			{
				Ticks.push_back(Event);
			}
		}
		return Ticks;
	}

	ATestGameMode* GameMode = nullptr;
	APlayerController* Player = nullptr;
	APawn* Pawn = nullptr;
	ATestComponentActor* First = nullptr;
	ATestTickActor* Second = nullptr;
};

TEST_F(FTickOrderTest, GameModeThenPawnThenOthersInSpawnOrderThenControllers)
{
	// The pawn spawned before First and Second but after the controller; controllers still tick last, and
	// each actor's components tick right after it.
	const FEvents Expected = {"GameMode.Tick", "Pawn.Tick", "Pawn.Movement.Tick", "First.Tick", "First.Comp.Tick",
		"Second.Tick", "Controller.Tick"};
	EXPECT_EQ(TicksOfOneFrame(), Expected);
}

TEST_F(FTickOrderTest, PrerequisiteMovesTheGameModeAfterThePawnFromTheNextFrame)
{
	// Added during the game mode's own tick, the prerequisite cannot change the frame already running.
	bool bAdded = false;
	ATestTickActor* Adder = World->SpawnActor<ATestTickActor>();
	Adder->Label = TEXT("Adder");
	RunFrames(1);
	Adder->OnTick = [this, &bAdded](ATestTickActor& Self)
	{
		if (!bAdded)
		{
			bAdded = true;
			GameMode->AddTickPrerequisiteActor(Pawn);
		}
	};
	const FEvents Unchanged = {"GameMode.Tick", "Pawn.Tick", "Pawn.Movement.Tick", "First.Tick", "First.Comp.Tick",
		"Second.Tick", "Adder.Tick", "Controller.Tick"};
	EXPECT_EQ(TicksOfOneFrame(), Unchanged);
	const FEvents Moved = {"Pawn.Tick", "Pawn.Movement.Tick", "GameMode.Tick", "First.Tick", "First.Comp.Tick",
		"Second.Tick", "Adder.Tick", "Controller.Tick"};
	EXPECT_EQ(TicksOfOneFrame(), Moved);
}

TEST_F(FTickOrderTest, PrerequisiteOnALaterActorAndACycle)
{
	First->AddTickPrerequisiteActor(Second);
	const FEvents AfterSecond = {"GameMode.Tick", "Pawn.Tick", "Pawn.Movement.Tick", "Second.Tick", "First.Tick",
		"First.Comp.Tick", "Controller.Tick"};
	EXPECT_EQ(TicksOfOneFrame(), AfterSecond);

	// A cycle cannot be honoured: both tick once, in the fixed order, and nothing is lost.
	FLog::SetStdoutEnabled(false);
	Second->AddTickPrerequisiteActor(First);
	const FEvents Fixed = {"GameMode.Tick", "Pawn.Tick", "Pawn.Movement.Tick", "Controller.Tick", "First.Tick",
		"First.Comp.Tick", "Second.Tick"};
	EXPECT_EQ(TicksOfOneFrame(), Fixed);
	FLog::SetStdoutEnabled(true);

	// A destroyed prerequisite no longer holds anything back.
	Second->RemoveTickPrerequisiteActor(First);
	Second->Destroy();
	const FEvents Released = {"GameMode.Tick", "Pawn.Tick", "Pawn.Movement.Tick", "First.Tick", "First.Comp.Tick",
		"Controller.Tick"};
	EXPECT_EQ(TicksOfOneFrame(), Released);
}

TEST_F(FTickOrderTest, TicksSwitchedOffStayCallableDirectly)
{
	// The durable scenario's freeze: actor and component ticks off, then nothing of them runs.
	GameMode->SetActorTickEnabled(false);
	Pawn->SetActorTickEnabled(false);
	Cast<ATestPawn>(Pawn)->Movement->SetComponentTickEnabled(false);
	First->SetActorTickEnabled(false);
	const FEvents OnlyTheRest = {"First.Comp.Tick", "Second.Tick", "Controller.Tick"};
	EXPECT_EQ(TicksOfOneFrame(), OnlyTheRest);

	// A direct call still works (the checks update the mech by hand with a given step).
	const int32 Before = First->TickCount;
	First->Tick(0.25f);
	EXPECT_EQ(First->TickCount, Before + 1);
	EXPECT_FLOAT_EQ(First->LastDeltaSeconds, 0.25f);

	// A deactivated component does not tick either; switching back on resumes at the next frame.
	First->Ticker->Deactivate();
	First->SetActorTickEnabled(true);
	const FEvents Resumed = {"First.Tick", "Second.Tick", "Controller.Tick"};
	EXPECT_EQ(TicksOfOneFrame(), Resumed);
}

TEST_F(FTickOrderTest, PauseRunsOnlyTicksAllowedWhilePausedAndStillProcessesInput)
{
	// A fixed rate makes the paused frame's delta known: exactly 1/rate.
	constexpr float FixedFramesPerSecond = 50.0f;
	constexpr float FixedDeltaSeconds = 0.02f;
	ASSERT_TRUE(Engine->SetFixedFrameRate(FixedFramesPerSecond));
	Engine->SetUseFixedFrameRate(true);
	Second->SetTickableWhenPaused(true);
	World->SetPaused(true);
	Second->LastDeltaSeconds = -1.0f;
	GetTestEventLog().Clear();
	RunFrames(1);
	// Input is processed while paused (a pause key must be able to unpause); the controller's own tick is not
	// marked to run while paused, so only Second ticks.
	const FEvents Paused = {"Controller.Input.Paused", "Second.Tick", "HUD.Draw"};
	EXPECT_EQ(GetTestEventLog().Events, Paused);

	Player->PrimaryActorTick.bTickEvenWhenPaused = true;
	const FEvents WithController = {"Second.Tick", "Controller.Tick"};
	EXPECT_EQ(TicksOfOneFrame(), WithController);

	// The paused frame's delta reaches the ticks that run, unchanged.
	EXPECT_FLOAT_EQ(Second->LastDeltaSeconds, FixedDeltaSeconds);
	World->SetPaused(false);
	EXPECT_EQ(TicksOfOneFrame().size(), 7u);
}

TEST_F(FTickOrderTest, ActorsThatNeverTickStillLetTheirComponentsTick)
{
	ATestComponentActor* Quiet = World->SpawnActor<ATestComponentActor>();
	Quiet->PrimaryActorTick.bCanEverTick = false;
	Quiet->Label = TEXT("Quiet");
	Quiet->Ticker->Label = TEXT("Quiet.Comp");
	RunFrames(1);
	const FEvents Ticks = TicksOfOneFrame();
	const FEvents Expected = {"GameMode.Tick", "Pawn.Tick", "Pawn.Movement.Tick", "First.Tick", "First.Comp.Tick",
		"Second.Tick", "Quiet.Comp.Tick", "Controller.Tick"};
	EXPECT_EQ(Ticks, Expected);
}
} // namespace
