// Screenshots of the menu drawn by the GL renderer without a window, kept for people to look at when
// KV_MENU_SCREENSHOT_DIR names a folder; the test probes what pixels can prove: the size, the panel
// colour behind the page and the heading's colour in the title band.

#include "Core/FileHelper.h"
#include "Render/PngCodec.h"
#include "Render/RenderImage.h"

#include "Korvanthel/UI/KVUI.h"
#include "Game/Support/KVActiveRunFixture.h"
#include "Game/Support/KVMenuTestSupport.h"

#include <cstdlib>
#include <vector>
#include <string>

using namespace KVMenuTest;

namespace
{
constexpr int32 ColourTolerance = 2; // per 8-bit sRGB channel

struct FShotCase
{
	const char* Name;
	int32 Width;
	int32 Height;
	float Scale;
	const TCHAR* Page;
	bool bActiveRun;
	bool bTrial;
	bool bBlocked;
	bool bTechnical = false;
	bool bOrders = false; // three open orders (one ready, one kit) and the laboratory button
};

const FShotCase ShotCases[] = {
	{"mision-720p-100", 1280, 720, 1.0f, TEXT("MISION"), false, false, false},
	{"mision-720p-130", 1280, 720, 1.3f, TEXT("MISION"), false, false, false},
	{"mision-600p-100", 800, 600, 1.0f, TEXT("MISION"), false, false, false},
	{"mision-1080p-100", 1920, 1080, 1.0f, TEXT("MISION"), false, false, false},
	{"mision-running-720p-130", 1280, 720, 1.3f, TEXT("MISION"), true, false, false},
	{"mision-trial-blocked-720p-100", 1280, 720, 1.0f, TEXT("MISION"), false, true, true},
	{"cuenca-720p-130", 1280, 720, 1.3f, TEXT("CUENCA"), true, false, false},
	{"cuenca-600p-100", 800, 600, 1.0f, TEXT("CUENCA"), true, false, false},
	{"herencia-720p-130", 1280, 720, 1.3f, TEXT("HERENCIA"), false, false, false},
	{"herencia-1080p-100", 1920, 1080, 1.0f, TEXT("HERENCIA"), false, false, false},
	{"informe-720p-100", 1280, 720, 1.0f, TEXT("INFORME"), false, false, false},
	{"equipo-720p-100", 1280, 720, 1.0f, TEXT("EQUIPO"), false, false, false},
	{"equipo-tech-720p-130", 1280, 720, 1.3f, TEXT("EQUIPO"), false, false, false, true},
	{"equipo-600p-100", 800, 600, 1.0f, TEXT("EQUIPO"), false, false, false},
	{"equipo-1080p-100", 1920, 1080, 1.0f, TEXT("EQUIPO"), false, false, false},
	{"fabrica-720p-100", 1280, 720, 1.0f, TEXT("FABRICA"), false, false, false, false, true},
	{"fabrica-720p-130", 1280, 720, 1.3f, TEXT("FABRICA"), false, false, false, false, true},
	{"fabrica-600p-100", 800, 600, 1.0f, TEXT("FABRICA"), false, false, false, false, true},
	{"fabrica-1080p-100", 1920, 1080, 1.0f, TEXT("FABRICA"), false, false, false, false, true},
	{"opciones-720p-100", 1280, 720, 1.0f, TEXT("OPCIONES"), false, false, false},
	{"ayuda-720p-130", 1280, 720, 1.3f, TEXT("AYUDA"), false, false, false},
	{"objetivo-720p-100", 1280, 720, 1.0f, TEXT("OBJETIVO"), false, false, false},
};

bool Near(const FColor& A, const FColor& B)
{
	return IsNearColour(A, B, ColourTolerance);
}

using FKVMenuScreenshotTest = FKVScreenshotTable<FShotCase>;

TEST_P(FKVMenuScreenshotTest, PageIsDrawnOnThePanelWithItsHeading)
{
	const FShotCase& Case = GetParam();
	ASSERT_NO_FATAL_FAILURE(StartAtCaseSize());
	UKVGameInstance& GI = *Instance();
	GI.bShowTechnicalDetails = Case.bTechnical;
	if (Case.bActiveRun)
	{
		KVActiveRunFixture::FillRun(GI.Profile->Run);
		GameMode()->bInBase = false;
	}
	else
	{
		// A finished extraction, so INFORME has its deposit line.
		KVActiveRunFixture::FillRun(GI.Profile->Run);
		GI.Profile->Run.Active = false;
		GI.Profile->Run.Resolution = TEXT("EXTRACTED");
		GI.Profile->Run.Loot = {5, 1, 2, 0, 0, 40};
	}
	if (Case.bTrial)
	{
		GI.PendingVideo = GI.Preferences.Video;
		GI.RollbackVideo = GI.Preferences.Video;
		GI.bGraphicsTrialActive = true;
		GI.GraphicsTrialDeadline = FPlatformTime::Seconds() + 15.0;
	}
	// The scene alone first: the panel is 98 % opaque, so the expected background is the panel over it (linear).
	if (Controller()->bMenuOpen)
	{
		Controller()->CloseMenu();
	}
	const FRenderImage Scene = ReadScreenshot(TakeScreenshot(FString::FromUtf8(Case.Name) + TEXT("-scene")));
	if (Case.bBlocked)
	{
		GI.bSaveBlocked = true;
		GI.SaveError = TEXT("No se pudo escribir el nuevo guardado.");
	}
	if (Case.bOrders)
	{
		GI.bQaProfile = true;
		const double Now = GI.GetProfileClock();
		const struct
		{
			int32 Design;
			double SecondsLeft;
			bool bKit;
		} Orders[] = {{25, -1.0, false}, {26, 90.2, false}, {34, 1200.0, true}};
		for (const auto& Each : Orders)
		{
			FKVOrder Order;
			Order.Id = FGuid::NewGuid();
			Order.Design = Each.Design;
			Order.StartUtc = Now - 10.0;
			Order.EndUtc = Now + Each.SecondsLeft;
			Order.Cost = {1, 0, 0, 0, 0, 0};
			Order.UpgradePiece = Each.bKit ? GI.Profile->Loadout.Slots[19].PieceId : FGuid();
			GI.Profile->Orders.Add(Order);
		}
	}
	Controller()->OpenMenu(Case.Page);
	RunFrames(1);
	const FString Path = TakeScreenshot(FString::FromUtf8(Case.Name));
	if (Case.bOrders)
	{
		// The order buttons keep their natural width at the right end of their rows, one right edge for all.
		std::vector<double> Rights;
		WalkWidgets(Root(),
			[&Rights](const TSharedPtr<SWidget>& Each)
			{
				const FString Label = Each->GetTypeAsString() == TEXT("SButton") ? GatherText(Each) : FString();
				if (Label == TEXT("Recoger / instalar") || Label == TEXT("Cancelar / devolver coste"))
				{
					const FGeometry& Geometry = Each->GetCachedGeometry();
					Rights.push_back(Geometry.GetAbsolutePosition().X + Geometry.GetAbsoluteSize().X);
				}
			});
		ASSERT_EQ(Rights.size(), 3u);
		EXPECT_NEAR(Rights[1], Rights[0], 0.5);
		EXPECT_NEAR(Rights[2], Rights[0], 0.5);
		const FGeometry& Body = Controller()->MenuScrollBox->GetCachedGeometry();
		EXPECT_LE(Rights[0], Body.GetAbsolutePosition().X + Body.GetAbsoluteSize().X + 0.5) << "inside the body";
		EXPECT_GT(Rights[0], Body.GetAbsolutePosition().X + Body.GetAbsoluteSize().X - 40.0) << "at its right end";
		EXPECT_TRUE(Controller()->MenuScrollBox->IsScrollBarVisible()) << "the long recipe list scrolls";
	}

	const FRenderImage Image = ReadScreenshot(Path);
	ASSERT_EQ(Scene.Width, Case.Width);
	EXPECT_EQ(Image.Width, Case.Width);
	EXPECT_EQ(Image.Height, Case.Height);
	// The left padding band, clear of any text: the panel colour over the scene.
	const FLinearColor Behind = FLinearColor::FromSRGBColor(Scene.GetPixel(12, Case.Height / 2));
	const FLinearColor PanelColour = KVUI::Palette::Panel;
	const float Alpha = PanelColour.A;
	const FColor Panel = FLinearColor(PanelColour.R * Alpha + Behind.R * (1.0f - Alpha),
		PanelColour.G * Alpha + Behind.G * (1.0f - Alpha), PanelColour.B * Alpha + Behind.B * (1.0f - Alpha), 1.0f)
							 .ToFColor(true);
	const FColor Background = Image.GetPixel(12, Case.Height / 2);
	EXPECT_TRUE(Near(Background, Panel)) << "panel " << int(Panel.R) << "," << int(Panel.G) << "," << int(Panel.B)
										 << " seen " << int(Background.R) << "," << int(Background.G) << ","
										 << int(Background.B);
	// The title band holds heading-coloured glyph pixels.
	const FColor Heading = KVUI::Palette::Heading.ToFColor(true);
	int32 HeadingPixels = 0;
	for (int32 Y = 24; Y < 24 + 40; ++Y)
	{
		for (int32 X = 36; X < 420; ++X)
		{
			HeadingPixels += Near(Image.GetPixel(X, Y), Heading) ? 1 : 0;
		}
	}
	EXPECT_GT(HeadingPixels, 20);
	GI.bSaveBlocked = false;
}

INSTANTIATE_TEST_SUITE_P(Pages, FKVMenuScreenshotTest, testing::ValuesIn(ShotCases), ScreenshotCaseName<FShotCase>);
} // namespace
