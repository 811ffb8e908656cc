// The menu shell on the real engine: opening and closing, the frame every page shares at the three text scales,
// the dispatch, the scroll memory, wrap widths and a walk over the tabs with scripted input.

#include "Core/PlatformTime.h"
#include "Engine/InputComponent.h"
#include "Engine/PlayerInput.h"
#include "Slate/CoreStyle.h"
#include "Slate/GameViewport.h"
#include "Slate/HorizontalBox.h"
#include "Slate/Viewport.h"

#include "Korvanthel/UI/KVUI.h"
#include "Game/Support/KVMenuTestSupport.h"

#include <functional>
#include <string>

using namespace KVMenuTest;

namespace
{
using namespace KVUI;

// A running trial of the video already on screen that runs out after Seconds of the test clock.
void StartTrial(UKVGameInstance& GI, double Seconds)
{
	GI.PendingVideo = GI.Preferences.Video;
	GI.RollbackVideo = GI.Preferences.Video;
	GI.bGraphicsTrialActive = true;
	// The deadline is an absolute time on the same clock that the tests move by hand: a 2.0 s
	// trial followed by an advance of 2500 ms is 0.5 s past its end, with no real waiting.
	GI.GraphicsTrialDeadline = FPlatformTime::Seconds() + Seconds;
}

// One row of the open/close table. Act starts from a closed menu with W held, and the expectations
// are read as soon as it returns, with no frame in between, so the controller has to reach the
// expected state within the calls themselves.
struct FLifecycleCase
{
	const char* Name;
	std::function<void(AKVController&, UKVGameInstance&, FManualClock&)> Act;
	bool bExpectOpen;
	bool bExpectPaused;
	bool bExpectCursor;
	EInputMode ExpectedMode;
	int32 ExpectedRebuilds; // rebuilds made by Act
	const TCHAR* ExpectedPage;
};

// Helpers that reach into the live widget tree by position. The tree is replaced on a rebuild, so
// widgets are fetched again after a click or an open rather than kept.
class FKVControllerTest : public FKVMenuTest
{
protected:
	// Starts with the menu closed, whatever the start-up opened.
	void StartClosed(int32 Width = 1280, int32 Height = 720)
	{
		StartGame(Width, Height);
		ASSERT_NE(Controller(), nullptr);
		if (Controller()->bMenuOpen)
		{
			Controller()->CloseMenu();
		}
		// A frame passes after the close, so that key states and rebuild counts taken by the tests
		// start from a settled, closed menu.
		RunFrames(1);
	}

