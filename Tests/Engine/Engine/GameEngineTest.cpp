/*
 * Runs whole engines on a scripted clock, with a fake renderer and fake event and widget layers,
 * and checks what a frame does and in which order. The fakes and the test actors write to one
 * shared event log, which a test clears just before the part it wants to compare. Work is
 * simulated by actors that move the clock forward in their tick, so frame times are known in
 * advance. StartRecording builds the engine for most tests; those about startup and exit build
 * their own.
 */
#include "Engine/GameEngine.h"

#include "Engine/Engine/TestActors.h"
#include "Engine/Engine/WorldTestFixture.h"
#include "Engine/PlatformEvents.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/WidgetLayer.h"
#include "Engine/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using FEvents = std::vector<std::string>;

// A renderer that logs the frame stages and reports fixed render and GPU times.
class FRecordingRenderer final : public IRenderer
{
public:
	// Set by a test and handed to the engine as measured times; neither moves the clock.
	double RenderSeconds = 0.0;
	double GpuSeconds = 0.0;
	// Copied in BeginFrame so that a test can look at it once the frame is over.
	FRenderView LastView;

	FString GetAdapterDescription() const override { return FString(TEXT("Recording")); }
	FViewportSize GetViewportSize() const override { return FViewportSize{640, 360}; }
	// Refuses every size, so the viewport stays at 640 by 360.
	bool SetViewportSize(const FViewportSize& Size) override { return false; }
	void SetVSyncEnabled(bool bEnabled) override { GetTestEventLog().Add(bEnabled ? "VSync.On" : "VSync.Off"); }
	void BeginFrame(UWorld& World, const FRenderView& View) override
	{
		LastView = View;
		GetTestEventLog().Add("Render.Begin");
	}
	// There is no canvas to draw on, yet the HUD stage still runs: the frame order test expects
	// HUD.Draw.
	UCanvas* GetCanvas() override { return nullptr; }
	void Present() override { GetTestEventLog().Add("Render.Present"); }
	// Reports success without writing a file; the path goes into the log so that the test can
	// check it.
	bool WriteScreenshot(const FString& Path) override
	{
		GetTestEventLog().Add("Screenshot." + Path.ToUtf8());
		return true;
	}
	double GetLastRenderSeconds() const override { return RenderSeconds; }
	double GetLastGpuSeconds() const override { return GpuSeconds; }
};

class FRecordingEvents final : public IPlatformEvents
{
public:
	void PumpEvents(UGameEngine& Engine) override { GetTestEventLog().Add("Events"); }
};

class FRecordingWidgets final : public IWidgetLayer
{
public:
	void LayoutAndPaint(float DeltaSeconds, const FViewportSize& ViewportSize, IRenderer& Renderer) override
	{
		GetTestEventLog().Add("Widgets");
	}
};

class FGameEngineTest : public FEngineFixture
{
protected:
	// The log is shared, so events of an earlier test would otherwise show up in this one.
	void SetUp() override { GetTestEventLog().Clear(); }

	// Unpaced is the default because the engine then never waits, and the clock moves only by the
	// work a test simulates.
	void StartRecording(bool bUnpaced = true)
	{
		Engine = NewObject<UGameEngine>();
		FEngineStartupParams Params;
		Params.Options.bUnpaced = bUnpaced;
		Params.Clock = &Clock;
		Params.GameModeClass = ATestGameMode::StaticClass();
		Params.GameInstanceClass = UTestGameInstance::StaticClass();
		auto OwnedRenderer = std::make_unique<FRecordingRenderer>();
		// Take the plain pointer before the move, which leaves OwnedRenderer null. The engine owns
		// the renderer from then on, so this pointer is good only as long as the engine keeps it.
		Renderer = OwnedRenderer.get();
		Params.Renderer = std::move(OwnedRenderer);
		ASSERT_TRUE(Engine->Start(std::move(Params)));
		World = Engine->GetWorld();
	}

	FRecordingRenderer* Renderer = nullptr;
};

