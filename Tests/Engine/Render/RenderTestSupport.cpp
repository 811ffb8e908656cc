/*
 * Builds the world that render tests draw and reads back the result. StartEngine creates the GL
 * renderer, hands it to a new engine with the test game mode, and keeps plain pointers for the
 * tests; PlaceCamera and the spawn helpers then fill the world, and RenderFrame ticks once and
 * captures the picture. StartEngine has to succeed before the other fixture helpers are of use,
 * and TearDown copes with a start that stopped early.
 */
#include "Engine/Render/RenderTestSupport.h"

#include "CoreUObject/Reflection.h"
#include "Engine/AssetRegistry.h"
#include "Engine/Canvas.h"
#include "Engine/DirectionalLight.h"
#include "Engine/DirectionalLightComponent.h"
#include "Engine/MaterialInstanceDynamic.h"
#include "Engine/PlayerController.h"
#include "Engine/SkyLight.h"
#include "Engine/SkyLightComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"

#include <algorithm>
#include <cstdlib>

BEGIN_CLASS(ARenderTestPawn, "/Script/RenderTests")
FIELD_NOSAVE(Camera)
END_CLASS()
BEGIN_CLASS(ARenderTestHUD, "/Script/RenderTests")
END_CLASS()
BEGIN_CLASS(ARenderTestGameMode, "/Script/RenderTests")
END_CLASS()

ARenderTestPawn::ARenderTestPawn()
{
	Camera = CreateDefaultSubobject<UCameraComponent>(FName(TEXT("Camera")));
	// Otherwise the controller's yaw would replace the rotation that PlaceCamera gives the actor.
	bUseControllerRotationYaw = false;
}

void ARenderTestHUD::DrawHUD()
{
	// A test that sets no OnDraw gets an empty HUD, which the draw call count in the scene tests
	// relies on.
	if (OnDraw && Canvas != nullptr)
	{
		OnDraw(*this, *Canvas);
	}
}

ARenderTestGameMode::ARenderTestGameMode()
{
	DefaultPawnClass = ARenderTestPawn::StaticClass();
	HUDClass = ARenderTestHUD::StaticClass();
}

FRenderLogCapture::FRenderLogCapture()
{
	// The log has one sink and one stdout switch, and the destructor resets both without restoring
	// earlier values, so two captures must not overlap.
	FLog::SetStdoutEnabled(false);
	FLog::SetSink(&FRenderLogCapture::Receive, this);
}

FRenderLogCapture::~FRenderLogCapture()
{
	FLog::SetSink(nullptr, nullptr);
	FLog::SetStdoutEnabled(true);
}

bool FRenderLogCapture::Contains(const FString& Text) const
{
	for (const FString& Line : Lines)
	{
		if (Line.Contains(Text))
		{
			return true;
		}
	}
	return false;
}

void FRenderLogCapture::Receive(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Line, void* User)
{
	// The sink is a plain function, so the capture object travels through User.
	if (Verbosity == ELogVerbosity::Error || Verbosity == ELogVerbosity::Warning)
	{
		static_cast<FRenderLogCapture*>(User)->Lines.Add(Line);
	}
}

namespace RenderTest
{
FColor ToDisplayed(const FLinearColor& Color)
{
	return Color.ToFColor(true);
}

int32 ColorDistance(const FColor& A, const FColor& B)
{
	// The channels are promoted to int before subtracting, so the differences can be negative;
	// alpha is ignored. (255, 0, 0) against (250, 10, 0) gives 10.
	return std::max({std::abs(A.R - B.R), std::abs(A.G - B.G), std::abs(A.B - B.B)});
}

std::string Describe(const FColor& Color)
{
	return Color.ToString().ToUtf8();
}

AStaticMeshActor* SpawnTintedCube(UWorld& World, const FVector& Location, const FVector& SizeCm,
	const FLinearColor& Tint, const FRotator& Rotation)
{
	AStaticMeshActor* Actor = World.SpawnActor<AStaticMeshActor>(Location, Rotation);
	UStaticMeshComponent* Mesh = Actor->GetStaticMeshComponent();
	Mesh->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Cube.Cube")));
	// The basic cube is 100 cm wide, so a 300 cm side becomes a scale of 3.
	Mesh->SetRelativeScale3D(SizeCm * 0.01);
	UMaterialInterface* Base =
		LoadObject<UMaterialInterface>(nullptr, TEXT("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial"));
	// Each cube gets its own instance; setting the tint on the shared base would recolour every
	// cube.
	UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Base, Mesh);
	Instance->SetVectorParameterValue(FName(TEXT("Tint")), Tint);
	Mesh->SetMaterial(0, Instance);
	return Actor;
}

