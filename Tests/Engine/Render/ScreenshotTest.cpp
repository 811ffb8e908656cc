/*
 * Follows a screenshot from the request to the PNG on disk and checks that refused captures leave
 * no file behind. The fixture draws two cubes and a HUD with a green marker, so one fixed pixel
 * tells whether the interface is in the picture. A request made on the engine is served by the
 * next Tick, while WriteScreenshot on the renderer saves a frame that has already been presented.
 * The last test runs without GL and manages its own renderer and object system.
 */
#include "Render/GLRenderer.h"

#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "Engine/Canvas.h"
#include "Engine/EngineOptions.h"
#include "Render/HeadlessRenderer.h"
#include "Render/PngCodec.h"
#include "Render/RendererFactory.h"
#include "Engine/Core/FileTestSupport.h"
#include "Engine/Render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace
{
using namespace RenderTest;

constexpr int32 ViewWidth = 256;
constexpr int32 ViewHeight = 144;
// Channels of 0 and 1 map to exactly 0 and 255 in sRGB, so the marker can be compared without a
// tolerance.
const FLinearColor MarkerColor(0.0f, 1.0f, 0.0f, 1.0f);

class FScreenshotTest : public FRenderEngineTest
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(Folder.IsValid());
		StartEngine(ViewWidth, ViewHeight);
		// Without this check the lines below would use a world and a HUD that may not exist.
		ASSERT_FALSE(HasFatalFailure());
		PlaceCamera(FVector::ZeroVector, FRotator::ZeroRotator, 90.0f);
		SpawnWhiteLights(*World, FRotator(-40.0, 20.0, 0.0), 2.0f, 0.65f);
		SpawnTintedCube(*World, FVector(500.0, -120.0, 0.0), FVector(100.0), FLinearColor(0.8f, 0.2f, 0.1f));
		SpawnTintedCube(*World, FVector(500.0, 120.0, 0.0), FVector(100.0), FLinearColor(0.1f, 0.3f, 0.8f));
		GetHUD()->OnDraw = [](AHUD& HUD, UCanvas& Canvas)
		{
			// Covers pixels 4 to 15 in both directions, so (8, 8) is well inside. It is anchored
			// to the top left corner and stays there when the viewport is resized.
			HUD.DrawRect(MarkerColor, 4.0f, 4.0f, 12.0f, 12.0f);
			HUD.DrawText(FString(TEXT("BASE // Equipo y mods")), FLinearColor::White, 20.0f, Canvas.ClipY - 24.0f);
		};
	}

	// The PNG at Path decoded; fails the test when it is missing or unreadable.
	FRenderImage ReadPng(const FString& Path)
	{
		TArray<uint8> Bytes;
		EXPECT_TRUE(FFileHelper::LoadFileToArray(Bytes, Path)) << Path.ToUtf8();
		EXPECT_GE(Bytes.Num(), 8);
		// EXPECT does not stop the function, so the length is tested again before eight bytes are
		// compared.
		if (Bytes.Num() >= 8)
		{
			EXPECT_EQ(std::memcmp(Bytes.GetData(), FPngCodec::Signature, 8), 0);
		}
		FRenderImage Image;
		FString Error;
		EXPECT_TRUE(FPngCodec::Decode(Bytes, Image, &Error)) << Error.ToUtf8();
		return Image;
	}

	FTempDirectory Folder;
};

TEST_F(FScreenshotTest, RequestWritesTheNextFrameWithItsInterfaceAsPng)
{
	const FString Path = Folder.Child(TEXT("Evidence/objective-0-720p-100pct.png"));
	Engine->RequestScreenshot(Path);
	EXPECT_FALSE(FPaths::FileExists(Path)) << "nothing is written before the frame";
	Engine->Tick();
	ASSERT_TRUE(FPaths::FileExists(Path)) << "written synchronously right after the frame, under exactly that name";
	EXPECT_EQ(Engine->GetNumPendingScreenshots(), 0);

	const FRenderImage Written = ReadPng(Path);
	ASSERT_EQ(Written.Width, ViewWidth);
	ASSERT_EQ(Written.Height, ViewHeight);
	FRenderImage Presented;
	// Reads the same presented frame once more; PNG is lossless, so the file must match it byte
	// for byte.
	ASSERT_TRUE(Renderer->CaptureLastFrame(Presented));
	EXPECT_EQ(Written.Pixels, Presented.Pixels);
	// The HUD is part of the picture, and the scene gives it many colours.
	EXPECT_EQ(Written.GetPixel(8, 8), MarkerColor.ToFColor(true));
	// The set drops repeated colours. A blank scene with just the flat marker would stay far below
	// the limit.
	std::set<uint32> Colors;
	for (int32 Y = 0; Y < Written.Height; ++Y)
	{
		for (int32 X = 0; X < Written.Width; ++X)
		{
			Colors.insert(Written.GetPixel(X, Y).ToPackedARGB());
		}
	}
	EXPECT_GT(Colors.size(), 20u);
	EXPECT_GT(IFileManager::Get().FileSize(Path), 1000);
}