TEST_F(FGameEngineTest, GameInstanceInitRunsBeforeTheWorldExists)
{
	StartRecording();
	UTestGameInstance* Instance = Cast<UTestGameInstance>(Engine->GetGameInstance());
	ASSERT_NE(Instance, nullptr);
	EXPECT_FALSE(Instance->bWorldExistedAtInit);
	EXPECT_EQ(Instance->GetWorld(), World);
	EXPECT_EQ(World->GetGameInstance(), Instance);
	EXPECT_EQ(Instance->GetEngine(), Engine);
	EXPECT_EQ(Instance->GetFirstLocalPlayerController(), World->GetFirstPlayerController());
	const FEvents& Events = GetTestEventLog().Events;
	const auto Init = std::find(Events.begin(), Events.end(), "GameInstance.Init");
	ASSERT_NE(Init, Events.end());
	// Positions in the log stand for time, so a smaller iterator means an earlier event.
	EXPECT_LT(Init, std::find(Events.begin(), Events.end(), "GameMode.BeginPlay"));
}

TEST_F(FGameEngineTest, OneFrameRunsItsStagesInTheFixedOrder)
{
	StartRecording();
	FRecordingEvents Events;
	FRecordingWidgets Widgets;
	Engine->SetPlatformEvents(&Events);
	Engine->SetWidgetLayer(&Widgets);
	Engine->RequestScreenshot(TEXT("Shot.png"));
	// Starting the engine logged events of its own; without this they would come before the
	// frame's.
	GetTestEventLog().Clear();
	RunFrames(1);
	// Input comes before the ticks, so actors act on it in the same frame. The HUD and then the
	// widgets are drawn between Begin and Present, and the screenshot is taken last, when the
	// picture is complete.
	const FEvents Expected = {"Events", "Controller.Input", "GameMode.Tick", "Pawn.Tick", "Pawn.Movement.Tick",
		"Controller.Tick", "GameMode.DeferredStart", "Render.Begin", "HUD.Draw", "Widgets", "Render.Present",
		"Screenshot.Shot.png"};
	EXPECT_EQ(GetTestEventLog().Events, Expected);
	EXPECT_EQ(Engine->GetNumPendingScreenshots(), 0);
	EXPECT_TRUE(Renderer->LastView.bValid);
	// Both layers are locals of this test and the engine holds their addresses, so they must be
	// taken out before they go out of scope.
	Engine->SetPlatformEvents(nullptr);
	Engine->SetWidgetLayer(nullptr);
}

TEST_F(FGameEngineTest, QuitFinishesTheFrameThenEndsPlayThenShutsTheInstanceDown)
{
	StartRecording();
	ATestTickActor* Quitter = World->SpawnActor<ATestTickActor>();
	Quitter->Label = TEXT("Quitter");
	// The quit comes from inside an actor's tick, in the middle of a frame, where stopping at once
	// would skip the remaining stages.
	Quitter->OnTick = [](ATestTickActor& Self)
	{ Self.GetWorld()->GetFirstPlayerController()->ConsoleCommand(TEXT("quit")); };
	// This switch is static and outlives the test, so it has to be turned on again below.
	FLog::SetStdoutEnabled(false);
	GetTestEventLog().Clear();
	RunFrames(1);
	EXPECT_TRUE(Engine->IsExitRequested());
	// The rest of the frame ran: the controller ticked after the quit request and the frame was presented.
	const FEvents& Frame = GetTestEventLog().Events;
	EXPECT_GT(std::find(Frame.begin(), Frame.end(), "Controller.Tick"),
		std::find(Frame.begin(), Frame.end(), "Quitter.Tick"));
	EXPECT_EQ(Frame.back(), "Render.Present");

	GetTestEventLog().Clear();
	const int32 ExitCode = Engine->Shutdown();
	FLog::SetStdoutEnabled(true);
	EXPECT_EQ(ExitCode, 0);
	// The actors end play first, with Quit as the reason, and the game instance goes last, so it
	// is still there for them.
	const FEvents Expected = {"GameMode.EndPlay.Quit", "Controller.EndPlay.Quit", "Pawn.EndPlay.Quit",
		"Quitter.EndPlay.Quit", "GameInstance.Shutdown"};
	EXPECT_EQ(GetTestEventLog().Events, Expected);
	EXPECT_EQ(Engine->GetWorld(), nullptr);
	// Shutdown runs once; ticking afterwards does nothing.
	EXPECT_EQ(Engine->Shutdown(), 0);
	RunFrames(1);
	// Neither the second Shutdown nor the tick added an event to the log.
	EXPECT_EQ(GetTestEventLog().Events, Expected);
}