void SpawnWhiteLights(UWorld& World, const FRotator& SunRotation, float SunIntensity, float SkyIntensity)
{
	ADirectionalLight* Sun = World.SpawnActor<ADirectionalLight>(FVector(0.0, 0.0, 10000.0), SunRotation);
	Sun->GetComponent()->SetIntensity(SunIntensity);
	Sun->GetComponent()->SetLightColor(FLinearColor::White, false);
	ASkyLight* Sky = World.SpawnActor<ASkyLight>();
	Sky->GetLightComponent()->SetIntensity(SkyIntensity);
	// Lets faces that point downward receive sky light too.
	Sky->GetLightComponent()->bLowerHemisphereIsBlack = false;
}
} // namespace RenderTest

void FRenderEngineTest::TearDown()
{
	// Engine is still null when the renderer could not be created; the object system is shut down
	// either way, and after the engine because the engine is one of its objects.
	if (Engine != nullptr)
	{
		Engine->Shutdown();
	}
	ShutdownObjectSystem();
}

// A failed ASSERT returns from this function only, so callers must check HasFatalFailure before
// they touch World or the player.
void FRenderEngineTest::StartEngine(int32 Width, int32 Height)
{
	FGLRendererSettings Settings;
	Settings.Size = FViewportSize{Width, Height};
	Settings.bOffscreen = true;
	FString Error;
	std::unique_ptr<FGLRenderer> Created = FGLRenderer::Create(Settings, &Error);
	ASSERT_NE(Created, nullptr) << "OpenGL 3.3 could not start on SDL's offscreen driver (Mesa EGL): "
								<< Error.ToUtf8();
	// Taken before ownership moves into the engine's parameters; the pointer is not to be used
	// after the engine shuts down.
	Renderer = Created.get();
	Engine = NewObject<UGameEngine>();
	FEngineStartupParams Params;
	Params.Options.bUnpaced = true;
	Params.Options.ResX = Width;
	Params.Options.ResY = Height;
	Params.Clock = &Clock;
	Params.GameModeClass = ARenderTestGameMode::StaticClass();
	Params.Renderer = std::move(Created);
	ASSERT_TRUE(Engine->Start(std::move(Params)));
	World = Engine->GetWorld();
	ASSERT_NE(GetHUD(), nullptr);
}

APlayerController* FRenderEngineTest::GetPlayer() const
{
	return World != nullptr ? World->GetFirstPlayerController() : nullptr;
}

ARenderTestHUD* FRenderEngineTest::GetHUD() const
{
	APlayerController* Player = GetPlayer();
	return Player != nullptr ? Cast<ARenderTestHUD>(Player->GetHUD()) : nullptr;
}

void FRenderEngineTest::PlaceCamera(const FVector& Location, const FRotator& Rotation, float FieldOfViewDeg)
{
	ARenderTestPawn* Pawn = Cast<ARenderTestPawn>(GetPlayer()->GetPawn());
	ASSERT_NE(Pawn, nullptr);
	Pawn->SetActorLocationAndRotation(Location, Rotation);
	Pawn->Camera->SetFieldOfView(FieldOfViewDeg);
}

FRenderImage FRenderEngineTest::RenderFrame()
{
	Engine->Tick();
	FRenderImage Image;
	// EXPECT, because ASSERT cannot be used in a function that returns a value; after a failed
	// capture the caller gets the image as it stands.
	EXPECT_TRUE(Renderer->CaptureLastFrame(Image));
	return Image;
}
