/*
 * Supplies the actors, component, pawn, controller, HUD, game mode and game instance that the
 * world tests run, with callbacks that append a named line to one shared log. Tests compare that
 * log with an expected list, so the place of each log call relative to the base class call
 * matters: start and tick callbacks log after the base class has run, end-of-play callbacks before
 * it. Starting an engine with ATestGameMode brings in the matching pawn, controller and HUD
 * through the classes its constructor picks. The log outlives any single engine, so a test has to
 * clear it before it reads it.
 */
#include "Engine/Engine/TestActors.h"

#include "CoreUObject/Reflection.h"
#include "Engine/World.h"

BEGIN_CLASS(UTestTickComponent, "/Script/EngineTests")
END_CLASS()
BEGIN_CLASS(ATestTickActor, "/Script/EngineTests")
END_CLASS()
BEGIN_CLASS(ATestComponentActor, "/Script/EngineTests")
FIELD_NOSAVE(Ticker)
END_CLASS()
BEGIN_CLASS(ATestPawn, "/Script/EngineTests")
FIELD_NOSAVE(Movement)
END_CLASS()
BEGIN_CLASS(ATestPlayerController, "/Script/EngineTests")
END_CLASS()
BEGIN_CLASS(ATestHUD, "/Script/EngineTests")
END_CLASS()
BEGIN_CLASS(ATestGameMode, "/Script/EngineTests")
END_CLASS()
BEGIN_CLASS(UTestGameInstance, "/Script/EngineTests")
END_CLASS()

FEventLog& GetTestEventLog()
{
	// Built on the first call and kept until the process ends, so lines from an earlier test stay
	// until Clear is called.
	static FEventLog Log;
	return Log;
}

namespace
{
const TCHAR* ReasonText(EEndPlayReason Reason)
{
	switch (Reason)
	{
		case EEndPlayReason::Destroyed:
			return TEXT("Destroyed");
		case EEndPlayReason::LevelTransition:
			return TEXT("LevelTransition");
		case EEndPlayReason::RemovedFromWorld:
			return TEXT("RemovedFromWorld");
		case EEndPlayReason::Quit:
			return TEXT("Quit");
	}
	// Reached only for a value outside the four cases; the log line is still written, and a
	// comparison with an expected reason fails visibly.
	return TEXT("?");
}
} // namespace

UTestTickComponent::UTestTickComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
}

void UTestTickComponent::TickComponent(float DeltaSeconds)
{
	LastDeltaSeconds = DeltaSeconds;
	// An empty Label falls back to the object's name; with Label "First.Comp" the line is
	// "First.Comp.Tick".
	GetTestEventLog().Add((Label.IsEmpty() ? GetName() : Label) + TEXT(".Tick"));
}

ATestTickActor::ATestTickActor()
{
	PrimaryActorTick.bCanEverTick = true;
}

FString ATestTickActor::GetLabel() const
{
	return Label.IsEmpty() ? GetName() : Label;
}

void ATestTickActor::BeginPlay()
{
	Super::BeginPlay();
	GetTestEventLog().Add(GetLabel() + TEXT(".BeginPlay"));
}

void ATestTickActor::EndPlay(EEndPlayReason Reason)
{
	GetTestEventLog().Add(GetLabel() + TEXT(".EndPlay.") + ReasonText(Reason));
	Super::EndPlay(Reason);
}

void ATestTickActor::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// Raised before OnTick runs, so a callback sees 1 during the first tick; the timer tests arm
	// their timer on that value.
	++TickCount;
	LastDeltaSeconds = DeltaSeconds;
	Deltas.Add(DeltaSeconds);
	GetTestEventLog().Add(GetLabel() + TEXT(".Tick"));
	if (OnTick)
	{
		// Kept last because the callback may destroy this actor or others; no member is touched
		// after it returns.
		OnTick(*this);
	}
}

void ATestTickActor::OnTimer()
{
	GetTestEventLog().Add(GetLabel() + TEXT(".Timer"));
}

ATestComponentActor::ATestComponentActor()
{
	Ticker = CreateDefaultSubobject<UTestTickComponent>(FName(TEXT("Ticker")));
}

ATestPawn::ATestPawn()
{
	PrimaryActorTick.bCanEverTick = true;
	Movement = CreateDefaultSubobject<UTestTickComponent>(FName(TEXT("Movement")));
	// A fixed label keeps the expected line "Pawn.Movement.Tick" independent of the object's name.
	Movement->Label = TEXT("Pawn.Movement");
}

void ATestPawn::BeginPlay()
{
	Super::BeginPlay();
	GetTestEventLog().Add("Pawn.BeginPlay");
}

void ATestPawn::EndPlay(EEndPlayReason Reason)
{
	GetTestEventLog().Add(FString(TEXT("Pawn.EndPlay.")) + ReasonText(Reason));
	Super::EndPlay(Reason);
}

void ATestPawn::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	GetTestEventLog().Add("Pawn.Tick");
}

ATestPlayerController::ATestPlayerController()
{
	PrimaryActorTick.bCanEverTick = true;
}

void ATestPlayerController::BeginPlay()
{
	Super::BeginPlay();
	GetTestEventLog().Add("Controller.BeginPlay");
}

void ATestPlayerController::EndPlay(EEndPlayReason Reason)
{
	GetTestEventLog().Add(FString(TEXT("Controller.EndPlay.")) + ReasonText(Reason));
	Super::EndPlay(Reason);
}

void ATestPlayerController::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	GetTestEventLog().Add("Controller.Tick");
}

void ATestPlayerController::ProcessPlayerInput(float DeltaSeconds, bool bGamePaused)
{
	// Neither text contains ".Tick", so a test that filters the log for tick lines drops the input
	// lines.
	GetTestEventLog().Add(bGamePaused ? "Controller.Input.Paused" : "Controller.Input");
	Super::ProcessPlayerInput(DeltaSeconds, bGamePaused);
}

void ATestHUD::DrawHUD()
{
	GetTestEventLog().Add("HUD.Draw");
}

ATestGameMode::ATestGameMode()
{
	PrimaryActorTick.bCanEverTick = true;
	DefaultPawnClass = ATestPawn::StaticClass();
	PlayerControllerClass = ATestPlayerController::StaticClass();
	HUDClass = ATestHUD::StaticClass();
}

void ATestGameMode::BeginPlay()
{
	Super::BeginPlay();
	GetTestEventLog().Add("GameMode.BeginPlay");
	// Set during BeginPlay, before the first frame, to show when a next-tick timer fires;
	// DeferredStartFrame stays -1 until then.
	GetWorld()->GetTimerManager().SetTimerForNextTick(this, &ATestGameMode::DeferredStart);
}

void ATestGameMode::DeferredStart()
{
	DeferredStartFrame = GetWorld()->GetFrameNumber();
	GetTestEventLog().Add("GameMode.DeferredStart");
}

void ATestGameMode::EndPlay(EEndPlayReason Reason)
{
	GetTestEventLog().Add(FString(TEXT("GameMode.EndPlay.")) + ReasonText(Reason));
	Super::EndPlay(Reason);
}

void ATestGameMode::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	Deltas.Add(DeltaSeconds);
	GetTestEventLog().Add("GameMode.Tick");
}

void UTestGameInstance::Init()
{
	Super::Init();
	// Sampled right after the base Init, so it records whether a world could be reached at that
	// moment, not later.
	bWorldExistedAtInit = GetWorld() != nullptr;
	GetTestEventLog().Add("GameInstance.Init");
}

void UTestGameInstance::Shutdown()
{
	GetTestEventLog().Add("GameInstance.Shutdown");
	Super::Shutdown();
}