TEST_F(FGameEngineTest, ExitAfterFramesRequestsANormalQuit)
{
	Engine = NewObject<UGameEngine>();
	FEngineStartupParams Params;
	Params.Options.bUnpaced = true;
	Params.Options.ExitAfterFrames = 3;
	Params.Clock = &Clock;
	FLog::SetStdoutEnabled(false);
	ASSERT_TRUE(Engine->Start(std::move(Params)));
	int32 Frames = 0;
	// The bound of 100 stops the loop if the exit request never comes.
	while (!Engine->IsExitRequested() && Frames < 100)
	{
		Engine->Tick();
		++Frames;
	}
	FLog::SetStdoutEnabled(true);
	// The third tick itself makes the request, so no fourth frame runs.
	EXPECT_EQ(Frames, 3);
	EXPECT_EQ(Engine->GetFrameCount(), 3);
}

TEST_F(FGameEngineTest, TheFirstQuitRequestDecidesTheExitCode)
{
	struct FQuitCase
	{
		const char* Name;
		std::vector<int32> Requests; // codes in request order
		int32 ExpectedCode;
	};
	// LaterCodeIgnored is the telling row: a first request with code 0 already decides the result,
	// so 0 must not be taken to mean that no code has been set.
	const FQuitCase Cases[] = {
		{"PlainQuit", {0}, 0},
		{"CodeKept", {2}, 2},
		{"LaterCodeIgnored", {0, 2}, 0},
		{"LaterPlainIgnored", {3, 0}, 3},
	};
	for (const FQuitCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Each row needs a fresh engine, because the exit request and its code remain after
		// Shutdown.
		UGameEngine* Quitting = NewObject<UGameEngine>();
		FEngineStartupParams Params;
		Params.Options.bUnpaced = true;
		Params.Clock = &Clock;
		FLog::SetStdoutEnabled(false);
		ASSERT_TRUE(Quitting->Start(std::move(Params)));
		for (const int32 Code : Case.Requests)
		{
			Quitting->RequestExit(Code);
		}
		Quitting->Tick();
		const int32 ExitCode = Quitting->Shutdown();
		FLog::SetStdoutEnabled(true);
		EXPECT_TRUE(Quitting->IsExitRequested());
		EXPECT_EQ(ExitCode, Case.ExpectedCode);
		EXPECT_EQ(Quitting->Shutdown(), Case.ExpectedCode);
	}
}

TEST_F(FGameEngineTest, StartRefusesClassesOfTheWrongKind)
{
	FLog::SetStdoutEnabled(false);
	Engine = NewObject<UGameEngine>();
	FEngineStartupParams WrongInstance;
	WrongInstance.Clock = &Clock;
	// An actor class is not a game instance class, so Start must fail before it creates a world.
	WrongInstance.GameInstanceClass = ATestTickActor::StaticClass();
	EXPECT_FALSE(Engine->Start(std::move(WrongInstance)));
	FEngineStartupParams WrongMode;
	WrongMode.Clock = &Clock;
	WrongMode.GameModeClass = AStaticMeshActor::StaticClass();
	EXPECT_FALSE(Engine->Start(std::move(WrongMode)));
	EXPECT_EQ(Engine->GetWorld(), nullptr);
	FEngineStartupParams Good;
	Good.Clock = &Clock;
	// The two refusals left the engine unstarted, so it can still be started with good parameters.
	EXPECT_TRUE(Engine->Start(std::move(Good)));
	FEngineStartupParams Again;
	Again.Clock = &Clock;
	// A running engine refuses a second start, even with valid parameters.
	EXPECT_FALSE(Engine->Start(std::move(Again)));
	FLog::SetStdoutEnabled(true);
}

struct FConsoleCase
{
	const char* Command;
	bool bExpectHandled;
	// Compared only when the command is expected to be handled.
	const char* Reply;
};

