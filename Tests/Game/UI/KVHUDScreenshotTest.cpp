// Offscreen pictures of the HUD in the base, with the menu closed, at the sizes players use, for people to look
// at (hud-*.png in KV_MENU_SCREENSHOT_DIR when set); each run also checks that the frame drew the HUD's panels,
// and the expedition pictures probe the crosshair's accent pixels 6 pixels from the centre.

#include "Korvanthel/UI/KVHUD.h"

#include "Core/FileHelper.h"

#include "Engine/CameraComponent.h"
#include "Render/PngCodec.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/UI/KVController.h"

#include "Game/Support/KVMenuTestSupport.h"

#include <cmath>

namespace
{
using KVMenuTest::EMenuRenderer;

struct FShotCase
{
	const char* Id;
	const char* Name;
	int32 Width;
	int32 Height;
	float TextScale;
};

class FKVHUDScreenshot : public KVMenuTest::FKVMenuTest, public testing::WithParamInterface<FShotCase>
{
protected:
	// Frames with the clock moving 1/60 s each, so the camera arm's lag settles behind the mech.
	void RunTimedFrames(int32 Frames)
	{
		for (int32 Frame = 0; Frame < Frames; ++Frame)
		{
			Clock.AdvanceMilliseconds(16);
			RunFrames(1);
		}
	}

	// The game at the case's size and text scale, deployed on seed 73129 with the menu closed.
	void DeployWithMenuClosed(const FShotCase& Case)
	{
		StartGame(Case.Width, Case.Height, EMenuRenderer::Offscreen);
		ASSERT_NE(GameMode(), nullptr);
		GameMode()->ContractSeed = 73129;
		ASSERT_TRUE(GameMode()->StartExpedition(false, -1));
		Controller()->CloseMenu();
		Instance()->Preferences.TextScale = Case.TextScale;
	}
};

TEST_P(FKVHUDScreenshot, DrawsTheBaseOverlay)
{
	const FShotCase& Case = GetParam();
	StartGame(Case.Width, Case.Height, EMenuRenderer::Offscreen);
	AKVController* PlayerController = Controller();
	ASSERT_NE(PlayerController, nullptr);
	PlayerController->CloseMenu();
	Instance()->Preferences.TextScale = Case.TextScale;
	RunTimedFrames(60);
	TakeScreenshot(FString::FromUtf8(Case.Name));
	const AKVHUD* Hud = Cast<AKVHUD>(PlayerController->GetHUD());
	ASSERT_NE(Hud, nullptr);
	EXPECT_GT(Hud->FrameCount, 0);
	EXPECT_GE(Hud->PanelRects.Num(), 2);
}

const FShotCase ShotCases[] = {
	{"At720", "hud-base-1280x720", 1280, 720, 1.0f},
	{"At720Scale130", "hud-base-1280x720-130", 1280, 720, 1.3f},
	{"At600", "hud-base-800x600", 800, 600, 1.0f},
	{"At1080Scale130", "hud-base-1920x1080-130", 1920, 1080, 1.3f},
};

INSTANTIATE_TEST_SUITE_P(Sizes, FKVHUDScreenshot, testing::ValuesIn(ShotCases),
	[](const testing::TestParamInfo<FShotCase>& Info) { return std::string(Info.param.Id); });

// An expedition on seed 73129: header with the objective, route map, detail panel and labels.
TEST_P(FKVHUDScreenshot, DrawsTheExpeditionOverlay)
{
	const FShotCase& Case = GetParam();
	DeployWithMenuClosed(Case);
	AKVGameMode* Mode = GameMode();
	AKVController* PlayerController = Controller();
	RunTimedFrames(60);
	TakeScreenshot(FString::FromUtf8(Case.Name) + TEXT("-expedition"));
	const AKVHUD* Hud = Cast<AKVHUD>(PlayerController->GetHUD());
	ASSERT_NE(Hud, nullptr);
	EXPECT_FALSE(Mode->bInBase);
	EXPECT_TRUE(Hud->InstructionHeader.StartsWith(TEXT("1/3 "), ESearchCase::CaseSensitive))
		<< Hud->InstructionHeader.ToUtf8();
	// Header, route map, detail, status bar at least.
	EXPECT_GE(Hud->PanelRects.Num(), 4);
	for (const FKVLabelRect& Panel : Hud->PanelRects)
	{
		EXPECT_GE(Panel.Min.Y, 0.0);
		EXPECT_LE(Panel.Max.Y, Hud->CanvasSize.Y);
	}
}

// The crosshair's four accent strokes pass 6 pixels left, right, above and below the centre: a teal pixel there
// (within one pixel: a 1-pixel line may fall on either side of a pixel edge), whatever the world behind.
void ExpectAccentAroundTheCentre(const FString& Path)
{
	TArray<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, Path)) << Path.ToUtf8();
	FRenderImage Image;
	FString Error;
	ASSERT_TRUE(FPngCodec::Decode(Bytes, Image, &Error)) << Error.ToUtf8();
	const int32 CX = Image.Width / 2;
	const int32 CY = Image.Height / 2;
	const int32 Probes[][2] = {{CX - 6, CY}, {CX + 6, CY}, {CX, CY - 6}, {CX, CY + 6}};
	for (const auto& Probe : Probes)
	{
		bool bAccent = false;
		for (int32 DX = -1; DX <= 1; ++DX)
		{
			for (int32 DY = -1; DY <= 1; ++DY)
			{
				const FColor Pixel = Image.GetPixel(Probe[0] + DX, Probe[1] + DY);
				bAccent = bAccent || (Pixel.G > 150 && Pixel.B > 150 && Pixel.R < Pixel.G / 2 + 40);
			}
		}
		EXPECT_TRUE(bAccent) << "no accent pixel near " << Probe[0] << "," << Probe[1] << " in " << Path.ToUtf8();
	}
}

