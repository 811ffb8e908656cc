// Screenshots of the four OPCIONES sub-tabs and of AYUDA drawn by the GL renderer without a window, in the test's
// temporary folder (to keep them for people to look at: the Options subfolder of KV_MENU_SCREENSHOT_DIR). The test
// checks what the layout and the pixels can prove: the picture's size, the key selectors in one column inside the
// page, the sliders with a usable track, no widget running past the page's right edge, and the sub-tab buttons
// drawn in the button colour.

#include "Korvanthel/UI/KVUI.h"
#include "Game/Support/KVMenuTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <string>

using namespace KVMenuTest;

namespace
{
constexpr int32 ColourTolerance = 3; // per 8-bit sRGB channel

struct FOptionsShotCase
{
	const char* Name;
	int32 Width;
	int32 Height;
	float Scale;
};

const FOptionsShotCase ShotCases[] = {
	{"720p-100", 1280, 720, 1.0f},
	{"720p-130", 1280, 720, 1.3f},
	{"600p-130", 800, 600, 1.3f},
	{"1080p-130", 1920, 1080, 1.3f},
};

struct FView
{
	const char* Name;
	const TCHAR* Page;
	int32 Tab;
	bool bEnd = false; // scrolled to the end of the page
};

const FView Views[] = {
	{"controles", TEXT("OPCIONES"), 0},
	{"controles-fin", TEXT("OPCIONES"), 0, true},
	{"audio", TEXT("OPCIONES"), 1},
	{"graficos", TEXT("OPCIONES"), 2},
	{"lectura", TEXT("OPCIONES"), 3},
	{"ayuda", TEXT("AYUDA"), 0},
	{"ayuda-fin", TEXT("AYUDA"), 0, true},
};

using FKVOptionsScreenshotTest = FKVScreenshotTable<FOptionsShotCase>;

TEST_P(FKVOptionsScreenshotTest, PagesAreDrawnInsideThePageWithTheirColumnsAligned)
{
	const FOptionsShotCase& Case = GetParam();
	ASSERT_NO_FATAL_FAILURE(StartAtCaseSize());
	UKVGameInstance& GI = *Instance();
	GI.Preferences.MasterVolume = 0.75f;
	GI.Preferences.EffectsVolume = 0.8f;
	GI.Preferences.DismissedHints = 4;
	GI.FeedbackNote = TEXT("El abanico se nota corto a media distancia");
	for (const FView& View : Views)
	{
		SCOPED_TRACE(View.Name);
		GI.OptionsTab = View.Tab;
		Controller()->OpenMenu(View.Page);
		Controller()->MenuScrollBox->SetScrollOffset(View.bEnd ? 1.0e6f : 0.0f);
		RunFrames(1);
		const FRenderImage Image = ReadScreenshot(
			TakeScreenshot(FString::Printf(TEXT("%s-%s"), *FString::FromUtf8(View.Name), *FString::FromUtf8(Case.Name)),
				TEXT("Options")));
		EXPECT_EQ(Image.Width, Case.Width);
		EXPECT_EQ(Image.Height, Case.Height);

		const FGeometry& Scroll = Controller()->MenuScrollBox->GetCachedGeometry();
		const double PageRight = Scroll.GetAbsolutePosition().X + Scroll.GetLocalSize().X + 0.5;
		WalkWidgets(BodyBox(),
			[PageRight](const TSharedPtr<SWidget>& Each)
			{
				const FGeometry& Geometry = Each->GetCachedGeometry();
				EXPECT_LE(Geometry.GetAbsolutePosition().X + Geometry.GetLocalSize().X, PageRight)
					<< Each->GetTypeAsString().ToUtf8() << " runs past the page";
			});

		if (View.Tab == 0 && View.Page == FString(TEXT("OPCIONES")))
		{
			double Column = -1.0;
			int32 Selectors = 0;
			WalkWidgets(BodyBox(),
				[&Column, &Selectors](const TSharedPtr<SWidget>& Each)
				{
					if (Each->GetTypeAsString() != TEXT("SInputKeySelector"))
					{
						return;
					}
					const double Left = Each->GetCachedGeometry().GetAbsolutePosition().X;
					if (Column < 0.0)
					{
						Column = Left;
					}
					EXPECT_DOUBLE_EQ(Left, Column) << "selector " << Selectors;
					++Selectors;
				});
			EXPECT_EQ(Selectors, 16);
		}
		if (View.Tab == 1 && View.Page == FString(TEXT("OPCIONES")))
		{
			const TArray<TSharedPtr<SSlider>> Sliders = CollectSliders(Root());
			ASSERT_EQ(Sliders.Num(), 2);
			for (const TSharedPtr<SSlider>& Slider : Sliders)
			{
				EXPECT_GT(Slider->GetCachedGeometry().GetLocalSize().X, 200.0) << "a track to drag along";
				EXPECT_LT(Slider->GetCachedGeometry().GetAbsolutePosition().Y, static_cast<double>(Case.Height))
					<< "on screen";
			}
		}
		if (View.Page == FString(TEXT("OPCIONES")) && !View.bEnd)
		{
			// Just inside the first sub-tab's left edge, clear of its label: the button colour.
			const TSharedPtr<SButton> SubTab = FindButtonByLabel(Root(), TEXT("CONTROLES"));
			ASSERT_TRUE(SubTab);
			const FGeometry& Geometry = SubTab->GetCachedGeometry();
			const int32 X = static_cast<int32>(Geometry.GetAbsolutePosition().X) + 5;
			const int32 Y = static_cast<int32>(Geometry.GetAbsolutePosition().Y + Geometry.GetLocalSize().Y / 2.0);
			const FColor Seen = Image.GetPixel(X, Y);
			EXPECT_TRUE(IsNearColour(Seen, KVUI::Palette::Button.ToFColor(true), ColourTolerance))
				<< "seen " << int(Seen.R) << "," << int(Seen.G) << "," << int(Seen.B);
		}
		Controller()->CloseMenu();
	}
}

INSTANTIATE_TEST_SUITE_P(Sizes, FKVOptionsScreenshotTest, testing::ValuesIn(ShotCases),
	ScreenshotCaseName<FOptionsShotCase>);
} // namespace
