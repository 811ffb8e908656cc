/*
 * Starts a level in two steps, then runs it frame by frame. Begin of play reads the check
 * selection, places the lights and the sky sphere, and puts the rest off to the next tick, where
 * the mech is found or spawned, the base is built and the run ends up in a probe, an automation
 * check or the menu. The cached game instance and mech are the state these steps share: the
 * per-frame work and the last save are skipped while either is null. End of play saves before the
 * base class shuts down.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Core/CommandLine.h"
#include "Core/Logging.h"
#include "Core/Parse.h"
#include "CoreUObject/Reflection.h"
#include "Engine/AssetRegistry.h"
#include "Engine/DirectionalLight.h"
#include "Engine/DirectionalLightComponent.h"
#include "Engine/GameEngine.h"
#include "Engine/MaterialInterface.h"
#include "Engine/PlayerController.h"
#include "Engine/SkyLight.h"
#include "Engine/SkyLightComponent.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Actors/KVShapes.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/UI/KVHUD.h"
#include "Korvanthel/World/KVStartupProbe.h"

BEGIN_CLASS(AKVGameMode, "/Script/Korvanthel")
FIELD_NOSAVE(GI)
FIELD_NOSAVE(Robot)
FIELD_NOSAVE(Scenery)
FIELD_NOSAVE(Enemies)
FIELD_NOSAVE(Props)
FIELD_NOSAVE(Shots)
END_CLASS()

namespace
{
constexpr double SunHeightCm = 10000.0;
constexpr float MainSunIntensity = 2.0f;
constexpr int32 MainSunShadingPriority = 1;
constexpr float SkyLightIntensity = 0.65f;
constexpr float FillSunIntensity = 1.0f;
constexpr double SkyScale = 15000.0; // the 100 cm sphere becomes 15 km across, around every level
const FLinearColor MainSunColorSrgb(1.0f, 0.91f, 0.76f, 1.0f);
const FLinearColor FillSunColorSrgb(0.65f, 0.83f, 1.0f, 1.0f);
const FRotator MainSunRotation(-55.0, -35.0, 0.0);
const FRotator FillSunRotation(-30.0, 145.0, 0.0);

constexpr const TCHAR* SettingsSwitch = TEXT("KRVLSettingsTest");
constexpr const TCHAR* ProbeOption = TEXT("KRVLProbe=");

// Logs its own failure and returns nullptr, so callers only need to test the result before adding
// their own light settings.
ADirectionalLight* SpawnSun(UWorld& World, const FRotator& Rotation, float Intensity, const FLinearColor& ColorSrgb)
{
	ADirectionalLight* Sun = World.SpawnActor<ADirectionalLight>(FVector(0.0, 0.0, SunHeightCm), Rotation);
	if (Sun == nullptr)
	{
		UE_LOG(LogTemp, Error, TEXT("The game mode could not spawn a directional light"));
		return nullptr;
	}
	UDirectionalLightComponent* Light = Sun->GetLightComponent();
	Light->SetMobility(EComponentMobility::Movable);
	Light->SetIntensity(Intensity);
	Light->SetLightColor(ColorSrgb, true);
	return Sun;
}
} // namespace

AKVGameMode::AKVGameMode()
	: TestMetrics(MakeShared<FJsonObject>())
	, TraversalMetrics(MakeShared<FJsonObject>())
{
	DefaultPawnClass = AKVPawn::StaticClass();
	PlayerControllerClass = AKVController::StaticClass();
	HUDClass = AKVHUD::StaticClass();
	PrimaryActorTick.bCanEverTick = true;
	PrimaryActorTick.SetTickFunctionEnable(true);
}

float AKVGameMode::GetHeightUnit() const
{
	// Lengths given in H scale with this value: at the default of 350, a range of 7 H is 2450 cm.
	return Robot != nullptr ? Robot->Stats.HeightUnit : DefaultHeightUnit;
}

void AKVGameMode::BeginPlay()
{
	Super::BeginPlay();
	GI = Cast<UKVGameInstance>(GetGameInstance());
	// GI must be cached before this line; without one the selection is read as a non-automation
	// run.
	CheckSelection = FKVCheckSelection::FromCommandLine(FCommandLine::Get(), GI != nullptr && GI->bAutomation);
	SetTickableWhenPaused(CheckSelection.bTickWhilePaused);

	UWorld* World = GetWorld();
	if (World == nullptr)
	{
		// Leaving here also skips the timer below, so the deferred start is never scheduled by
		// this call.
		return;
	}
	if (ADirectionalLight* MainSun = SpawnSun(*World, MainSunRotation, MainSunIntensity, MainSunColorSrgb))
	{
		// Two directional lights exist, so the main one is given an explicit priority for forward
		// shading.
		MainSun->GetLightComponent()->ForwardShadingPriority = MainSunShadingPriority;
	}
	ASkyLight* SkyLight = World->SpawnActor<ASkyLight>();
	if (SkyLight != nullptr)
	{
		USkyLightComponent* Light = SkyLight->GetLightComponent();
		Light->SetMobility(EComponentMobility::Movable);
		Light->SetIntensity(SkyLightIntensity);
		Light->bLowerHemisphereIsBlack = false;
	}
	else
	{
		UE_LOG(LogTemp, Error, TEXT("The game mode could not spawn the sky light"));
	}
	if (ADirectionalLight* FillSun = SpawnSun(*World, FillSunRotation, FillSunIntensity, FillSunColorSrgb))
	{
		FillSun->GetLightComponent()->SetCastShadows(false);
	}

	if (AStaticMeshActor* Sky = World->SpawnActor<AStaticMeshActor>())
	{
		UStaticMeshComponent* Mesh = Sky->GetStaticMeshComponent();
		Mesh->SetMobility(EComponentMobility::Movable);
		ConfigureShapeMesh(Mesh, TEXT("Sphere"), FLinearColor(1.0f, 1.0f, 1.0f, 1.0f),
			FVector(SkyScale, SkyScale, SkyScale));
		// The sphere encloses the whole level, so its collision is switched off on both mesh and
		// actor to keep it out of movement and traces.
		Mesh->bUseDefaultCollision = false;
		static_cast<void>(Mesh->SetCollisionProfileName(FName(TEXT("NoCollision"))));
		Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Sky->SetActorEnableCollision(false);
		Sky->Tags.Add(FName(CosmeticSkyTag));
		Mesh->SetCastShadow(false);
		if (UMaterialInterface* SkyMaterial = LoadObject<UMaterialInterface>(nullptr, SkyMaterialPath))
		{
			Mesh->SetMaterial(0, SkyMaterial);
		}
	}
	else
	{
		UE_LOG(LogTemp, Error, TEXT("The game mode could not spawn the cosmetic sky"));
	}
	if (SkyLight != nullptr)
	{
		// The capture has to come after the sphere and its material are in place, or the sky light
		// would miss them.
		SkyLight->GetLightComponent()->RecaptureSky();
	}
	World->GetTimerManager().SetTimerForNextTick(this, &AKVGameMode::DeferredStart);
}

void AKVGameMode::DeferredStart()
{
	if (bDeferredStartDone)
	{
		return;
	}
	// Set before any work, so a start that fails below still counts as done and a second call does
	// not retry it.
	bDeferredStartDone = true;
	UWorld* World = GetWorld();
	if (World == nullptr)
	{
		return;
	}
	APlayerController* Player = World->GetFirstPlayerController();
	// A pawn of another class also gives nullptr here; a mech is then spawned and the player's
	// controller takes it over.
	Robot = Player != nullptr ? Cast<AKVPawn>(Player->GetPawn()) : nullptr;
	if (Robot == nullptr)
	{
		Robot = World->SpawnActor<AKVPawn>();
		if (Robot == nullptr)
		{
			UE_LOG(LogTemp, Error, TEXT("The game mode could not spawn the mech"));
			return;
		}
		if (Player != nullptr)
		{
			Player->Possess(Robot);
		}
	}

	BuildBase();
	if (GI == nullptr)
	{
		return;
	}
	// Asked from the mech, not from Player: an unpossessed mech gives nullptr, and both the
	// bindings and the menu are skipped.
	AKVController* Controller = Cast<AKVController>(Robot->GetController());
	if (Controller != nullptr)
	{
		GI->ApplyBindings(Controller);
	}
	const TCHAR* CommandLine = FCommandLine::Get();
	// Automation keeps the profile's video settings unapplied unless the settings switch is
	// present.
	if (!GI->bAutomation || FParse::Param(CommandLine, SettingsSwitch))
	{
		GI->ApplyVideoSettings(GI->Preferences.Video);
	}
	UGameEngine* Engine = World->GetEngine();
	FString ProbeName;
	// A probe ends the start-up whether or not it was written; its outcome supplies the exit code,
	// and the blocked-save test below is not reached.
	if (GI->bAutomation && FParse::Value(CommandLine, ProbeOption, ProbeName))
	{
		const FKVProbeOutcome Outcome = RunStartupProbe(*GI, ProbeName);
		if (Outcome.bWritten)
		{
			UE_LOG(LogTemp, Display, TEXT("%s"), *Outcome.LogLine);
		}
		else
		{
			UE_LOG(LogTemp, Warning, TEXT("%s"), *Outcome.LogLine);
		}
		if (Engine != nullptr)
		{
			Engine->RequestExit(Outcome.ExitCode);
		}
		return;
	}
	// Automation never reaches the menu: it either asks to exit because saving is blocked, or
	// returns and lets Tick drive the checks.
	if (GI->bAutomation)
	{
		if (GI->bSaveBlocked)
		{
			UE_LOG(LogTemp, Error, TEXT("KRVL_AUTOMATION_STARTUP_BLOCKED: %s"), *GI->SaveError);
			if (Engine != nullptr)
			{
				Engine->RequestExit();
			}
		}
		return;
	}
	if (Controller != nullptr)
	{
		Controller->OpenMenu(MissionPage);
	}
}

void AKVGameMode::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (GI == nullptr || Robot == nullptr)
	{
		return;
	}
	// Clamped at zero: with 0.01 s left and a 0.016 s frame the result is 0, not -0.006.
	StatusSeconds = StatusSeconds - DeltaSeconds > 0.0f ? StatusSeconds - DeltaSeconds : 0.0f;
	// The checks go first each frame, and their result decides whether the mission rules run at
	// all.
	if (DispatchChecks(DeltaSeconds))
	{
		RunMissionRules(DeltaSeconds);
	}
}

void AKVGameMode::EndPlay(EEndPlayReason Reason)
{
	if (GI != nullptr && Robot != nullptr && !GI->bSaveBlocked)
	{
		// Runs ahead of Super::EndPlay because the save captures the mech and the listed actors
		// from the live world.
		SaveRun(false);
	}
	if (GI != nullptr && GI->bAutomation && CheckSelection.bLive)
	{
		WriteLiveCheckpoint();
	}
	Super::EndPlay(Reason);
}
