// The HUD overlay on a recording canvas, in the real game started in the base: layout by canvas size and text
// scale (every panel inside the canvas), nothing drawn while the menu is open, warm caches on steady frames,
// the model's header and detail split, and the readouts of the base.

#include "Korvanthel/UI/KVHUD.h"

#include "Engine/Canvas.h"
#include "Render/RecordingCanvas.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/UI/KVController.h"

#include "Game/Support/KVGameModeFixture.h"

#include <cmath>

namespace
{
class FKVHUDTest : public FKVGameModeFixture
{
protected:
	void StartInBaseWithMenuClosed()
	{
		StartGameInBase();
		AKVController* Controller = GetController();
		ASSERT_NE(Controller, nullptr);
		Controller->bMenuOpen = false;
		Hud = Cast<AKVHUD>(Controller->GetHUD());
		ASSERT_NE(Hud, nullptr);
	}

	// One HUD draw at Width x Height on the recording canvas, looking from the mech's camera.
	void Draw(int32 Width, int32 Height)
	{
		FRenderView View;
		APlayerController* Controller = GetController();
		Controller->GetPlayerViewPoint(View.Location, View.Rotation);
		View.bValid = true;
		Canvas.BeginFrame(FViewportSize{Width, Height}, View);
		Hud->PostRender(Canvas.GetCanvas());
	}

	float MeasuredLineHeight(float Scale) const
	{
		const float Measured = static_cast<float>(Canvas.GetCanvas()->TextSize(TEXT("Ag"), Scale).Y) + 3.0f;
		return std::max(Measured, 18.0f * Scale);
	}

	FRecordingCanvas Canvas;
	AKVHUD* Hud = nullptr;
};

struct FLayoutCase
{
	int32 Width;
	int32 Height;
	float TextScale;
	float ExpectedLayoutScale;
};

TEST_F(FKVHUDTest, PanelsFollowTheCanvasAndStayInsideIt)
{
	StartInBaseWithMenuClosed();
	const FLayoutCase Cases[] = {
		{1280, 720, 1.0f, 1.0f},
		{1280, 720, 1.3f, 1.0f},
		{1281, 720, 1.0f, 1281.0f / 1280.0f},
		{800, 600, 1.0f, 0.85f},
		{640, 480, 1.0f, 0.85f},
		{1920, 1080, 1.3f, 1.5f},
		{3000, 1688, 1.0f, 1.5f},
	};
	for (const FLayoutCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Width << "x" << Case.Height << " at " << Case.TextScale);
		Instance->Preferences.TextScale = Case.TextScale;
		Draw(Case.Width, Case.Height);
		const double W = Case.Width;
		const double Ht = Case.Height;
		EXPECT_EQ(Hud->CanvasSize.X, W);
		EXPECT_EQ(Hud->CanvasSize.Y, Ht);
		const float S = Case.ExpectedLayoutScale * Case.TextScale;
		const double L = MeasuredLineHeight(S);
		const double Hh = L + 12.0;
		const double D = Ht - 2.0 * L - 26.0;
		ASSERT_GE(Hud->PanelRects.Num(), 2);
		// The header first, the status bar last in the base (no hint, no downed panel), each grown by 4.
		const FKVLabelRect& Header = Hud->PanelRects[0];
		EXPECT_NEAR(Header.Min.X, 16.0, 1e-3);
		EXPECT_NEAR(Header.Min.Y, 10.0, 1e-3);
		EXPECT_NEAR(Header.Max.X, W - 16.0, 1e-3);
		EXPECT_NEAR(Header.Max.Y, 14.0 + Hh + 4.0, 1e-3);
		const FKVLabelRect& Status = Hud->PanelRects.Last();
		EXPECT_NEAR(Status.Min.Y, D - 4.0, 1e-3);
		EXPECT_NEAR(Status.Max.Y, Ht - 12.0 + 4.0, 1e-3);
		for (const FKVLabelRect& Panel : Hud->PanelRects)
		{
			EXPECT_GE(Panel.Min.X, 0.0);
			EXPECT_GE(Panel.Min.Y, 0.0);
			EXPECT_LE(Panel.Max.X, W);
			EXPECT_LE(Panel.Max.Y, Ht);
		}
		// World labels stay in the label area, never touching each other.
		for (const FKVLabelRect& Label : Hud->LabelRects)
		{
			EXPECT_GE(Label.Min.X, 24.0 - 1e-6);
			EXPECT_LE(Label.Max.X, W - 24.0 + 1e-6);
			EXPECT_GE(Label.Min.Y, Hh + 28.0 - 1e-6);
			EXPECT_LE(Label.Max.Y, D - 10.0 + 1e-6);
		}
	}
}

