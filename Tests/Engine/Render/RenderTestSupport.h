#pragma once

// Shared pieces of the render tests. The GL renderer runs on SDL's offscreen driver (Mesa's llvmpipe without a
// display); where GL cannot start the tests fail and say why, they never skip. Worlds are built in code: tinted
// basic-shape blocks, lights, a camera pawn placed by hand, and a HUD whose drawing each test supplies.

#include "Core/Array.h"
#include "Core/Function.h"
#include "Core/LinearColor.h"
#include "Core/Logging.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"
#include "CoreUObject/GarbageCollection.h"
#include "Engine/CameraComponent.h"
#include "Engine/FrameClock.h"
#include "Engine/GameEngine.h"
#include "Engine/GameModeBase.h"
#include "Engine/HUD.h"
#include "Engine/Pawn.h"
#include "Engine/World.h"
#include "Render/GLRenderer.h"
#include "Render/RenderImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

class AStaticMeshActor;
class UCanvas;

// A pawn that is a camera: the view is exactly the actor's place and rotation.
class ARenderTestPawn : public APawn
{
	DECLARE_CLASS(ARenderTestPawn, APawn)

public:
	ARenderTestPawn();

	UCameraComponent* Camera = nullptr;
};

// A HUD that runs whatever the test hands it.
class ARenderTestHUD : public AHUD
{
	DECLARE_CLASS(ARenderTestHUD, AHUD)

public:
	TFunction<void(AHUD&, UCanvas&)> OnDraw;
	void DrawHUD() override;
};

class ARenderTestGameMode : public AGameModeBase
{
	DECLARE_CLASS(ARenderTestGameMode, AGameModeBase)

public:
	ARenderTestGameMode();
};

// Reads return Now and sleeps move it, so no test depends on the wall clock.
class FRenderTestClock final : public IFrameClock
{
public:
	double Now = 100.0;
	double GetSeconds() override { return Now; }
	void SleepSeconds(double Seconds) override { Now += Seconds; }
};

// Keeps warning and error lines of every category (off stdout while it lives), for deliberate failures.
class FRenderLogCapture
{
public:
	FRenderLogCapture();
	~FRenderLogCapture();
	FRenderLogCapture(const FRenderLogCapture&) = delete;
	FRenderLogCapture& operator=(const FRenderLogCapture&) = delete;

	// The warning and error lines received so far.
	const TArray<FString>& GetLines() const { return Lines; }
	bool Contains(const FString& Text) const;

private:
	static void Receive(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Line, void* User);

	TArray<FString> Lines;
};

namespace RenderTest
{
// The sRGB bytes a display-linear colour is shown as.
FColor ToDisplayed(const FLinearColor& Color);
// Largest difference of R, G and B.
int32 ColorDistance(const FColor& A, const FColor& B);
std::string Describe(const FColor& Color);
// A block of the basic cube, Size centimetres on each side, tinted through a dynamic instance of the basic-shape
// material, as the game's shape helper makes them.
AStaticMeshActor* SpawnTintedCube(UWorld& World, const FVector& Location, const FVector& SizeCm,
	const FLinearColor& Tint, const FRotator& Rotation = FRotator::ZeroRotator);
// A white sun along Rotation's forward vector and a white sky light.
void SpawnWhiteLights(UWorld& World, const FRotator& SunRotation, float SunIntensity, float SkyIntensity);
} // namespace RenderTest

// A UGameEngine running the GL renderer offscreen on a scripted clock, with the test game mode: a camera pawn
// and the test HUD.
class FRenderEngineTest : public testing::Test
{
protected:
	void TearDown() override;

	// Starts the engine at Width x Height; the test fails (saying why) when GL cannot start.
	void StartEngine(int32 Width, int32 Height);
	// Puts the camera at Location looking along Rotation with a horizontal field of view.
	void PlaceCamera(const FVector& Location, const FRotator& Rotation, float FieldOfViewDeg = 90.0f);
	ARenderTestHUD* GetHUD() const;
	APlayerController* GetPlayer() const;
	// Runs one frame and reads the presented picture.
	FRenderImage RenderFrame();

	FRenderTestClock Clock;
	UGameEngine* Engine = nullptr;
	UWorld* World = nullptr;
	FGLRenderer* Renderer = nullptr;
};
