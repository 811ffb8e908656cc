#pragma once

// UGameEngine: the engine of the process: it owns the game instance, the world, the renderer and the frame
// settings, and runs one frame per Tick in the fixed order
//   platform events -> player input -> world ticks -> next-tick timers -> HUD -> widget layout and paint
//   -> present -> pending screenshots -> end of frame (debug draw expiry, reclaiming destroyed actors).
// Frame deltas come from the frame pacer (FramePacer.h): a fixed frame rate gives exactly 1 / rate.
// A quit request (RequestExit, the "quit" console command, -ExitAfterFrames) lets the current frame finish;
// Shutdown then ends play of every actor (reason Quit), calls the game instance's Shutdown and returns the exit
// code of the first request (0 unless that request named another). Lifecycle: NewObject -> Start -> Tick until IsExitRequested -> Shutdown.

#include "Core/Array.h"
#include "Core/Function.h"
#include "Core/Map.h"
#include "Core/String.h"
#include "CoreUObject/Object.h"
#include "Engine/EngineOptions.h"
#include "Engine/FramePacer.h"
#include "Engine/FrameStatistics.h"
#include "Engine/Renderer.h"

#include <memory>

class IFrameClock;
class IPlatformEvents;
class IWidgetLayer;
class UClass;
class UGameInstance;
class UGameUserSettings;
class UWorld;

struct FEngineStartupParams
{
	FEngineOptions Options;
	UClass* GameInstanceClass = nullptr; // nullptr: UGameInstance
	UClass* GameModeClass = nullptr;     // nullptr: AGameModeBase
	// The clock the frame loop reads; nullptr: the platform clock. Not owned; must outlive the engine.
	IFrameClock* Clock = nullptr;
	// The renderer; nullptr: a null renderer of the options' size. Owned by the engine from Start on.
	std::unique_ptr<IRenderer> Renderer;
	// Called once with the world right after it is made, before play begins (the launcher installs the world's
	// collision provider here). Empty: nothing is called.
	TFunction<void(UWorld&)> OnWorldCreated;
};

class UGameEngine : public UObject
{
	DECLARE_CLASS(UGameEngine, UObject)

public:
	UGameEngine();
	~UGameEngine() override;

	// Start-up: checks the classes, makes the game instance and calls its Init, then makes the world and begins
	// play with the game mode. False (logged) when a class is not of the required kind or Start already ran.
	[[nodiscard]] bool Start(FEngineStartupParams&& Params);
	// Runs one frame. Does nothing before Start or after Shutdown.
	void Tick();
	// Ends play of every actor, shuts the game instance down and releases the world; returns the exit code
	// (0 after a normal run, else the code the first RequestExit named). Runs once; later calls return the same code.
	int32 Shutdown();

	// Quitting ------------------------------------------------------------------------------------------------
	// A non-forced quit: the frame in progress (or the next one, between frames) finishes, then the loop ends.
	// The first request of the process decides the exit code Shutdown returns; later requests change nothing.
	void RequestExit() { RequestExit(0); }
	void RequestExit(int32 InExitCode);
	bool IsExitRequested() const { return bExitRequested; }
	// The code the process will exit with: the first request's, 0 before any request.
	int32 GetExitCode() const { return ExitCode; }

	// Frame timing ---------------------------------------------------------------------------------------------
	// The engine's fixed frame rate: every delta is exactly 1 / rate while it is on. A rate that is not a
	// positive finite number is refused (false, nothing changes).
	[[nodiscard]] bool SetFixedFrameRate(float FramesPerSecond);
	float GetFixedFrameRate() const { return FrameRate.FixedFrameRate; }
	void SetUseFixedFrameRate(bool bUse) { FrameRate.bUseFixedFrameRate = bUse; }
	bool IsUsingFixedFrameRate() const { return FrameRate.bUseFixedFrameRate; }
	// The application's fixed time step (wins over the fixed frame rate, never waits).
	[[nodiscard]] bool SetFixedDeltaTime(double Seconds);
	void SetUseFixedTimeStep(bool bUse) { FrameRate.bUseFixedTimeStep = bUse; }
	bool IsUsingFixedTimeStep() const { return FrameRate.bUseFixedTimeStep; }
	// The frame-rate limit in frames per second, 0 for none ("t.MaxFPS", game user settings). Negative or not
	// finite counts as 0.
	void SetMaxFPS(float FramesPerSecond);
	float GetMaxFPS() const { return FrameRate.MaxFPS; }
	void SetVSyncEnabled(bool bEnabled);
	bool IsVSyncEnabled() const { return bVSyncEnabled; }
	// The application's delta of the last frame: the same delta the world got, also while paused.
	double GetAppDeltaSeconds() const { return AppDeltaSeconds; }
	// Frames run so far.
	int64 GetFrameCount() const { return FrameCount; }
	const FFrameStatistics& GetFrameStatistics() const { return Statistics; }
	const FEngineOptions& GetOptions() const { return Options; }

