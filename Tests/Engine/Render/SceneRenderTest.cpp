/*
 * Compares rendered pixels with colours computed on the CPU. Each test fills the world, renders a
 * frame, projects a known world point to its pixel and compares that pixel with what the
 * renderer's own lighting data predicts, or with a raw debug colour. Frame statistics back this up
 * by counting batches, culled instances and draw calls. Lighting, statistics and the background
 * colour describe the last frame, so they are read after RenderFrame. The camera that SetUp places
 * and the view that GetView describes must stay the same, or the probes land on the wrong pixels.
 */
#include "Render/GLRenderer.h"

#include "Core/LinearColor.h"
#include "Core/MathUtility.h"
#include "Engine/AssetRegistry.h"
#include "Engine/DrawDebugHelpers.h"
#include "Engine/Material.h"
#include "Engine/SceneView.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"
#include "Render/SceneLighting.h"
#include "Engine/Render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace RenderTest;

constexpr int32 ViewWidth = 320;
constexpr int32 ViewHeight = 180;
// Half-float targets and the GPU's own float maths stay within a couple of steps of the CPU formulas.
constexpr int32 ColorTolerance = 3;
const FRotator SunRotation(-40.0, 20.0, 0.0); // behind the camera, so the faces it sees are lit

// One block and the tint it should show; Name labels failures. The blocks are placed so that none
// covers the face centre of another.
struct FCubeCase
{
	const char* Name;
	FVector Location;
	FVector SizeCm;
	FRotator Rotation;
	FLinearColor Tint;
};

const FCubeCase CubeCases[] = {
	{"Red", FVector(600.0, -150.0, 0.0), FVector(100.0), FRotator::ZeroRotator, FLinearColor(0.8f, 0.1f, 0.1f)},
	{"Green", FVector(600.0, 150.0, 0.0), FVector(100.0), FRotator::ZeroRotator, FLinearColor(0.1f, 0.7f, 0.2f)},
	{"FarBlue", FVector(2500.0, 0.0, 300.0), FVector(300.0), FRotator::ZeroRotator, FLinearColor(0.1f, 0.2f, 0.9f)},
	{"TurnedSlab", FVector(900.0, 0.0, -250.0), FVector(40.0, 300.0, 100.0), FRotator(0.0, 30.0, 0.0),
		FLinearColor(0.75f, 0.42f, 0.08f)},
	{"BaseFloorColour", FVector(700.0, 0.0, 200.0), FVector(80.0), FRotator::ZeroRotator,
		FLinearColor(0.055f, 0.09f, 0.11f)},
};

class FSceneRenderTest : public FRenderEngineTest
{
protected:
	void SetUp() override
	{
		StartEngine(ViewWidth, ViewHeight);
		// Stops here when the engine did not start, since PlaceCamera would go through a null
		// player.
		ASSERT_FALSE(HasFatalFailure());
		PlaceCamera(FVector::ZeroVector, FRotator::ZeroRotator, 90.0f);
		SpawnWhiteLights(*World, SunRotation, 2.0f, 0.65f);
	}

	// Rebuilds the camera of SetUp on the CPU. With 90 degrees across 320 pixels, one unit
	// sideways at depth one is 160 pixels.
	FSceneView GetView() const
	{
		FRenderView View;
		View.Location = FVector::ZeroVector;
		View.FieldOfViewDeg = 90.0f;
		View.bValid = true;
		return FSceneView(View, FViewportSize{ViewWidth, ViewHeight});
	}

	// Truncation picks the pixel that contains the point. (550, -150, 0) lands at X = 160 - 150 /
	// 550 * 160 = 116.4 and Y = 90, so pixel (116, 90) is read.
	FColor PixelAt(const FRenderImage& Image, const FVector& World) const
	{
		FVector2D Screen;
		EXPECT_TRUE(GetView().ProjectWorldToScreen(World, Screen));
		return Image.GetPixel(static_cast<int32>(Screen.X), static_cast<int32>(Screen.Y));
	}

	// Where nothing is drawn the frame shows the fog colour, taken here from the lighting of the
	// last rendered frame.
	FColor BackgroundColor() const { return ToDisplayed(Renderer->GetLastLighting().FogColor); }
};

