/*
 * Gives the executable a minimal game mode: the constructor selects a plain APawn as the default
 * pawn, and BeginPlay logs a notice and then lights the world with one directional light and one
 * sky light.
 */
#include "Launch/PlaceholderGameMode.h"

#include "CoreUObject/Reflection.h"
#include "Engine/DirectionalLight.h"
#include "Engine/DirectionalLightComponent.h"
#include "Engine/Pawn.h"
#include "Engine/SkyLight.h"
#include "Engine/World.h"
#include "Launch/LaunchLog.h"

KV_BEGIN_CLASS(APlaceholderGameMode, "/Script/Launch")
KV_END_CLASS()

namespace
{
// Where the placeholder's sun sits and how it is turned (degrees): high, slanting down.
constexpr double SunHeightCm = 10000.0;
constexpr double SunPitchDeg = -55.0;
constexpr double SunYawDeg = -35.0;
} // namespace

APlaceholderGameMode::APlaceholderGameMode()
{
	DefaultPawnClass = APawn::StaticClass();
}

void APlaceholderGameMode::BeginPlay()
{
	Super::BeginPlay();
	UE_LOG(LogLaunch, Display, TEXT("No game module is linked: running the placeholder game mode"));
	UWorld* World = GetWorld();
	// Without a world there is nowhere to spawn the lights, so only the base class's start and the
	// log line take place.
	if (World == nullptr)
	{
		return;
	}
	World->SpawnActor<ADirectionalLight>(FVector(0.0, 0.0, SunHeightCm), FRotator(SunPitchDeg, SunYawDeg, 0.0));
	World->SpawnActor<ASkyLight>();
}