	// Console ---------------------------------------------------------------------------------------------------
	// Runs one console command: "quit"/"exit", "t.MaxFPS N", "r.VSync 0|1", the quality knobs "sg.<Name>
	// 0..4" and "r.ScreenPercentage N". Returns true when the command was known and its value accepted; an
	// unknown command or a bad value is logged and ignored (false). OutReply, when given, gets a short reply.
	bool Exec(const FString& Command, FString* OutReply = nullptr);
	// The integer value of a console variable set through Exec ("sg.ShadowQuality"), or Default.
	int32 GetConsoleVariableInt(const FString& Name, int32 Default = 0) const;

	// Screenshots -------------------------------------------------------------------------------------------------
	// Captures the next presented frame, interface included, as a PNG at Path (exactly that name).
	void RequestScreenshot(const FString& Path);
	int32 GetNumPendingScreenshots() const { return PendingScreenshots.Num(); }

	// Parts --------------------------------------------------------------------------------------------------------
	UGameInstance* GetGameInstance() const { return GameInstance; }
	UWorld* GetWorld() const { return World; }
	IRenderer& GetRenderer() const { return *Renderer; }
	FViewportSize GetViewportSize() const;
	// Resizes the viewport (window or offscreen target); false when the renderer refuses.
	[[nodiscard]] bool SetViewportSize(const FViewportSize& Size);
	// Hooks of the layers above; nullptr removes them. Not owned; each must outlive its registration.
	void SetWidgetLayer(IWidgetLayer* Layer) { WidgetLayer = Layer; }
	IWidgetLayer* GetWidgetLayer() const { return WidgetLayer; }
	void SetPlatformEvents(IPlatformEvents* Events) { PlatformEvents = Events; }
	IPlatformEvents* GetPlatformEvents() const { return PlatformEvents; }
	// The video settings of the process (GameUserSettings.h), driving this engine's viewport, frame limiter and
	// quality knobs; made on first use. nullptr before Start and after Shutdown.
	UGameUserSettings* GetGameUserSettings();

	// Machine facts for evidence.
	FString GetProcessorBrand() const;
	FString GetAdapterDescription() const;
	uint64 GetWorkingSetBytes() const;

private:
	void RunFrame(double DeltaSeconds);
	void WriteScreenshots();
	// -ScreenshotAtFrame: the capture of this frame, at -ScreenshotPath or the default path, its folder made.
	void RequestCommandLineScreenshot();
	bool ExecQualityKnob(const FString& Name, const FString& Value, FString* OutReply);

	UGameInstance* GameInstance = nullptr;
	UWorld* World = nullptr;
	UGameUserSettings* GameUserSettings = nullptr; // GameEngine_UserSettings.cpp
	std::unique_ptr<IRenderer> Renderer;
	IFrameClock* Clock = nullptr;
	std::unique_ptr<IFrameClock> OwnedClock;
	IWidgetLayer* WidgetLayer = nullptr;
	IPlatformEvents* PlatformEvents = nullptr;
	FEngineOptions Options;
	FFrameRateSettings FrameRate;
	FFramePacer Pacer;
	FFrameStatistics Statistics;
	TArray<FString> PendingScreenshots;
	TMap<FString, int32> ConsoleVariables;
	double AppDeltaSeconds = 0.0;
	int64 FrameCount = 0;
	int32 ExitCode = 0;
	bool bVSyncEnabled = false;
	bool bStarted = false;
	bool bShutDown = false;
	bool bExitRequested = false;
};