TEST_F(FScreenshotTest, CaptureFollowsAViewportResize)
{
	// Draws one frame at the old size first, so the resize has to replace targets that were
	// already in use.
	Engine->Tick();
	ASSERT_TRUE(Engine->SetViewportSize(FViewportSize{400, 240}));
	const FString Path = Folder.Child(TEXT("resized.png"));
	Engine->RequestScreenshot(Path);
	Engine->Tick();
	const FRenderImage Written = ReadPng(Path);
	EXPECT_EQ(Written.Width, 400);
	EXPECT_EQ(Written.Height, 240);
	EXPECT_EQ(Written.GetPixel(8, 8), MarkerColor.ToFColor(true));
}

TEST_F(FScreenshotTest, RefusalsAreReportedAndWriteNothing)
{
	// Created before the first refusal so that the warnings land in the capture.
	FRenderLogCapture Log;
	// SetUp builds the scene but does not tick, so there is no frame to save yet.
	EXPECT_FALSE(Renderer->WriteScreenshot(Folder.Child(TEXT("early.png")))) << "no frame has been presented yet";
	EXPECT_FALSE(FPaths::FileExists(Folder.Child(TEXT("early.png"))));
	Engine->Tick();
	// A folder stands where the file should go.
	const FString Blocked = Folder.Child(TEXT("blocked.png"));
	// A directory of that name makes writing the file fail although a frame is available.
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(Blocked, true));
	EXPECT_FALSE(Renderer->WriteScreenshot(Blocked));
	EXPECT_FALSE(Log.GetLines().IsEmpty());
	// The engine goes on drawing and capturing afterwards.
	const FString After = Folder.Child(TEXT("after.png"));
	EXPECT_TRUE(Renderer->WriteScreenshot(After));
	EXPECT_TRUE(FPaths::FileExists(After));
}

TEST(FNoRenderScreenshot, RefusesWithAWarningAndWritesNothing)
{
	FTempDirectory Folder;
	ASSERT_TRUE(Folder.IsValid());
	FEngineOptions Options;
	Options.bNoRender = true;
	Options.ResX = 320;
	Options.ResY = 180;
	std::unique_ptr<IRenderer> Renderer = CreatePlatformRenderer(Options);
	ASSERT_NE(Renderer, nullptr);
	EXPECT_EQ(Renderer->GetAdapterDescription(), FString(TEXT("None (-NoRender)")));
	UWorld* World = NewObject<UWorld>();
	// The canvas exists between BeginFrame and Present; after Present it is null again.
	Renderer->BeginFrame(*World, FRenderView());
	EXPECT_NE(Renderer->GetCanvas(), nullptr) << "the HUD still lays out without GL";
	EXPECT_NE(Renderer->GetTextMeasurer(), nullptr);
	EXPECT_NE(Renderer->GetWidgetDrawList(), nullptr);
	Renderer->Present();
	EXPECT_EQ(Renderer->GetCanvas(), nullptr);
	const FString Path = Folder.Child(TEXT("shot.png"));
	{
		FRenderLogCapture Log;
		EXPECT_FALSE(Renderer->WriteScreenshot(Path));
		EXPECT_TRUE(Log.Contains(FString(TEXT("-NoRender"))));
	}
	EXPECT_FALSE(FPaths::FileExists(Path));
	// The renderer goes first, while the objects it worked with still exist; this test has no
	// fixture to shut the object system down.
	Renderer.reset();
	ShutdownObjectSystem();
}
} // namespace
