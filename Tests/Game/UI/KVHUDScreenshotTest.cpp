// Offscreen pictures of the HUD in the base, with the menu closed, at the sizes players use, for people to look
// at (hud-*.png in KV_MENU_SCREENSHOT_DIR when set); each run also checks that the frame drew the HUD's panels.

#include "Korvanthel/UI/KVHUD.h"

#include "Korvanthel/UI/KVController.h"

#include "Game/Support/KVMenuTestSupport.h"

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
	StartGame(Case.Width, Case.Height, EMenuRenderer::Offscreen);
	AKVGameMode* Mode = GameMode();
	ASSERT_NE(Mode, nullptr);
	Mode->ContractSeed = 73129;
	ASSERT_TRUE(Mode->StartExpedition(false, -1));
	AKVController* PlayerController = Controller();
	PlayerController->CloseMenu();
	Instance()->Preferences.TextScale = Case.TextScale;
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
} // namespace