TEST_F(FGameEngineTest, ConsoleCommandsSetTheirKnobsAndIgnoreTheRest)
{
	StartRecording();
	APlayerController* Player = World->GetFirstPlayerController();
	// Names match in any case and extra blanks are skipped, but the reply uses the registered
	// spelling: T.MAXFPS with three blanks answers t.MaxFPS = 0. A known name with a value that is
	// no number or is out of range counts as not handled, just like an unknown command. The order
	// of the rows matters, because the checks after the loop read what the last accepted ones
	// left.
	const FConsoleCase Cases[] = {
		{"t.MaxFPS 60", true, "t.MaxFPS = 60"},
		{"T.MAXFPS   0", true, "t.MaxFPS = 0"},
		{"t.MaxFPS 144.5", true, "t.MaxFPS = 144.5"},
		{"t.MaxFPS fast", false, ""},
		{"t.MaxFPS -1", false, ""},
		{"r.VSync 1", true, "r.VSync = 1"},
		{"r.VSync 0", true, "r.VSync = 0"},
		{"r.VSync 2", false, ""},
		{"sg.ShadowQuality 1", true, "sg.ShadowQuality = 1"},
		{"sg.TextureQuality 5", false, ""},
		{"r.ScreenPercentage 100", true, "r.ScreenPercentage = 100"},
		{"stat fps", false, ""},
		{"", false, ""},
	};
	FLog::SetStdoutEnabled(false);
	for (const FConsoleCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Command);
		FString Reply;
		EXPECT_EQ(Engine->Exec(FString::FromUtf8(Case.Command), &Reply), Case.bExpectHandled);
		if (Case.bExpectHandled)
		{
			EXPECT_EQ(Reply.ToUtf8(), Case.Reply);
		}
	}
	// Refused values left the last accepted ones in place.
	EXPECT_FLOAT_EQ(Engine->GetMaxFPS(), 144.5f);
	EXPECT_FALSE(Engine->IsVSyncEnabled());
	EXPECT_EQ(Engine->GetConsoleVariableInt(TEXT("sg.shadowquality")), 1);
	// The refused 5 was not stored, so the default passed in here comes back.
	EXPECT_EQ(Engine->GetConsoleVariableInt(TEXT("sg.TextureQuality"), -1), -1);
	// Through the controller, as the game and the benchmark send them; the renderer hears about vertical sync.
	GetTestEventLog().Clear();
	EXPECT_EQ(Player->ConsoleCommand(TEXT("r.VSync 1")).ToUtf8(), "r.VSync = 1");
	EXPECT_EQ(Player->ConsoleCommand(TEXT("unknown.command 3")).ToUtf8(), "");
	EXPECT_FALSE(Engine->IsExitRequested());
	Player->ConsoleCommand(TEXT("QUIT"));
	FLog::SetStdoutEnabled(true);
	EXPECT_TRUE(Engine->IsExitRequested());
	// Only the vertical sync change is logged: QUIT just sets the request, and the actors do not
	// end play until Shutdown.
	const FEvents Expected = {"VSync.On"};
	EXPECT_EQ(GetTestEventLog().Events, Expected);
}

TEST_F(FGameEngineTest, FrameStatisticsSplitTheFrameBetweenGameAndRenderer)
{
	StartRecording();
	Renderer->RenderSeconds = 0.002;
	Renderer->GpuSeconds = 0.001;
	ATestTickActor* Worker = World->SpawnActor<ATestTickActor>();
	Worker->OnTick = [this](ATestTickActor& Self) { Clock.Now += 0.005; };
	// The second frame is the one checked: its measured time covers the 5 ms by which the first
	// frame's tick moved the clock.
	RunFrames(2);
	const FFrameStatistics& Statistics = Engine->GetFrameStatistics();
	// The tick takes 5 ms, of which the renderer claims 2 ms, so 5 - 2 = 3 ms remain for the game.
	EXPECT_NEAR(Statistics.GetGameThreadMs(), 3.0, 1.e-3);
	EXPECT_NEAR(Statistics.GetRenderThreadMs(), 2.0, 1.e-3);
	EXPECT_NEAR(Statistics.GetGpuMs(), 1.0, 1.e-3);
	EXPECT_NEAR(Statistics.FrameSeconds, 0.005, 1.e-9);
	EXPECT_EQ(Statistics.FrameNumber, 2);
	// Negative times become 0 and times too long for 32 bits stop at the largest value, so neither
	// wraps around.
	EXPECT_EQ(FFrameStatistics::SecondsToCycles(-1.0), 0u);
	EXPECT_EQ(FFrameStatistics::SecondsToCycles(1.e6), 0xffffffffu);
}

// Fixed frame rate: every delta is exactly 1 / rate whatever the frame costs, and paced runs keep real time.
struct FFixedRateCase
{
	const char* Name;
	float Rate;
	bool bUnpaced;
	double WorkSeconds; // clock time each frame's ticks take
};

// The 4 ms of work fit into the paced periods of 33.3, 16.7 and 8.3 ms, so those rows wait for the
// rest. The 20 ms of the last row exceed 8.3 ms, which leads to the final branch of the test.
const FFixedRateCase FixedRateCases[] = {
	{"Rate30Paced", 30.0f, false, 0.004},
	{"Rate60Paced", 60.0f, false, 0.004},
	{"Rate120Paced", 120.0f, false, 0.004},
	{"Rate60Unpaced", 60.0f, true, 0.001},
	{"Rate120PacedSlowFrames", 120.0f, false, 0.020},
};