	// The tab buttons of the current tree in order.
	TArray<TSharedPtr<SButton>> Tabs() const
	{
		TArray<TSharedPtr<SButton>> Found;
		// The root column holds the title in slot 0, the build line in slot 1 and the tab bar in
		// slot 2. A trial banner is inserted after the tabs, so this index holds with or without
		// one.
		const TSharedPtr<SWidget> Bar = static_cast<SBoxPanel*>(RootBox().Get())->GetSlotAt(2)->Widget.ToSharedPtr();
		const FChildren* Children = Bar->GetChildren();
		for (int32 Index = 0; Index < Children->Num(); ++Index)
		{
			// The cast is not checked at run time, so the bar may hold nothing but buttons as
			// direct children; any other widget there would be read as the wrong type.
			Found.Add(StaticCastSharedPtr<SButton>(Children->GetChildAt(Index)));
		}
		return Found;
	}
};

// Runs each row of the table in a game of its own, started and stopped inside the loop, so that a
// page, trial or blocked state left by one case cannot decide the next.
TEST_F(FKVControllerTest, OpeningAndClosingSetPauseCursorInputAndHeldKeys)
{
	const FLifecycleCase Cases[] = {
		{"Open", [](AKVController& C, UKVGameInstance&, FManualClock&) { C.OpenMenu(TEXT("MISION")); }, true, true,
			true, EInputMode::GameAndUI, 1, TEXT("MISION")},
		{"Close",
			[](AKVController& C, UKVGameInstance&, FManualClock&)
			{
				C.OpenMenu(TEXT("EQUIPO"));
				// Closing adds no rebuild, so the count stays at the 1 made by opening, and the
				// page name survives the close.
				C.CloseMenu();
			},
			false, false, false, EInputMode::GameOnly, 1, TEXT("EQUIPO")},
		{"CloseWhileSavingBlocked",
			[](AKVController& C, UKVGameInstance& GI, FManualClock&)
			{
				C.OpenMenu(TEXT("MISION"));
				// Set after the menu is open, so that the refusal under test is the one in
				// CloseMenu: the menu, the pause and the cursor all stay as opening left them.
				GI.bSaveBlocked = true;
				C.CloseMenu();
			},
			true, true, true, EInputMode::GameAndUI, 1, TEXT("MISION")},
		{"OpenWhileOpenSwitchesPage",
			[](AKVController& C, UKVGameInstance&, FManualClock&)
			{
				C.OpenMenu(TEXT("MISION"));
				C.OpenMenu(TEXT("FABRICA"));
			},
			true, true, true, EInputMode::GameAndUI, 2, TEXT("FABRICA")},
		{"TrialRunsOutWhileOpen",
			[](AKVController& C, UKVGameInstance& GI, FManualClock& Clock)
			{
				// The trial has to run before the menu is built, so that the banner rows are in
				// the tree and their removal at the expiry can be seen.
				StartTrial(GI, 2.0);
				C.OpenMenu(TEXT("OPCIONES"));
				Clock.AdvanceMilliseconds(2500);
				C.Tick(0.0f);
				// The first tick past the deadline reverts the trial and rebuilds; the second must
				// do nothing more. Hence 2 rebuilds in all: one from opening and one from the
				// expiry.
				C.Tick(0.0f);
			},
			true, true, true, EInputMode::GameAndUI, 2, TEXT("OPCIONES")},
		{"TrialRunsOutWhileClosed",
			[](AKVController& C, UKVGameInstance& GI, FManualClock& Clock)
			{
				StartTrial(GI, 2.0);
				Clock.AdvanceMilliseconds(2500);
				// With the menu closed the expiry still reverts the trial, but there is no tree to
				// refresh: 0 rebuilds, and the page stays the one the start left.
				C.Tick(0.0f);
			},
			false, false, false, EInputMode::GameOnly, 0, TEXT("MISION")},
	};
	for (const FLifecycleCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		StartClosed();
		AKVController& C = *Controller();
		UKVGameInstance& GI = *Instance();
		// A key held before the change: every open and close releases it without dispatching a release.
		QueueKey(EKeys::W, IE_Pressed);
		RunFrames(1);
		// Without this the later check that W is released would also pass if the key press had
		// never arrived.
		ASSERT_TRUE(C.PlayerInput->IsPressed(EKeys::W));
		// Start-up may have opened the menu and built a tree already, so the count is compared as
		// a difference over Act and not as a total.
		const int32 RebuildsBefore = C.GetRebuildCount();
		const bool bWasOpen = C.bMenuOpen;

		Case.Act(C, GI, Clock);

		EXPECT_EQ(C.bMenuOpen, Case.bExpectOpen);
		EXPECT_EQ(C.IsPaused(), Case.bExpectPaused);
		EXPECT_EQ(C.bShowMouseCursor, Case.bExpectCursor);
		EXPECT_EQ(C.GetInputMode().Mode, Case.ExpectedMode);
		EXPECT_EQ(C.GetRebuildCount() - RebuildsBefore, Case.ExpectedRebuilds);
		EXPECT_EQ(GI.MenuPage, FString(Case.ExpectedPage));
		EXPECT_EQ(C.MenuWidget != nullptr, Case.bExpectOpen);
		if (Case.bExpectOpen)
		{
			// Only OpenMenu names the widget to focus; a rebuild after it (the trial expiry) leaves the mode naming
			// the released tree, and the application keeps the focus it has.
			const bool bRebuiltAfterOpen = std::string(Case.Name) == "TrialRunsOutWhileOpen";
			EXPECT_EQ(C.GetInputMode().WidgetToFocus.Pin(), bRebuiltAfterOpen ? nullptr : C.MenuWidget);
		}
		// Leaves out one row, the trial that runs out while the menu is closed: nothing opens,
		// closes or rebuilds there, so nothing is claimed about the held key.
		if (Case.bExpectOpen || bWasOpen || Case.ExpectedRebuilds > 0)
		{
			EXPECT_FALSE(C.PlayerInput->IsPressed(EKeys::W)) << "held keys flushed";
		}
		// rfind with position 0 is a prefix test; it matches both trial cases, open and closed.
		if (std::string(Case.Name).rfind("TrialRunsOut", 0) == 0)
		{
			EXPECT_FALSE(GI.bGraphicsTrialActive) << "the trial was reverted";
			if (Case.bExpectOpen)
			{
				// The frame has 5 rows without a trial and 7 with one, the countdown text and its
				// two buttons' row being the extra two.
				EXPECT_EQ(static_cast<SBoxPanel*>(RootBox().Get())->NumSlots(), 5) << "the banner rows are gone";
				EXPECT_FALSE(GI.Notice.IsEmpty()) << "the revert notice shows";
			}
		}
		GI.bSaveBlocked = false;
		StopGame();
	}
}

TEST_F(FKVControllerTest, FocusLossReleasesHeldKeysThroughTheFlush)
{
	StartClosed();
	QueueKey(EKeys::LeftMouseButton, IE_Pressed);
	QueueKey(EKeys::LeftShift, IE_Pressed);
	RunFrames(1);
	ASSERT_TRUE(Controller()->PlayerInput->IsPressed(EKeys::LeftShift));
	// No release event is queued for either key, so if they read as up after the next frame, the
	// loss of focus is what released them.
	Events.Add(MakeSimpleEvent(EPlatformInputKind::FocusLost));
	RunFrames(1);
	EXPECT_FALSE(Controller()->PlayerInput->IsPressed(EKeys::LeftMouseButton));
	EXPECT_FALSE(Controller()->PlayerInput->IsPressed(EKeys::LeftShift));
	EXPECT_TRUE(Controller()->FlushKeysOnFocusChange());
}

struct FScaleCase
{
	float Scale;
	int32 Size11;
	int32 Size12;
	int32 Size14;
	// The size that lands on a half: 15 * 1.3f is slightly under 19.5 in exact terms, but rounds
	// to 19.5 as a float and so gives 20. In double precision it would stay below and give 19. At
	// 1.15 the product is 17.25, which gives 17.
	int32 Size15;
	int32 Size16;
	int32 Size22;
};

// Golden sizes: RoundToInt of the float product, halves up.
const FScaleCase ScaleCases[] = {
	{1.0f, 11, 12, 14, 15, 16, 22},
	{1.15f, 13, 14, 16, 17, 18, 25},
	{1.3f, 14, 16, 18, 20, 21, 29},
};

// Goes through the scales in one running game, closing the menu at the end of each pass. The flags
// set late in a pass must therefore be undone before the next pass checks the plain frame.
TEST_F(FKVControllerTest, FrameRowsTextsSizesAndColoursAtEachTextScale)
{
	StartClosed();
	for (const FScaleCase& Case : ScaleCases)
	{
		SCOPED_TRACE(Case.Scale);
		EXPECT_EQ(ScaleTextSizeBy(15, Case.Scale), Case.Size15);
		// The scale is set before the menu opens, so that the tree is built with it.
		Instance()->Preferences.TextScale = Case.Scale;
		// The previous pass ends with the laboratory profile on, which would replace the build
		// line checked in row 1.
		Instance()->bQaProfile = false;
		Controller()->OpenMenu(TEXT("MISION"));

		const SBorder* Border = static_cast<const SBorder*>(Root().Get());
		// The cast above is unchecked, so the type name has to be confirmed before Border is read.
		ASSERT_EQ(Root()->GetTypeAsString(), FString(TEXT("SBorder")));
		const FSlateBrush* White = FCoreStyle::Get().GetBrush(FName(TEXT("WhiteBrush")));
		EXPECT_TRUE(SameColour(Border->GetBorderImage().TintColor, White->TintColor));
		EXPECT_EQ(Border->GetBorderImage().DrawAs, White->DrawAs);
		EXPECT_TRUE(SameColour(Border->GetBorderBackgroundColor(), Palette::Panel));
		EXPECT_EQ(Border->GetPadding(), FMargin(36.0f, 24.0f));

		const std::vector<FMenuRow> Rows = DumpRows(RootBox());
		// Stops the test on a wrong count, since the checks below index the rows directly.
		ASSERT_EQ(Rows.size(), 5u) << DescribeRows(Rows);
		EXPECT_EQ(Rows[0].Text, "ESKARVEN  /  VELDRAN");
		EXPECT_EQ(Rows[0].Size, Case.Size22);
		EXPECT_TRUE(SameColour(Rows[0].Colour, Palette::Heading));
		EXPECT_EQ(Rows[0].Padding, FMargin());
		EXPECT_EQ(Rows[1].Text, "PROTOTIPO 0.3.14  //  INDIVIDUAL - PC  |  progreso local");
		EXPECT_EQ(Rows[1].Size, Case.Size12);
		EXPECT_TRUE(SameColour(Rows[1].Colour, Palette::Muted));
		EXPECT_EQ(Rows[1].Padding, FMargin(0.0f, 4.0f));
		EXPECT_EQ(Rows[2].Type, "SHorizontalBox");
		EXPECT_EQ(Rows[2].Text, "MISION | EQUIPO | FABRICA | OPCIONES | AYUDA | OBJETIVO");
		EXPECT_EQ(Rows[2].Size, Case.Size12);
		EXPECT_EQ(Rows[2].Padding, FMargin(0.0f, 10.0f));
		EXPECT_EQ(Rows[3].Type, "SScrollBox");
		EXPECT_TRUE(Rows[3].bFill);
		EXPECT_EQ(Rows[4].Text,
			"PROTOTIPO JUGABLE  /  arte provisional  /  solo individual  /  sin cambios de build durante la mision");
		EXPECT_EQ(Rows[4].Size, Case.Size11);
		EXPECT_TRUE(SameColour(Rows[4].Colour, Palette::Muted));
		EXPECT_EQ(Rows[4].Padding, FMargin(0.0f, 12.0f));
		const SBoxPanel* Bar =
			static_cast<const SBoxPanel*>(&static_cast<SBoxPanel*>(RootBox().Get())->GetSlotAt(2)->Widget.Get());
		for (int32 Index = 0; Index < Bar->NumSlots(); ++Index)
		{
			// Every tab carries the 7 unit gap on its right, the last one included, and none of
			// them stretches.
			EXPECT_EQ(Bar->GetSlotAt(Index)->SlotPadding, FMargin(0.0f, 0.0f, 7.0f, 0.0f));
			EXPECT_FALSE(Bar->GetSlotAt(Index)->bFill);
		}

		// The notice line: collapsed while empty, shown the frame after Notice is set, without a rebuild.
		const std::vector<FMenuRow> Body = DumpRows(BodyBox());
		ASSERT_FALSE(Body.empty());
		EXPECT_EQ(Body[0].Type, "STextBlock");
		EXPECT_TRUE(Body[0].bCollapsed);
		EXPECT_EQ(Body[0].Size, Case.Size14);
		EXPECT_TRUE(SameColour(Body[0].Colour, Palette::Amber));
		EXPECT_EQ(Body[0].Padding, FMargin(0.0f, 4.0f));
		const int32 Rebuilds = Controller()->GetRebuildCount();
		Instance()->Notice = TEXT("Aviso de prueba");
		RunFrames(1);
		const std::vector<FMenuRow> After = DumpRows(BodyBox());
		EXPECT_FALSE(After[0].bCollapsed);
		EXPECT_EQ(After[0].Text, "Aviso de prueba");
		// The height comes from the cached geometry, which is filled in by layout; it means
		// something only because a frame ran after the notice was set.
		EXPECT_GT(static_cast<SBoxPanel*>(BodyBox().Get())->GetSlotAt(0)->Widget->GetCachedGeometry().GetLocalSize().Y,
			0.0);
		EXPECT_EQ(Controller()->GetRebuildCount(), Rebuilds);

		// The tab click empties the notice and the line takes no space again.
		const TSharedPtr<SButton> Mision = FindButtonByLabel(Root(), TEXT("MISION"));
		Mision->SimulateClick();
		EXPECT_TRUE(Instance()->Notice.IsEmpty());
		RunFrames(1);
		// The click has rebuilt the menu, so the body is looked up again; the earlier one belongs
		// to the old tree.
		EXPECT_EQ(static_cast<SBoxPanel*>(BodyBox().Get())->GetSlotAt(0)->Widget->GetCachedGeometry().GetLocalSize().Y,
			0.0);

		// The laboratory build line and the saving-blocked row.
		Instance()->bQaProfile = true;
		Instance()->bSaveBlocked = true;
		Instance()->SaveError = TEXT("No se pudo guardar.");
		// Unlike the notice, which appears by itself, the build line and the blocked row are
		// chosen while the tree is being built, so the new flags need a rebuild to show.
		Controller()->RebuildMenu();
		const std::vector<FMenuRow> Lab = DumpRows(RootBox());
		EXPECT_EQ(Lab[1].Text, "PROTOTIPO 0.3.14  //  LABORATORIO: perfil aislado, recursos y reloj de prueba");
		EXPECT_TRUE(SameColour(Lab[1].Colour, Palette::Amber));
		const std::vector<FMenuRow> Blocked = DumpRows(BodyBox());
		// The blocked row goes in front of the notice line, which moves from row 0 to row 1.
		EXPECT_EQ(Blocked[0].Text, ("No se pudo guardar.\nRuta: " + Instance()->SaveDir.ToUtf8()));
		EXPECT_EQ(Blocked[0].Size, Case.Size16);
		EXPECT_TRUE(SameColour(Blocked[0].Colour, Palette::Alarm));
		EXPECT_EQ(Blocked[1].Type, "STextBlock") << "the notice line follows";
		// Cleared before CloseMenu, which refuses to close while saving is blocked; the next pass
		// would otherwise begin with the menu still open.
		Instance()->bSaveBlocked = false;
		Controller()->CloseMenu();
	}
}

TEST_F(FKVControllerTest, TrialBannerSitsBetweenTabsAndBodyAndCountsDownWithoutRebuilds)
{
	StartClosed();
	for (const float Scale : {1.0f, 1.3f})
	{
		SCOPED_TRACE(Scale);
		Instance()->Preferences.TextScale = Scale;
		StartTrial(*Instance(), 15.0);
		Controller()->OpenMenu(TEXT("MISION"));
		const std::vector<FMenuRow> Rows = DumpRows(RootBox());
		ASSERT_EQ(Rows.size(), 7u) << DescribeRows(Rows);
		EXPECT_EQ(Rows[3].Type, "STextBlock");
		EXPECT_EQ(Rows[3].Text, "CONFIRMAR PANTALLA: 15 s restantes. Sin confirmar se restaura; tambien tras cerrar.");
		// At scale 1.3 a scaled 14 would be 18, so the second pass is the one that proves the size
		// is fixed.
		EXPECT_EQ(Rows[3].Size, 14) << "the banner ignores the text scale";
		EXPECT_TRUE(SameColour(Rows[3].Colour, Palette::Amber));
		EXPECT_EQ(Rows[3].Padding, FMargin(0.0f, 4.0f));
		EXPECT_EQ(Rows[4].Type, "SHorizontalBox");
		EXPECT_EQ(Rows[4].Text, "CONSERVAR GRAFICOS | REVERTIR AHORA");
		EXPECT_EQ(Rows[5].Type, "SScrollBox");
		const int32 Rebuilds = Controller()->GetRebuildCount();
		Clock.AdvanceMilliseconds(3000);
		// One frame is enough for the text to follow the clock: 15 s less 3 s leaves 12, and the
		// unchanged rebuild count shows that the same widget produced both texts.
		RunFrames(1);
		EXPECT_EQ(GatherText(static_cast<SBoxPanel*>(RootBox().Get())->GetSlotAt(3)->Widget.ToSharedPtr()).ToUtf8(),
			"CONFIRMAR PANTALLA: 12 s restantes. Sin confirmar se restaura; tambien tras cerrar.");
		EXPECT_EQ(Controller()->GetRebuildCount(), Rebuilds);
		// Past the deadline the text never goes negative, even before the controller's tick reverts the trial.
		Instance()->GraphicsTrialDeadline = FPlatformTime::Seconds() - 5.0;
		// The formatter is called directly, with no frame since the deadline was moved, so the 0
		// comes from its own lower limit and not from the trial having been reverted.
		EXPECT_EQ(FormatGraphicsCountdown(Instance()).ToUtf8(),
			"CONFIRMAR PANTALLA: 0 s restantes. Sin confirmar se restaura; tambien tras cerrar.");
		// Ends the trial by hand, so that the next scale starts a fresh one with its full 15 s.
		Instance()->RevertGraphics();
		Controller()->CloseMenu();
	}
	EXPECT_EQ(FormatGraphicsCountdown(nullptr), FString());
}

TEST_F(FKVControllerTest, DispatchLightsTheTabAndKeysTheScrollAsMenuPageSpellsIt)
{
	StartClosed();
	struct FDispatchCase
	{
		const TCHAR* Page;
		int32 LitTab; // -1 none
		const char* ScrollKey;
		// Null when the row makes no claim about the page's content.
		const char* Heading; // the first page row
	};
	// Tabs are matched without regard to case, while the scroll key keeps the spelling it was
	// given. An unknown page shows the help content with no tab lit. The number in the key is 19
	// for EQUIPO, its selected slot, and 0 for the other pages here.
	const FDispatchCase Cases[] = {
		{TEXT("mision"), 0, "mision/0", nullptr},
		{TEXT("XYZ"), -1, "XYZ/0", "AYUDAS CONTEXTUALES / siempre disponibles aqui"},
		{TEXT("Opciones"), 3, "Opciones/0", nullptr},
		{TEXT("CUENCA"), -1, "CUENCA/0", nullptr},
		{TEXT("EQUIPO"), 1, "EQUIPO/19", nullptr},
	};
	for (const FDispatchCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.Page).ToUtf8());
		Controller()->OpenMenu(Case.Page);
		EXPECT_EQ(Controller()->GetScrollKey().ToUtf8(), Case.ScrollKey);
		const TArray<TSharedPtr<SButton>> Bar = Tabs();
		ASSERT_EQ(Bar.Num(), 6);
		for (int32 Index = 0; Index < Bar.Num(); ++Index)
		{
			EXPECT_TRUE(SameColour(Bar[Index]->GetButtonColorAndOpacity(),
				Index == Case.LitTab ? Palette::TabActive : Palette::TabIdle))
				<< "tab " << Index;
		}
		if (Case.Heading != nullptr)
		{
			const std::vector<FMenuRow> Body = DumpRows(BodyBox());
			// Row 0 of the body is the notice line even when collapsed, so a page's own content
			// begins at row 1.
			ASSERT_GE(Body.size(), 2u);
			EXPECT_EQ(Body[1].Text, Case.Heading);
		}
	}
	Controller()->CloseMenu();
}

