#pragma once

// Actor, component, game mode, controller and game instance classes for the world tests. Each writes what
// happens to it ("<Name>.Tick", "<Name>.BeginPlay", ...) into the test event log, which every test clears in
// its set-up. Names are the objects' names unless Label is set.

#include "Core/Function.h"
#include "Engine/Actor.h"
#include "Engine/ActorComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/GameModeBase.h"
#include "Engine/HUD.h"
#include "Engine/Pawn.h"
#include "Engine/PlayerController.h"
#include "Engine/Engine/WorldTestFixture.h"

class IFrameClock;

// The one log the test classes write into (cleared by each test).
FEventLog& GetTestEventLog();

class UTestTickComponent : public UActorComponent
{
	DECLARE_CLASS(UTestTickComponent, UActorComponent)

public:
	UTestTickComponent();
	FString Label;
	float LastDeltaSeconds = -1.0f;
	void TickComponent(float DeltaSeconds) override;
};

class ATestTickActor : public AActor
{
	DECLARE_CLASS(ATestTickActor, AActor)

public:
	ATestTickActor();

	FString Label;
	int32 TickCount = 0;
	float LastDeltaSeconds = -1.0f;
	TArray<float> Deltas;
	// Called at the end of each Tick (spawning, destroying, pausing from inside a tick).
	TFunction<void(ATestTickActor&)> OnTick;

	void BeginPlay() override;
	void EndPlay(EEndPlayReason Reason) override;
	void Tick(float DeltaSeconds) override;

	FString GetLabel() const;
	// Logs "<Label>.Timer" (a timer target).
	void OnTimer();
};

// A tick actor that owns a ticking component made in its constructor.
class ATestComponentActor : public ATestTickActor
{
	DECLARE_CLASS(ATestComponentActor, ATestTickActor)

public:
	ATestComponentActor();
	UTestTickComponent* Ticker = nullptr;
};

class ATestPawn : public APawn
{
	DECLARE_CLASS(ATestPawn, APawn)

public:
	ATestPawn();
	UTestTickComponent* Movement = nullptr;
	void BeginPlay() override;
	void EndPlay(EEndPlayReason Reason) override;
	void Tick(float DeltaSeconds) override;
};

class ATestPlayerController : public APlayerController
{
	DECLARE_CLASS(ATestPlayerController, APlayerController)

public:
	ATestPlayerController();
	void BeginPlay() override;
	void EndPlay(EEndPlayReason Reason) override;
	void Tick(float DeltaSeconds) override;
	void ProcessPlayerInput(float DeltaSeconds, bool bGamePaused) override;
};

class ATestHUD : public AHUD
{
	DECLARE_CLASS(ATestHUD, AHUD)

public:
	void DrawHUD() override;
};

class ATestGameMode : public AGameModeBase
{
	DECLARE_CLASS(ATestGameMode, AGameModeBase)

public:
	ATestGameMode();
	void BeginPlay() override;
	void EndPlay(EEndPlayReason Reason) override;
	void Tick(float DeltaSeconds) override;
	void DeferredStart();
	TArray<float> Deltas;
	int64 DeferredStartFrame = -1;
};

class UTestGameInstance : public UGameInstance
{
	DECLARE_CLASS(UTestGameInstance, UGameInstance)

public:
	void Init() override;
	void Shutdown() override;
	bool bWorldExistedAtInit = false;
};