// A crowd of twelve enemies ahead (every third winding up), and the downed mech, for people to look at.
TEST_P(FKVHUDScreenshot, DrawsDenseLabelsAndTheDownedPanel)
{
	const FShotCase& Case = GetParam();
	DeployWithMenuClosed(Case);
	AKVGameMode* Mode = GameMode();
	AKVController* PlayerController = Controller();
	RunTimedFrames(30);
	const double H = Mode->GetHeightUnit();
	const FVector Base = Mode->Robot->GetActorLocation();
	const FVector Ahead = Mode->Robot->Camera->GetForwardVector().GetSafeNormal2D();
	const FVector Side(-Ahead.Y, Ahead.X, 0.0);
	for (int32 Index = 0; Index < 12; ++Index)
	{
		const double Bearing = (-35.0 + 70.0 * Index / 11.0) * 3.14159265358979 / 180.0;
		const double Distance = (3.5 + 0.5 * (Index % 3)) * H;
		FKVEnemyState Record;
		Record.Id = 5000 + Index;
		Record.Kind = Index % 5;
		Record.Location = Base + Ahead * (Distance * std::cos(Bearing)) + Side * (Distance * std::sin(Bearing));
		AKVEnemy* Enemy = Mode->SpawnEnemy(Record);
		ASSERT_NE(Enemy, nullptr);
		Enemy->SetActorTickEnabled(false); // they hold still for the picture
		Enemy->State.Windup = Index % 3 == 0 ? 0.8f : 0.0f;
	}
	RunTimedFrames(2);
	const FString Dense = TakeScreenshot(FString::FromUtf8(Case.Name) + TEXT("-dense"));
	const AKVHUD* Hud = Cast<AKVHUD>(PlayerController->GetHUD());
	ASSERT_NE(Hud, nullptr);
	EXPECT_GE(Hud->DrawnLabelCount, 2);
	ExpectAccentAroundTheCentre(Dense);

	Mode->Robot->State.Downed = true;
	Mode->Robot->State.DownTime = 4.0f;
	RunTimedFrames(2);
	// The downed panel is drawn over the crosshair, so only the picture is kept.
	TakeScreenshot(FString::FromUtf8(Case.Name) + TEXT("-downed"));
}
} // namespace