TEST_F(FKVControllerTest, ScrollMemoryKeepsEachKeysOffsetExactlyAcrossRebuildsAndReopening)
{
	StartClosed();
	UKVGameInstance& GI = *Instance();
	AKVController& C = *Controller();
	GI.SelectedSlot = 19;
	C.OpenMenu(TEXT("EQUIPO"));
	ASSERT_EQ(C.GetScrollKey(), FString(TEXT("EQUIPO/19")));
	// No frame runs between this and the rebuild, so the offset has to be remembered without the
	// help of a layout pass.
	C.MenuScrollBox->SetScrollOffset(320.0f);
	// The selected slot is part of the key: the rebuild files 320 under EQUIPO/19 and then looks
	// up EQUIPO/3, which has no entry and starts at 0.
	GI.SelectedSlot = 3;
	C.RebuildMenu();
	EXPECT_EQ(C.GetScrollKey(), FString(TEXT("EQUIPO/3")));
	EXPECT_EQ(C.MenuScrollBox->GetScrollOffset(), 0.0f) << "slot 3 starts at the top";
	GI.SelectedSlot = 19;
	C.RebuildMenu();
	EXPECT_NEAR(C.MenuScrollBox->GetScrollOffset(), 320.0f, OffsetTolerance);
	ASSERT_TRUE(C.FindScrollOffset(TEXT("equipo/19")).has_value()) << "keys compare without regard to case";
	EXPECT_NEAR(*C.FindScrollOffset(TEXT("equipo/19")), 320.0f, OffsetTolerance);
	// A key that was never shown gives an empty result, which is different from a stored offset of
	// 0.
	EXPECT_FALSE(C.FindScrollOffset(TEXT("EQUIPO/20")).has_value());
	C.CloseMenu();
	// Reopened in another spelling: the current key takes the new one, yet the offset stored under
	// EQUIPO/19 is still found.
	C.OpenMenu(TEXT("equipo"));
	EXPECT_EQ(C.GetScrollKey(), FString(TEXT("equipo/19")));
	EXPECT_NEAR(C.MenuScrollBox->GetScrollOffset(), 320.0f, OffsetTolerance) << "one entry per key, any case";
	C.CloseMenu();
	EXPECT_TRUE(C.MenuScrollBox) << "the scroll box is kept after closing";
}

