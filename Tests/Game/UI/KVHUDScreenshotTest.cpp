// Offscreen pictures of the HUD in the base, with the menu closed, at the sizes players use, for people to look
// at (Saved/Screenshots/Menu/hud-*.png); each run also checks that the frame drew the HUD's panels.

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
};

TEST_P(FKVHUDScreenshot, DrawsTheBaseOverlay)
{
	const FShotCase& Case = GetParam();
	StartGame(Case.Width, Case.Height, EMenuRenderer::Offscreen);
	AKVController* PlayerController = Controller();
	ASSERT_NE(PlayerController, nullptr);
	PlayerController->CloseMenu();
	Instance()->Preferences.TextScale = Case.TextScale;
	RunFrames(3);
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
} // namespace