// The base is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test.
class FFixedFrameRateTest : public FGameEngineTest, public testing::WithParamInterface<FFixedRateCase>
{
};

TEST_P(FFixedFrameRateTest, GivesExactDeltasToEveryTick)
{
	const FFixedRateCase& Case = GetParam();
	StartRecording(Case.bUnpaced);
	ASSERT_TRUE(Engine->SetFixedFrameRate(Case.Rate));
	Engine->SetUseFixedFrameRate(true);
	ATestTickActor* Worker = World->SpawnActor<ATestTickActor>();
	Worker->OnTick = [this, &Case](ATestTickActor& Self) { Clock.Now += Case.WorkSeconds; };
	RunFrames(1); // the worker begins ticking with the next frame

	constexpr int32 Frames = 120;
	const double Target = 1.0 / static_cast<double>(Case.Rate);
	const double ClockBefore = Clock.Now;
	// Drops the delta of the warm-up frame, so that the count below equals the frames run.
	Worker->Deltas.Reset();
	RunFrames(Frames);
	ASSERT_EQ(Worker->Deltas.Num(), Frames);
	double MaxErrorMs = 0.0;
	for (float Delta : Worker->Deltas)
	{
		EXPECT_EQ(Delta, static_cast<float>(Target));
		MaxErrorMs = std::max(MaxErrorMs, std::fabs(static_cast<double>(Delta) - Target) * 1000.0);
	}
	// Rounding 1/30 to float costs about 2e-9 s at most, or 2e-6 ms, far below this bound.
	EXPECT_LT(MaxErrorMs, 0.02);
	// The engine keeps the delta in double; only the value passed to the ticks is rounded to
	// float.
	EXPECT_EQ(Engine->GetAppDeltaSeconds(), Target);
	const double RealPerFrame = (Clock.Now - ClockBefore) / Frames;
	if (Case.bUnpaced)
	{
		EXPECT_EQ(Clock.SleepCalls, 0);
		EXPECT_NEAR(RealPerFrame, Case.WorkSeconds, 1.e-9);
	}
	else if (Case.WorkSeconds < Target)
	{
		// At 60 frames per second the 4 ms of work are filled up with a wait of about 12.7 ms.
		EXPECT_NEAR(RealPerFrame, Target, 1.e-9);
	}
	else
	{
		// Frames slower than the rate are not slowed further.
		EXPECT_NEAR(RealPerFrame, Case.WorkSeconds, 1.e-9);
	}
}

INSTANTIATE_TEST_SUITE_P(Table, FFixedFrameRateTest, testing::ValuesIn(FixedRateCases),
	[](const testing::TestParamInfo<FFixedRateCase>& Info) { return std::string(Info.param.Name); });

TEST_F(FGameEngineTest, FixedFrameRateSwitchesAtRunTime)
{
	StartRecording();
	ATestTickActor* Worker = World->SpawnActor<ATestTickActor>();
	Worker->OnTick = [this](ATestTickActor& Self) { Clock.Now += 0.003; };
	// The first frame begins before any work has moved the clock, so only the second measures
	// 0.003 s.
	RunFrames(2);
	EXPECT_FLOAT_EQ(Worker->LastDeltaSeconds, 0.003f);
	ASSERT_TRUE(Engine->SetFixedFrameRate(30.0f));
	Engine->SetUseFixedFrameRate(true);
	RunFrames(1);
	EXPECT_EQ(Worker->LastDeltaSeconds, static_cast<float>(1.0 / 30.0));
	ASSERT_TRUE(Engine->SetFixedFrameRate(120.0f));
	RunFrames(1);
	EXPECT_EQ(Worker->LastDeltaSeconds, static_cast<float>(1.0 / 120.0));
	// Zero and NaN are refused without touching the rate set before, which stays at 120.
	EXPECT_FALSE(Engine->SetFixedFrameRate(0.0f));
	EXPECT_FALSE(Engine->SetFixedFrameRate(std::nanf("")));
	EXPECT_FLOAT_EQ(Engine->GetFixedFrameRate(), 120.0f);
	Engine->SetUseFixedFrameRate(false);
	// Back on measured time: the previous tick moved the clock by 0.003 s and, unpaced, no wait
	// was added.
	RunFrames(1);
	EXPECT_FLOAT_EQ(Worker->LastDeltaSeconds, 0.003f);
}
} // namespace