TEST_F(FKVControllerTest, WrappedRowsWrapAtTheViewportWidgetWidthLessMargin)
{
	EXPECT_FLOAT_EQ(GetWrapWidth(), 1184.0f) << "no viewport: 1280 - 96";
	StartClosed();
	FGameViewport& Viewport = Widgets.GetGameViewport();
	// Makes this viewport the one GetWrapWidth reads for the rest of the test; without it the 1280
	// fallback checked above would apply to all the cases.
	const FMenuBuildScope Scope(&Viewport);
	struct FWidthCase
	{
		int32 Width;
		float Expected;
	};
	// The width less 96, but never under 320: 1920 gives 1824, while 400 would give 304 and 300
	// would give 204, so both are raised to 320.
	const FWidthCase Cases[] = {{1280, 1184.0f}, {400, 320.0f}, {300, 320.0f}, {1920, 1824.0f}};
	for (const FWidthCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Width);
		ASSERT_TRUE(Engine->SetViewportSize(FViewportSize{Case.Width, 720}));
		EXPECT_FLOAT_EQ(GetWrapWidth(), Case.Expected) << "read from the viewport widget before any layout";
	}
}

TEST_F(FKVControllerTest, MenuRootIsTheViewportsSizeWithAnIdentityTransform)
{
	const FViewportSize Sizes[] = {{1280, 720}, {800, 600}, {1920, 1080}};
	for (const FViewportSize& Size : Sizes)
	{
		SCOPED_TRACE(Size.Width);
		// The deferred start applies the confirmed video settings (1280 x 720), so the size is set after it.
		StartClosed();
		ASSERT_TRUE(Engine->SetViewportSize(Size));
		Controller()->OpenMenu(TEXT("MISION"));
		// The geometry is that of the last layout, so a frame has to run between setting the size
		// and reading it.
		RunFrames(1);
		const FGeometry& Geometry = Root()->GetCachedGeometry();
		EXPECT_EQ(Geometry.GetAbsoluteSize(), FVector2D(Size.Width, Size.Height));
		EXPECT_EQ(Geometry.GetAbsolutePosition(), FVector2D(0.0, 0.0));
		const FSlateRenderTransform Transform = Geometry.GetAccumulatedRenderTransform();
		float A = 0.0f;
		float B = 0.0f;
		float C = 0.0f;
		float D = 0.0f;
		Transform.GetMatrix().GetMatrix(A, B, C, D);
		// Ones on the diagonal and zeros elsewhere: no scale, rotation or shear is added on the
		// way to the root, so menu units are viewport pixels.
		EXPECT_EQ(A, 1.0f);
		EXPECT_EQ(B, 0.0f);
		EXPECT_EQ(C, 0.0f);
		EXPECT_EQ(D, 1.0f);
		StopGame();
	}
}

