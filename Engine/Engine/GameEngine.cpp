/*
 * Runs the engine from start to quit: Start settles the classes, clock and renderer, creates the
 * game instance and then the world, and begins play; Tick paces, runs and measures one frame;
 * Shutdown ends play and lets the objects go. Start succeeds at most once, and Tick does nothing
 * before it or after Shutdown. Requests for an exit or a screenshot are only recorded when made:
 * the exit flag and code are stored, and screenshot paths wait for the next present.
 */
#include "Engine/GameEngine.h"

#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "CoreUObject/GarbageCollection.h"
#include "CoreUObject/Reflection.h"
#include "Engine/EngineLog.h"
#include "Engine/FrameClock.h"
#include "Engine/GameInstance.h"
#include "Engine/GameModeBase.h"
#include "Engine/GameUserSettings.h"
#include "Engine/HUD.h"
#include "Engine/NullRenderer.h"
#include "Engine/PlatformEvents.h"
#include "Engine/PlatformInfo.h"
#include "Engine/PlayerController.h"
#include "Engine/WidgetLayer.h"
#include "Engine/World.h"

#include <cmath>

BEGIN_CLASS(UGameEngine, "/Script/Engine")
FIELD_NOSAVE(GameInstance)
FIELD_NOSAVE(World)
FIELD_NOSAVE(GameUserSettings)
END_CLASS()

UGameEngine::UGameEngine() {}

UGameEngine::~UGameEngine() {}

bool UGameEngine::Start(FEngineStartupParams&& Params)
{
	if (bStarted || bShutDown)
	{
		UE_LOG(LogEngine, Error, TEXT("Engine start refused: the engine already ran"));
		return false;
	}
	UClass* GameInstanceClass =
		Params.GameInstanceClass != nullptr ? Params.GameInstanceClass : UGameInstance::StaticClass();
	UClass* GameModeClass = Params.GameModeClass != nullptr ? Params.GameModeClass : AGameModeBase::StaticClass();
	// Both classes are checked before any member changes, so a start refused here can be tried
	// again with other classes.
	if (!GameInstanceClass->IsChildOf(UGameInstance::StaticClass()) || GameInstanceClass->IsAbstract())
	{
		UE_LOG(LogEngine, Error, TEXT("Engine start refused: '%s' is not a concrete game instance class"),
			*GameInstanceClass->GetName());
		return false;
	}
	if (!GameModeClass->IsChildOf(AGameModeBase::StaticClass()) || GameModeClass->IsAbstract())
	{
		UE_LOG(LogEngine, Error, TEXT("Engine start refused: '%s' is not a concrete game mode class"),
			*GameModeClass->GetName());
		return false;
	}

	Options = Params.Options;
	FrameRate.bUnpaced = Options.bUnpaced;
	Clock = Params.Clock;
	// A clock handed in is only pointed to and must outlive its use here; the fallback clock is
	// owned by OwnedClock.
	if (Clock == nullptr)
	{
		OwnedClock = std::make_unique<FPlatformFrameClock>();
		Clock = OwnedClock.get();
	}
	Renderer = std::move(Params.Renderer);
	if (Renderer == nullptr)
	{
		Renderer = std::make_unique<FNullRenderer>(FViewportSize{Options.ResX, Options.ResY});
	}
	// Passes on a setting that may have been made before there was a renderer.
	Renderer->SetVSyncEnabled(bVSyncEnabled);

	// Rooting keeps the engine object from being garbage collected until Shutdown removes it from
	// the root set.
	AddToRoot();
	bStarted = true;
	GameInstance = NewObject<UGameInstance>(this, GameInstanceClass, FName(TEXT("GameInstance")));
	UE_LOG(LogEngine, Display, TEXT("Engine starting: game instance %s, game mode %s, renderer %s"),
		*GameInstanceClass->GetName(), *GameModeClass->GetName(), *Renderer->GetAdapterDescription());
	// Init runs before the world is created, so it cannot rely on one.
	GameInstance->Init();

	World = NewObject<UWorld>(this, UWorld::StaticClass(), FName(TEXT("World")));
	World->SetEngine(this);
	World->SetGameInstance(GameInstance);
	GameInstance->SetWorld(World);
	// The callback gets a world already linked to the engine and game instance but not yet
	// playing, so it can be filled before BeginPlay.
	if (Params.OnWorldCreated)
	{
		Params.OnWorldCreated(*World);
	}
	const bool bBegan = World->BeginPlay(GameModeClass);
	check(bBegan);
	// Reset comes last so that the time spent starting up does not count towards the first frame's
	// delta.
	Pacer.Reset(*Clock);
	return true;
}