TEST_F(FSceneRenderTest, TintedCubesShowTheirLitTintAtTheirProjectedPixel)
{
	for (const FCubeCase& Case : CubeCases)
	{
		SpawnTintedCube(*World, Case.Location, Case.SizeCm, Case.Tint, Case.Rotation);
	}
	const FRenderImage Image = RenderFrame();
	ASSERT_TRUE(Image.IsValid());
	const FSceneLighting& Lighting = Renderer->GetLastLighting();
	// The sun is the one entry in the light list; the sky light is reported through its own flag.
	ASSERT_EQ(Lighting.NumLights, 1);
	EXPECT_TRUE(Lighting.Lights[0].Direction.Equals(SunRotation.GetForwardVector(), 1e-6));
	EXPECT_TRUE(Lighting.bHasSkyLight);
	for (const FCubeCase& Case : CubeCases)
	{
		SCOPED_TRACE(Case.Name);
		// The centre of the face turned to the camera: its normal is the cube's -X axis.
		const FVector Normal = Case.Rotation.RotateVector(FVector(-1.0, 0.0, 0.0));
		// Half the depth of the block along its normal. Red gives (550, -150, 0); the slab, turned
		// by 30 degrees, has the normal (-0.87, -0.5, 0) and gives about (882.7, -10, -250).
		const FVector FaceCenter = Case.Location + Normal * (Case.SizeCm.X * 0.5);
		// The camera stands at the origin, so the length of FaceCenter is its distance from the
		// eye.
		const FColor Expected = ToDisplayed(Lighting.ShadeLit(Case.Tint, Normal, FaceCenter.Size()));
		const FColor Shown = PixelAt(Image, FaceCenter);
		EXPECT_LE(ColorDistance(Shown, Expected), ColorTolerance)
			<< "shown " << Describe(Shown) << ", expected " << Describe(Expected);
	}
	// No cube reaches this corner of the view.
	EXPECT_LE(ColorDistance(Image.GetPixel(2, 2), BackgroundColor()), ColorTolerance);
}

// Covers both ways to hide a mesh, on the actor and on the component. The probes at X = 450 are
// the centres of the front faces, 50 cm before the cube centres.
TEST_F(FSceneRenderTest, HiddenActorsAndInvisibleComponentsAreNotDrawn)
{
	AStaticMeshActor* HiddenActor =
		SpawnTintedCube(*World, FVector(500.0, -100.0, 0.0), FVector(100.0), FLinearColor::Red);
	HiddenActor->SetActorHiddenInGame(true);
	AStaticMeshActor* InvisibleComponent =
		SpawnTintedCube(*World, FVector(500.0, 100.0, 0.0), FVector(100.0), FLinearColor::Green);
	InvisibleComponent->GetStaticMeshComponent()->SetVisibility(false);
	const FRenderImage Image = RenderFrame();
	const FColor Background = BackgroundColor();
	EXPECT_LE(ColorDistance(PixelAt(Image, FVector(450.0, -100.0, 0.0)), Background), ColorTolerance);
	EXPECT_LE(ColorDistance(PixelAt(Image, FVector(450.0, 100.0, 0.0)), Background), ColorTolerance);
	EXPECT_EQ(Renderer->GetLastFrameStats().MeshInstances, 0);

	// Showing one cube again proves that the probe does hit it; without this the checks above
	// could pass on a badly aimed pixel.
	HiddenActor->SetActorHiddenInGame(false);
	const FRenderImage Shown = RenderFrame();
	EXPECT_GT(ColorDistance(PixelAt(Shown, FVector(450.0, -100.0, 0.0)), Background), 20);
}