TEST_F(FKVControllerTest, HeadlessWalkOverEveryTabWithScriptedClicks)
{
	StartClosed();
	Controller()->OpenMenu(TEXT("MISION"));
	RunFrames(1);
	// Starts away from the open page and ends on MISION, so each click is a real change of page.
	const TCHAR* const Names[] = {TEXT("EQUIPO"), TEXT("FABRICA"), TEXT("OPCIONES"), TEXT("AYUDA"), TEXT("OBJETIVO"),
		TEXT("MISION")};
	for (const TCHAR* Name : Names)
	{
		SCOPED_TRACE(FString(Name).ToUtf8());
		// Held weakly, so that the test itself does not keep the old tree alive and hide a leak.
		TWeakPtr<SWidget> OldTree = Controller()->MenuWidget;
		const int32 Rebuilds = Controller()->GetRebuildCount();
		// Gives the click something to clear; an empty notice would pass the check below without
		// proving anything.
		Instance()->Notice = TEXT("x");
		// The tab itself: a page may hold a later button with the same beginning ("FABRICAR KIT ...").
		RunFrames(1);
		const TArray<TSharedPtr<SButton>> Bar = Tabs();
		const TSharedPtr<SButton>* Tab =
			Bar.FindByPredicate([Name](const TSharedPtr<SButton>& Each) { return GatherText(Each) == FString(Name); });
		ASSERT_NE(Tab, nullptr);
		ClickWidget(*Tab);
		EXPECT_EQ(Instance()->MenuPage, FString(Name));
		EXPECT_EQ(Controller()->GetRebuildCount(), Rebuilds + 1);
		EXPECT_TRUE(Instance()->Notice.IsEmpty());
		// Bar still holds the old buttons at this point, so this also shows that a button kept
		// alive does not keep the root above it.
		EXPECT_FALSE(OldTree.Pin()) << "the handler dropped the tree it sat in";
		EXPECT_TRUE(Controller()->bMenuOpen);
		EXPECT_TRUE(Controller()->IsPaused());
	}
	Controller()->CloseMenu();
	RunFrames(1);
	EXPECT_FALSE(Controller()->IsPaused());
	EXPECT_FALSE(Controller()->PlayerInput->IsPressed(EKeys::LeftMouseButton));
}