TEST_F(FKVHUDTest, DrawsNothingWhileTheMenuIsOpenAndKeepsTheCounters)
{
	StartInBaseWithMenuClosed();
	Draw(1280, 720);
	const int32 Frames = Hud->FrameCount;
	const int32 Panels = Hud->PanelRects.Num();
	ASSERT_EQ(Frames, 1);
	AKVController* Controller = GetController();
	Controller->bMenuOpen = true;
	Draw(1280, 720);
	EXPECT_EQ(Hud->FrameCount, Frames);
	EXPECT_EQ(Hud->PanelRects.Num(), Panels);
	EXPECT_EQ(Canvas.GetDrawList().GetElements().Num(), 0) << "nothing is drawn while the menu is open";
}

TEST_F(FKVHUDTest, SteadyFramesMeasureNothingNew)
{
	StartInBaseWithMenuClosed();
	for (int32 Frame = 0; Frame < 6; ++Frame)
	{
		Draw(1280, 720);
	}
	const int32 Misses = Hud->TextCache.Misses;
	const int32 Hits = Hud->TextCache.Hits;
	Draw(1280, 720);
	EXPECT_EQ(Hud->TextCache.Misses, Misses);
	EXPECT_GT(Hud->TextCache.Hits, Hits);
	EXPECT_LT(Hud->TextCache.Misses, Hud->TextCache.Hits);
}

TEST_F(FKVHUDTest, BaseShowsTheBaseHeaderTerminalsAndReadouts)
{
	StartInBaseWithMenuClosed();
	Draw(1280, 720);
	EXPECT_EQ(Hud->CachedInstruction, FString(TEXT("BASE")));
	EXPECT_EQ(Hud->InstructionHeader, FString(TEXT("BASE")));
	EXPECT_TRUE(Hud->InstructionDetail.IsEmpty());
	EXPECT_EQ(Hud->HeightLine, FString(TEXT("MISMA COTA")));
	EXPECT_FALSE(Hud->bDetailShown);
	EXPECT_EQ(GameMode->GetObjectiveInstruction(), FString(TEXT("BASE")));
	EXPECT_EQ(GameMode->GetObjectiveTargetLocation(), GameMode->Robot->GetActorLocation());
	// The header's text: the base line with the live Interact key.
	bool bHeaderFound = false;
	for (const FDrawElement2D& Element : Canvas.GetDrawList().GetElements())
	{
		if (Element.Text == FString(TEXT("VELDRAN 0.3.14 | [E] terminal | ESC menu | escala provisional")))
		{
			bHeaderFound = true;
		}
	}
	EXPECT_TRUE(bHeaderFound);
	// The four terminal labels (each in the label area, or refused when it does not project).
	EXPECT_LE(Hud->LabelRects.Num(), 4);
	EXPECT_EQ(Hud->DrawnLabelCount, 0) << "only enemy labels count as drawn";
}
TEST_F(FKVHUDTest, ExpeditionPanelsStayInsideSmallCanvases)
{
	StartInBaseWithMenuClosed();
	GameMode->ContractSeed = 73129;
	ASSERT_TRUE(GameMode->StartExpedition(false, -1));
	GetController()->bMenuOpen = false;
	RunFrames(3);
	const int32 Sizes[][2] = {{1280, 720}, {640, 360}, {480, 270}};
	for (const auto& Size : Sizes)
	{
		SCOPED_TRACE(testing::Message() << Size[0] << "x" << Size[1]);
		Instance->Preferences.TextScale = 1.3f;
		Draw(Size[0], Size[1]);
		EXPECT_TRUE(Hud->InstructionHeader.StartsWith(TEXT("1/3 "), ESearchCase::CaseSensitive));
		ASSERT_GE(Hud->PanelRects.Num(), 3);
		const FKVLabelRect& Header = Hud->PanelRects[0];
		for (int32 Index = 0; Index < Hud->PanelRects.Num(); ++Index)
		{
			const FKVLabelRect& Panel = Hud->PanelRects[Index];
			EXPECT_GE(Panel.Min.X, 0.0);
			EXPECT_LE(Panel.Max.X, static_cast<double>(Size[0]));
			EXPECT_LE(Panel.Max.Y, static_cast<double>(Size[1]));
			if (Index > 0)
			{
				EXPECT_GE(Panel.Min.Y, Header.Max.Y - 8.0) << "panel " << Index << " rises above the header";
			}
		}
	}
}
} // namespace