// Every cube has its own material instance, yet a single batch is expected, so differing tints
// must not split the draw.
TEST_F(FSceneRenderTest, ThousandsOfBlocksShareOneInstancedDrawAndBlocksBehindTheViewAreCulled)
{
	constexpr int32 Columns = 40;
	constexpr int32 Rows = 30;
	for (int32 Row = 0; Row < Rows; ++Row)
	{
		for (int32 Column = 0; Column < Columns; ++Column)
		{
			const FLinearColor Tint(0.2f + 0.02f * Column, 0.3f, 0.2f + 0.02f * Row);
			// The grid spans Y from -1200 to 1140 and Z from -900 to 840. At depth 3000 the view
			// reaches 3000 sideways and about 1687 up and down, so all 1200 blocks are inside and
			// none may be culled.
			SpawnTintedCube(*World, FVector(3000.0, (Column - Columns / 2) * 60.0, (Row - Rows / 2) * 60.0),
				FVector(50.0), Tint);
		}
	}
	constexpr int32 BehindCount = 25;
	for (int32 Index = 0; Index < BehindCount; ++Index)
	{
		// The camera looks along +X, so these blocks lie entirely behind it.
		SpawnTintedCube(*World, FVector(-500.0, Index * 60.0, 0.0), FVector(50.0), FLinearColor::Red);
	}
	RenderFrame();
	const FRenderFrameStats& Stats = Renderer->GetLastFrameStats();
	EXPECT_EQ(Stats.MeshBatches, 1);
	EXPECT_EQ(Stats.MeshInstances, Columns * Rows);
	EXPECT_EQ(Stats.CulledInstances, BehindCount);
	// Twelve triangles per cube: 1200 * 12 = 14400.
	EXPECT_EQ(Stats.Triangles, static_cast<int64>(Columns * Rows) * 12);
	// The instanced draw plus the sRGB encode; no HUD is drawn.
	EXPECT_EQ(Stats.DrawCalls, 2);
}

TEST_F(FSceneRenderTest, SkySphereShowsItsMaterialGradientBehindEverything)
{
	UMaterialInterface* SkyMaterial = LoadObject<UMaterialInterface>(nullptr, TEXT("/Game/Prototype/M_Sky.M_Sky"));
	ASSERT_NE(SkyMaterial, nullptr) << "the generated content (ContentGeneration) must provide the sky material";
	AStaticMeshActor* Sky = World->SpawnActor<AStaticMeshActor>();
	UStaticMeshComponent* SkyMesh = Sky->GetStaticMeshComponent();
	SkyMesh->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Sphere.Sphere")));
	// Large enough to enclose the camera and the cube, so the sphere is seen from inside.
	SkyMesh->SetRelativeScale3D(FVector(15000.0));
	SkyMesh->SetMaterial(0, SkyMaterial);
	SpawnTintedCube(*World, FVector(600.0, 0.0, 0.0), FVector(100.0), FLinearColor::Red);

	const FRenderImage Image = RenderFrame();
	const FSceneLighting& Lighting = Renderer->GetLastLighting();
	FLinearColor Zenith;
	// The expected zenith is read from the material, which shows that the renderer took its sky
	// colours from there.
	ASSERT_TRUE(SkyMaterial->GetVectorParameterValue(FName(TEXT("ZenithColor")), Zenith));
	EXPECT_TRUE(Lighting.SkyZenith.Equals(Zenith));
	const FSceneView View = GetView();
	struct FPixel
	{
		int32 X;
		int32 Y;
	};
	// The last pixel looks below the horizon, the others above it, and all four miss the cube in
	// the middle of the picture.
	const FPixel SkyPixels[] = {{10, 10}, {160, 20}, {300, 60}, {40, 170}};
	for (const FPixel& Pixel : SkyPixels)
	{
		SCOPED_TRACE(::testing::Message() << "pixel " << Pixel.X << "," << Pixel.Y);
		// Turns a pixel centre into a ray with a forward part of one. Pixel (10, 10) gives Right =
		// (10.5 - 160) / 160 = -0.93 and Up = 79.5 / 160 = 0.50; the sign flips because screen Y
		// grows downward. The direction is passed on without being normalised.
		const double Right = (Pixel.X + 0.5 - ViewWidth * 0.5) / View.PixelsPerUnitDepth;
		const double Up = -(Pixel.Y + 0.5 - ViewHeight * 0.5) / View.PixelsPerUnitDepth;
		const FVector Direction = View.Forward + View.Right * Right + View.Up * Up;
		const FColor Expected = ToDisplayed(Lighting.ShadeSky(Direction));
		EXPECT_LE(ColorDistance(Image.GetPixel(Pixel.X, Pixel.Y), Expected), ColorTolerance)
			<< "shown " << Describe(Image.GetPixel(Pixel.X, Pixel.Y)) << ", expected " << Describe(Expected);
	}
	const FVector Normal(-1.0, 0.0, 0.0);
	const FColor CubeExpected = ToDisplayed(Lighting.ShadeLit(FLinearColor::Red, Normal, 550.0));
	EXPECT_LE(ColorDistance(PixelAt(Image, FVector(550.0, 0.0, 0.0)), CubeExpected), ColorTolerance);
	// One batch for the sphere and one for the cube.
	EXPECT_EQ(Renderer->GetLastFrameStats().MeshBatches, 2);
}