TEST_F(FKVControllerTest, EscapeThroughPlayerInputOpensMisionAndClosesAgain)
{
	StartClosed();
	AKVController& C = *Controller();
	// A page other than MISION is set first, so that finding MISION after Escape proves that the
	// key chose it and did not just reopen the last page.
	Instance()->MenuPage = TEXT("FABRICA");
	// Checks the whole state together, because the open flag, pause, cursor, input mode and widget
	// have to change as one; a mismatch would leave the player with a paused game or a stray
	// cursor.
	const auto ExpectOpen = [&C, this](bool bOpen)
	{
		EXPECT_EQ(C.bMenuOpen, bOpen);
		EXPECT_EQ(C.IsPaused(), bOpen);
		EXPECT_EQ(C.bShowMouseCursor, bOpen);
		EXPECT_EQ(C.GetInputMode().Mode, bOpen ? EInputMode::GameAndUI : EInputMode::GameOnly);
		EXPECT_EQ(C.MenuWidget != nullptr, bOpen);
		EXPECT_FALSE(C.PlayerInput->IsPressed(EKeys::Escape)) << "no key left held";
		if (bOpen)
		{
			EXPECT_EQ(Instance()->MenuPage, FString(TEXT("MISION"))) << "Escape always opens MISION";
		}
	};

	TapKey(EKeys::Escape);
	ExpectOpen(true);
	TapKey(EKeys::Escape);
	ExpectOpen(false);

	// While saving is blocked Escape cannot close the menu; once it is not, it can.
	TapKey(EKeys::Escape);
	ExpectOpen(true);
	Instance()->bSaveBlocked = true;
	TapKey(EKeys::Escape);
	ExpectOpen(true);
	Instance()->bSaveBlocked = false;
	TapKey(EKeys::Escape);
	ExpectOpen(false);
}