void UGameEngine::Tick()
{
	if (!bStarted || bShutDown)
	{
		return;
	}
	const FFrameTiming Timing = Pacer.BeginFrame(*Clock, FrameRate);
	// Taken after BeginFrame has done its waiting, so the work time leaves out the frame-rate
	// wait.
	const double WorkStart = Clock->GetSeconds();
	RunFrame(Timing.DeltaSeconds);
	const double WorkSeconds = Clock->GetSeconds() - WorkStart;
	const double RenderSeconds = Renderer->GetLastRenderSeconds();
	// Rendering happens inside RunFrame, so its share is taken off: 10 ms of work with 4 ms of
	// rendering leaves 6 ms. The result stops at 0 if the renderer reports more than the total.
	const double GameSeconds = WorkSeconds > RenderSeconds ? WorkSeconds - RenderSeconds : 0.0;
	Statistics.SecondsPerCycle = FFrameStatistics::DefaultSecondsPerCycle;
	Statistics.GameThreadCycles = FFrameStatistics::SecondsToCycles(GameSeconds);
	Statistics.RenderThreadCycles = FFrameStatistics::SecondsToCycles(RenderSeconds);
	Statistics.GpuFrameCycles = FFrameStatistics::SecondsToCycles(Renderer->GetLastGpuSeconds());
	Statistics.FrameSeconds = Timing.MeasuredSeconds;
	Statistics.WaitSeconds = Timing.WaitSeconds;
	Statistics.FrameNumber = FrameCount;
}

void UGameEngine::RunFrame(double DeltaSeconds)
{
	AppDeltaSeconds = DeltaSeconds;
	++FrameCount;
	const float Delta = static_cast<float>(DeltaSeconds);
	// FrameCount has already been raised, so the first frame is number 1, and a request queued
	// here is written after this same frame's present.
	if (Options.ScreenshotAtFrame > 0 && FrameCount == Options.ScreenshotAtFrame)
	{
		RequestCommandLineScreenshot();
	}

	if (PlatformEvents != nullptr)
	{
		PlatformEvents->PumpEvents(*this);
	}
	// Read once, so every controller gets the same pause state even if one of them changes it
	// while handling input.
	const bool bPausedForInput = World->IsPaused();
	for (APlayerController* Controller : World->GetPlayerControllers())
	{
		Controller->ProcessPlayerInput(Delta, bPausedForInput);
	}

	World->Tick(Delta);

	// The view is taken after the world's tick, so it shows where this frame's movement left the
	// player.
	FRenderView View;
	if (const APlayerController* Player = World->GetFirstPlayerController())
	{
		Player->GetPlayerViewPoint(View.Location, View.Rotation);
		View.FieldOfViewDeg = Player->GetViewFieldOfView();
		View.bValid = true;
	}
	Renderer->BeginFrame(*World, View);
	UCanvas* Canvas = Renderer->GetCanvas();
	for (APlayerController* Controller : World->GetPlayerControllers())
	{
		AHUD* HUD = Controller->GetHUD();
		if (IsValid(HUD) && !HUD->IsActorBeingDestroyed())
		{
			HUD->PostRender(Canvas);
		}
	}
	if (WidgetLayer != nullptr)
	{
		WidgetLayer->LayoutAndPaint(Delta, Renderer->GetViewportSize(), *Renderer);
	}
	Renderer->Present();
	WriteScreenshots();

	// The world closes its frame only after the present. A true result requests a collection just
	// ahead of the collector's own tick.
	if (World->EndFrame())
	{
		RequestGarbageCollection();
	}
	TickGarbageCollection(DeltaSeconds);

	// Testing bExitRequested keeps the message from repeating if more frames run after the
	// request.
	if (Options.ExitAfterFrames > 0 && FrameCount >= Options.ExitAfterFrames && !bExitRequested)
	{
		UE_LOG(LogEngine, Display, TEXT("Exit after %d frames"), Options.ExitAfterFrames);
		RequestExit();
	}
}