TEST_F(FSceneRenderTest, DebugLinesCirclesAndSpheresAreDrawnWithDepthAndLifetime)
{
	// On the line of sight to the red line's point (500, 60, -60).
	SpawnTintedCube(*World, FVector(300.0, 36.0, -36.0), FVector(40.0), FLinearColor::White);
	const FColor Red(255, 0, 0);
	const FColor Cyan(0, 255, 255);
	const FColor Yellow(255, 255, 0);
	// Passes behind the cube: hidden there while depth-tested.
	DrawDebugLine(World, FVector(500.0, -200.0, -60.0), FVector(500.0, 200.0, -60.0), Red, false, -1.0f, 0, 4.0f);
	// Starts behind the camera: only the part in front of the near plane is drawn.
	DrawDebugLine(World, FVector(-200.0, -50.0, 40.0), FVector(400.0, -50.0, 40.0), Yellow, false, -1.0f, 0, 3.0f);
	// The two axes put the circle in the YZ plane, facing the camera, so (800, 100, 150) lies on
	// it and its centre stays empty.
	DrawDebugCircle(World, FVector(800.0, 0.0, 150.0), 100.0, 32, Cyan, false, -1.0f, 0, 3.0f, FVector(0.0, 1.0, 0.0),
		FVector(0.0, 0.0, 1.0));
	DrawDebugSphere(World, FVector(700.0, 250.0, 0.0), 60.0, 16, Cyan, false, -1.0f, 0, 2.0f);
	const FRenderImage Image = RenderFrame();
	const FColor Background = BackgroundColor();
	// Debug colours are compared with their raw values, so lighting and fog must not change them.
	EXPECT_LE(ColorDistance(PixelAt(Image, FVector(500.0, -100.0, -60.0)), Red), 2);
	EXPECT_GT(ColorDistance(PixelAt(Image, FVector(500.0, 60.0, -60.0)), Red), 60) << "the cube hides the line";
	EXPECT_LE(ColorDistance(PixelAt(Image, FVector(300.0, -50.0, 40.0)), Yellow), 2);
	EXPECT_LE(ColorDistance(PixelAt(Image, FVector(800.0, 100.0, 150.0)), Cyan), 2);
	EXPECT_LE(ColorDistance(PixelAt(Image, FVector(800.0, 0.0, 150.0)), Background), ColorTolerance);
	// The top of the sphere, 60 cm above its centre.
	EXPECT_LE(ColorDistance(PixelAt(Image, FVector(700.0, 250.0, 60.0)), Cyan), 2);
	// The circle alone has 32 segments; the lines and the sphere must add to that.
	EXPECT_GT(Renderer->GetLastFrameStats().DebugSegments, 32);

	// One-frame requests are gone in the next frame; an on-top line shows through the cube.
	DrawDebugLine(World, FVector(500.0, -200.0, -60.0), FVector(500.0, 200.0, -60.0), Red, false, -1.0f, 1, 4.0f);
	const FRenderImage OnTop = RenderFrame();
	EXPECT_LE(ColorDistance(PixelAt(OnTop, FVector(500.0, 60.0, -60.0)), Red), 2);
	EXPECT_GT(ColorDistance(PixelAt(OnTop, FVector(300.0, -50.0, 40.0)), Yellow), 60);
}

TEST_F(FSceneRenderTest, TimedDebugLineStaysForItsLifetime)
{
	const FColor Green(0, 255, 0);
	const FVector Probe(500.0, 0.0, -60.0);
	DrawDebugLine(World, FVector(500.0, -200.0, -60.0), FVector(500.0, 200.0, -60.0), Green, false, 1.0f, 0, 4.0f);
	const bool ExpectedShown[] = {true, true, true, false};
	for (int32 Frame = 0; Frame < 4; ++Frame)
	{
		SCOPED_TRACE(::testing::Message() << "frame " << Frame);
		const FRenderImage Image = RenderFrame();
		// Comparing two booleans checks presence and absence with the same line.
		EXPECT_EQ(ColorDistance(PixelAt(Image, Probe), Green) <= 2, ExpectedShown[Frame]);
		Clock.Now += 0.6;
	}
}
} // namespace