TEST_F(FKVControllerTest, WheelNeverReachesNextTargetWhileTheMenuIsOpen)
{
	StartClosed();
	// A second handler of the mech's "NextTarget" action that counts every dispatch, also while paused, so a wheel
	// step that reaches the player input shows whatever the pause does with the mech's own handler.
	TArray<UInputComponent*> Stack;
	Controller()->BuildInputStack(Stack);
	ASSERT_FALSE(Stack.IsEmpty());
	int32 NextTargets = 0;
	FInputActionBinding Counter;
	Counter.ActionName = FName(TEXT("NextTarget"));
	Counter.KeyEvent = IE_Pressed;
	Counter.bExecuteWhenPaused = true;
	Counter.Object = Controller()->GetPawn();
	// The handler refers to a local counter, so it may run only while this test body is still
	// active.
	Counter.Handler = [&NextTargets]() { ++NextTargets; };
	Stack[0]->AddActionBinding(std::move(Counter));

	// The control: with the menu closed both wheel directions reach it (the default up step and its alias).
	const FVector2D Centre(640.0, 360.0);
	WheelAt(Centre, -1);
	WheelAt(Centre, 1);
	RunFrames(1);
	// Two steps in, two counts out. Without this control an unchanged count later on could just
	// mean that the binding never worked.
	ASSERT_EQ(NextTargets, 2);

	TapKey(EKeys::Escape);
	ASSERT_TRUE(Controller()->bMenuOpen);
	RunFrames(1);
	const TArray<TSharedPtr<SButton>> Bar = Tabs();
	const TSharedPtr<SButton>* Equipo =
		Bar.FindByPredicate([](const TSharedPtr<SButton>& Each) { return GatherText(Each) == TEXT("EQUIPO"); });
	ASSERT_NE(Equipo, nullptr);
	ClickWidget(*Equipo);
	RunFrames(1);
	// Taken after the tab click, because that click rebuilt the menu and replaced the scroll box.
	const TSharedPtr<SScrollBox> Scroll = Controller()->MenuScrollBox;
	ASSERT_TRUE(Scroll);
	ASSERT_NEAR(Scroll->GetScrollOffset(), 0.0f, OffsetTolerance);
	// Over the body: 48 per notch, both ways.
	WheelAt(CentreOf(*Scroll), 3);
	RunFrames(1);
	// 3 notches of 48 make 144, and one notch back below leaves 96. A positive step scrolls down,
	// and neither move reaches an end of the range.
	EXPECT_NEAR(Scroll->GetScrollOffset(), 144.0f, OffsetTolerance);
	WheelAt(CentreOf(*Scroll), -1);
	RunFrames(1);
	EXPECT_NEAR(Scroll->GetScrollOffset(), 96.0f, OffsetTolerance);
	// Over the title band and the footer, where nothing scrolls.
	WheelAt(FVector2D(640.0, 30.0), 2);
	WheelAt(FVector2D(640.0, 30.0), -2);
	// At a height of 720, y = 715 lies in the footer, as y = 30 above lies in the title band.
	WheelAt(FVector2D(640.0, 715.0), 1);
	RunFrames(1);
	EXPECT_EQ(NextTargets, 2) << "no wheel step reached the player input while the menu was open";

	TapKey(EKeys::Escape);
	ASSERT_FALSE(Controller()->bMenuOpen);
	WheelAt(Centre, -1);
	RunFrames(1);
	// The count goes from 2 to 3 for a single step, so the steps made over the open menu were
	// dropped and not saved up for later.
	EXPECT_EQ(NextTargets, 3) << "closing gives the wheel back to the mech";
}
} // namespace