void UGameEngine::RequestCommandLineScreenshot()
{
	FString Path = Options.ScreenshotPath;
	if (Path.IsEmpty())
	{
		Path = FPaths::Combine(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Screenshots")),
			FString::Printf(TEXT("Frame%d.png"), Options.ScreenshotAtFrame));
	}
	const FString Folder = FPaths::GetPath(Path);
	// A folder that cannot be made only brings a warning; the screenshot is still requested.
	if (!Folder.IsEmpty() && !IFileManager::Get().MakeDirectory(Folder, true))
	{
		UE_LOG(LogEngine, Warning, TEXT("Could not make the screenshot folder '%s'"), *Folder);
	}
	RequestScreenshot(Path);
}

void UGameEngine::WriteScreenshots()
{
	if (PendingScreenshots.IsEmpty())
	{
		return;
	}
	// Moving the list out first means each path is tried once; a failed write is not queued again.
	const TArray<FString> Paths = std::move(PendingScreenshots);
	for (const FString& Path : Paths)
	{
		if (Renderer->WriteScreenshot(Path))
		{
			UE_LOG(LogEngine, Display, TEXT("Screenshot written: %s"), *Path);
		}
	}
}

int32 UGameEngine::Shutdown()
{
	if (bShutDown)
	{
		return ExitCode;
	}
	// Set before the teardown, so a Shutdown or Tick called from within it returns at once.
	bShutDown = true;
	if (!bStarted)
	{
		return ExitCode;
	}
	UE_LOG(LogEngine, Display, TEXT("Engine shutting down after %lld frames"), static_cast<long long>(FrameCount));
	// The world ends play while the game instance is still running, and the instance shuts down
	// before its link to the world is cut.
	World->EndPlay(EEndPlayReason::Quit);
	GameInstance->Shutdown();
	GameInstance->SetWorld(nullptr);
	World->MarkAsGarbage();
	World = nullptr;
	RemoveFromRoot();
	return ExitCode;
}

void UGameEngine::RequestExit(int32 InExitCode)
{
	// The first request wins: an exit with 3 followed by one with 0 still returns 3.
	if (bExitRequested)
	{
		return;
	}
	bExitRequested = true;
	ExitCode = InExitCode;
	if (InExitCode == 0)
	{
		UE_LOG(LogEngine, Display, TEXT("Quit requested"));
	}
	else
	{
		UE_LOG(LogEngine, Display, TEXT("Quit requested with exit code %d"), InExitCode);
	}
}

bool UGameEngine::SetFixedFrameRate(float FramesPerSecond)
{
	// A refused rate leaves the previous one in force, as does a refused step in
	// SetFixedDeltaTime.
	if (!std::isfinite(FramesPerSecond) || !(FramesPerSecond > 0.0f))
	{
		return false;
	}
	FrameRate.FixedFrameRate = FramesPerSecond;
	return true;
}

bool UGameEngine::SetFixedDeltaTime(double Seconds)
{
	if (!std::isfinite(Seconds) || !(Seconds > 0.0))
	{
		return false;
	}
	FrameRate.FixedDeltaSeconds = Seconds;
	return true;
}

void UGameEngine::SetMaxFPS(float FramesPerSecond)
{
	// Unlike the fixed rate, an unusable limit is not refused but turns limiting off.
	FrameRate.MaxFPS = std::isfinite(FramesPerSecond) && FramesPerSecond > 0.0f ? FramesPerSecond : 0.0f;
}

void UGameEngine::SetVSyncEnabled(bool bEnabled)
{
	bVSyncEnabled = bEnabled;
	if (Renderer != nullptr)
	{
		Renderer->SetVSyncEnabled(bEnabled);
	}
}

void UGameEngine::RequestScreenshot(const FString& Path)
{
	if (Path.IsEmpty())
	{
		UE_LOG(LogEngine, Warning, TEXT("Screenshot request without a path ignored"));
		return;
	}
	PendingScreenshots.Add(Path);
}

FViewportSize UGameEngine::GetViewportSize() const
{
	// Without a renderer, the size from the options stands in.
	return Renderer != nullptr ? Renderer->GetViewportSize() : FViewportSize{Options.ResX, Options.ResY};
}

bool UGameEngine::SetViewportSize(const FViewportSize& Size)
{
	return Renderer != nullptr && Renderer->SetViewportSize(Size);
}

FString UGameEngine::GetProcessorBrand() const
{
	return FPlatformInfo::GetProcessorBrand();
}

FString UGameEngine::GetAdapterDescription() const
{
	return Renderer != nullptr ? Renderer->GetAdapterDescription() : FString(TEXT("None (no renderer)"));
}

uint64 UGameEngine::GetWorkingSetBytes() const
{
	return FPlatformInfo::GetWorkingSetBytes();
}
