#include "Launch/EngineLoop.h"

#include "Collision/WorldCollision.h"
#include "Core/Array.h"
#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "CoreUObject/GarbageCollection.h"
#include "Engine/GameEngine.h"
#include "Engine/SdlPlatformEvents.h"
#include "Launch/LaunchLog.h"
#include "Render/RendererFactory.h"
#include "Slate/SlateApplication.h"

std::unique_ptr<IRenderer> FEngineLoop::CreateRenderer(const FEngineOptions& Options)
{
	// A renderer that cannot start ends the start-up: a game running unseen would only confuse.
	return CreatePlatformRenderer(Options);
}

int32 FEngineLoop::Run(const TCHAR* CommandLine, const FEngineModuleStartup& Startup)
{
	// Every log line also goes to Saved/Logs/<module>.log beside the build, so a run can be read afterwards.
	const FString LogFolder = FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Logs"));
	const bool bLogFolderReady = IFileManager::Get().MakeDirectory(LogFolder, true);
	const FString LogName =
		(Startup.ModuleName.IsEmpty() ? FString(TEXT("Engine")) : Startup.ModuleName) + TEXT(".log");
	const FString LogPath = FPaths::Combine(LogFolder, LogName);
	if (!bLogFolderReady || !FLog::OpenLogFile(LogPath))
	{
		UE_LOG(LogLaunch, Warning, TEXT("Could not open the log file '%s'; logging to stdout only"), *LogPath);
	}

	TArray<FString> Warnings;
	const FEngineOptions Options = FEngineOptions::Parse(CommandLine, &Warnings);
	for (const FString& Warning : Warnings)
	{
		UE_LOG(LogLaunch, Warning, TEXT("%s"), *Warning);
	}

	UE_LOG(LogLaunch, Display, TEXT("Starting module %s (%dx%d%s%s%s)"),
		Startup.ModuleName.IsEmpty() ? TEXT("(unnamed)") : *Startup.ModuleName, Options.ResX, Options.ResY,
		Options.bNoRender ? TEXT(", no render") : TEXT(""), Options.bOffscreen ? TEXT(", offscreen") : TEXT(""),
		Options.bUnpaced ? TEXT(", unpaced") : TEXT(""));

	UGameEngine* Engine = NewObject<UGameEngine>(nullptr, UGameEngine::StaticClass(), FName(TEXT("GameEngine")));
	FEngineStartupParams Params;
	Params.Options = Options;
	Params.GameInstanceClass = Startup.GameInstanceClass;
	Params.GameModeClass = Startup.GameModeClass;
	Params.Renderer = CreateRenderer(Options);
	// The world's collision queries are answered by a mirror of its primitives, installed before play begins.
	FWorldCollision WorldCollision;
	Params.OnWorldCreated = [&WorldCollision](UWorld& World) { WorldCollision.Install(World); };
	// The widget layer (the game viewport's widget trees, laid out and painted every frame, and the interface's
	// share of the input), installed before play so that start-up code already finds the viewport.
	FSlateApplication Widgets;
	if (Engine != nullptr)
	{
		Widgets.Install(*Engine, nullptr);
	}
	if (Params.Renderer == nullptr)
	{
		UE_LOG(LogLaunch, Error, TEXT("The renderer could not start"));
	}
	if (Engine == nullptr || Params.Renderer == nullptr || !Engine->Start(std::move(Params)))
	{
		UE_LOG(LogLaunch, Error, TEXT("Start-up failed; exiting with code %d"), StartupFailedExitCode);
		Widgets.Uninstall();
		ShutdownObjectSystem();
		return StartupFailedExitCode;
	}
	// Keyboard, mouse, game controllers and window events from SDL's queue, pumped at the start of every frame.
	FSdlPlatformEvents PlatformEvents;
	Engine->SetPlatformEvents(&PlatformEvents);
	Widgets.Install(*Engine, &PlatformEvents.GetRouter());
	while (!Engine->IsExitRequested())
	{
		Engine->Tick();
	}
	const int32 ExitCode = Engine->Shutdown();
	Engine->SetPlatformEvents(nullptr);
	Widgets.GetGameViewport().RemoveAllViewportWidgets();
	Widgets.Uninstall();
	WorldCollision.Uninstall();
	UE_LOG(LogLaunch, Display, TEXT("Exiting with code %d"), ExitCode);
	ShutdownObjectSystem();
	FLog::CloseLogFile();
	return ExitCode;
}
