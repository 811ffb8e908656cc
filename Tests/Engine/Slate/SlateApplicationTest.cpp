/*
 * Feeds made-up pointer and key events to the widget application and checks who is laid out,
 * painted, hit and focused, and whether the event was taken or left to the game. The first tests
 * work on a bare application: they show a tree, call Layout themselves, then click at points taken
 * from the resulting geometry. The engine fixture instead installs the application on a started
 * engine, where Tick runs the layout and the router decides between the interface and the player's
 * input. A true answer means the interface took the event, which can happen without a handler
 * having run.
 */
#include "Slate/SlateApplication.h"

#include "CoreUObject/GarbageCollection.h"
#include "Engine/DrawList2D.h"
#include "Engine/GameEngine.h"
#include "Engine/InputMode.h"
#include "Engine/InputRouter.h"
#include "Engine/PlayerController.h"
#include "Engine/PlayerInput.h"
#include "Engine/World.h"
#include "Slate/Border.h"
#include "Slate/Button.h"
#include "Slate/EditableTextBox.h"
#include "Slate/TextBlock.h"
#include "Slate/VerticalBox.h"
#include "Slate/Viewport.h"
#include "SlateTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SlateTest;

namespace
{
// A full-viewport root holding one button of a colour; clicks are logged with the root's name.
TSharedRef<SBorder> MakeRoot(const char* Name, const FLinearColor& Colour, std::vector<std::string>& Log,
	TSharedPtr<SButton>* OutButton = nullptr)
{
	// Name is kept as a pointer and Log as a reference inside the click handler, so both must
	// outlive the returned tree.
	TSharedPtr<SButton> Button;
	// With no brush and no padding the border draws nothing of its own and the button fills it, so
	// each root gives one viewport-sized rectangle in its own colour.
	const TSharedRef<SBorder> Root =
		SNew(SBorder).BorderImage(nullptr).Padding(0.0f)[SAssignNew(Button, SButton)
															 .ButtonColorAndOpacity(Colour)
															 .OnClicked(
																 [Name, &Log]
																 {
																	 Log.push_back(Name);
																	 return FReply::Handled();
																 })];
	if (OutButton != nullptr)
	{
		*OutButton = Button;
	}
	return Root;
}
} // namespace

// The root with the higher Z-order is shown first, so a result that merely followed the order of
// the calls would fail here.
TEST(FSlateApplication, RootsGetTheWholeViewportArePaintedByAscendingZAndTheTopOneIsHitFirst)
{
	FShownTree Tree;
	std::vector<std::string> Log;
	const FLinearColor Low(0.1f, 0.0f, 0.0f, 1.0f);
	const FLinearColor High(0.0f, 0.2f, 0.0f, 1.0f);
	const TSharedRef<SBorder> Top = MakeRoot("top", High, Log);
	Tree.Show(Top, 10);
	Tree.Show(MakeRoot("bottom", Low, Log), 5);
	Tree.Layout();
	ExpectRect(*Top, 0.0, 0.0, 1280.0, 720.0);
	const TSharedPtr<SViewport> Viewport = Tree.Application.GetGameViewport().GetGameViewportWidget();
	ASSERT_EQ(Viewport->GetChildren()->Num(), 2);
	// Children are kept by ascending Z-order: index 1 is the root shown at 10, index 0 the one
	// shown at 5.
	EXPECT_EQ(Viewport->GetChildren()->GetChildAt(1), TSharedPtr<SWidget>(Top.ToSharedPtr()));

	FDrawList2D DrawList;
	Tree.Application.Paint(DrawList);
	std::vector<int32> FillOrder;
	for (const FDrawElement2D& Element : DrawList.GetElements())
	{
		// Only rectangles of the full viewport size count; whatever else a button draws is passed
		// over.
		if (Element.Type == EDrawElement2DType::Rect && Element.Extent == FVector2D(1280.0, 720.0))
		{
			// Low is the only one of the two colours with any red, so red stands for Z-order 5 and
			// its absence for 10.
			FillOrder.push_back(Element.Color.R > 0.0f ? 5 : 10);
		}
	}
	EXPECT_EQ(FillOrder, std::vector<int32>({5, 10}));

	// Both buttons cover this point, yet the log gains one entry: the lower root does not see a
	// click the upper one took.
	EXPECT_TRUE(Click(Tree.Application, FVector2D(640.0, 360.0)));
	EXPECT_EQ(Log, std::vector<std::string>({"top"}));
	// Adding a shown root again only moves it.
	Tree.Show(Top, 1);
	// Z-order 1 puts the former top root below the one at 5, so the same click now reaches
	// "bottom", while the child count stays at 2.
	EXPECT_EQ(Viewport->GetChildren()->Num(), 2);
	Tree.Layout();
	EXPECT_TRUE(Click(Tree.Application, FVector2D(640.0, 360.0)));
	EXPECT_EQ(Log, std::vector<std::string>({"top", "bottom"}));
}

// Taking an event and handling it are separate here: any widget under the pointer keeps the click
// from the game, even if nothing reacts to it.
TEST(FSlateApplication, PointerEventsBubbleFromTheDeepestWidgetAndAreConsumedOverTheInterface)
{
	FShownTree Tree;
	int32 Clicks = 0;
	TSharedPtr<SButton> Button;
	TSharedPtr<STextBlock> ButtonLabel;
	TSharedPtr<STextBlock> Plain;
	const TSharedRef<SVerticalBox> Root = SNew(SVerticalBox)
		+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Button, SButton)
												.OnClicked(
													[&Clicks]
													{
														++Clicks;
														return FReply::Handled();
													})[Label(TEXT("label"), &ButtonLabel)]]
		+ SVerticalBox::Slot().AutoHeight()[Label(TEXT("plain"), &Plain)];
	Tree.Show(Root);
	Tree.Layout();

	TArray<TSharedRef<SWidget>> Path;
	Tree.Application.HitTest(CentreOf(*ButtonLabel), Path);
	// The path runs from the root down to the deepest hit: vertical box, button, label.
	ASSERT_EQ(Path.Num(), 3);
	EXPECT_EQ(Path.Last(), TSharedRef<SWidget>(ButtonLabel.ToSharedRef()));
	EXPECT_TRUE(Click(Tree.Application, CentreOf(*ButtonLabel)));
	EXPECT_EQ(Clicks, 1) << "the text did not handle the click, its button did";
	// Focus lands on the button that handled the press, not on the text directly under the
	// pointer.
	EXPECT_EQ(Tree.Application.GetKeyboardFocusedWidget(), TSharedPtr<SWidget>(Button));

	// Over a widget that handles nothing the click is still the interface's, and the focus goes.
	EXPECT_TRUE(Click(Tree.Application, CentreOf(*Plain)));
	EXPECT_EQ(Tree.Application.GetKeyboardFocusedWidget(), nullptr);
	// Below the last row the vertical box (a full-viewport root) is still under the pointer.
	EXPECT_TRUE(Click(Tree.Application, FVector2D(10.0, 700.0)));
	Tree.Application.GetGameViewport().RemoveAllViewportWidgets();
	// The same point was taken a moment ago; with the roots removed it is refused at once, without
	// another Layout call.
	EXPECT_FALSE(Click(Tree.Application, FVector2D(10.0, 700.0))) << "nothing shown: the game's click";
}

TEST(FSlateApplication, KeysGoToTheFocusedWidgetBubbleUpAndOtherwiseGoOn)
{
	FShownTree Tree;
	int32 Clicks = 0;
	TSharedPtr<SButton> Button;
	TSharedPtr<STextBlock> ButtonLabel;
	const TSharedRef<SBorder> Root =
		SNew(SBorder)[SAssignNew(Button, SButton)
						  .OnClicked(
							  [&Clicks]
							  {
								  ++Clicks;
								  return FReply::Handled();
							  })[SAssignNew(ButtonLabel, STextBlock).Text(ToText(TEXT("OK")))]];
	Tree.Show(Root);
	Tree.Layout();
	EXPECT_FALSE(TapKey(Tree.Application, EKeys::Enter)) << "no focus: every key is the player's";
	// Focus is put on the text, which does not handle Enter, so the click counted below can only
	// come from the key bubbling up to the button.
	Tree.Application.SetKeyboardFocus(ButtonLabel);
	EXPECT_TRUE(TapKey(Tree.Application, EKeys::Enter)) << "from the text up to its button";
	EXPECT_EQ(Clicks, 1);
	// Having focus in the tree is not enough to take a key: neither the text, the button nor the
	// border handles these two, so they are left to the player.
	EXPECT_FALSE(TapKey(Tree.Application, EKeys::W));
	EXPECT_FALSE(TapKey(Tree.Application, EKeys::Escape));
	// A focused widget taken off the viewport loses its say.
	Tree.Application.GetGameViewport().RemoveViewportWidgetContent(Root);
	EXPECT_FALSE(TapKey(Tree.Application, EKeys::Enter));
	EXPECT_EQ(Clicks, 1);
	EXPECT_EQ(Tree.Application.GetKeyboardFocusedWidget(), nullptr);
}

TEST(FSlateApplication, TheInputModesWidgetIsFocusedOnceWhenItChanges)
{
	FShownTree Tree;
	std::vector<std::string> Log;
	TSharedPtr<SButton> Button;
	const TSharedRef<SBorder> Menu = MakeRoot("menu", FLinearColor::White, Log, &Button);
	Tree.Show(Menu);
	Tree.Layout();
	// A pointer move is used because a press could shift the focus by itself and hide what the
	// widget passed to HandleInputEvent does.
	const FPlatformInputEvent Move = PointerMove(FVector2D(5.0, 5.0));
	EXPECT_TRUE(Tree.Application.HandleInputEvent(Move, Menu.ToSharedPtr()));
	EXPECT_EQ(Tree.Application.GetKeyboardFocusedWidget(), TSharedPtr<SWidget>(Menu.ToSharedPtr()));
	// Focus moves on to the button while the same menu is passed again; an unchanged widget must
	// not pull it back, or the user could never leave the menu's root.
	Tree.Application.SetKeyboardFocus(Button);
	EXPECT_TRUE(Tree.Application.HandleInputEvent(Move, Menu.ToSharedPtr()));
	EXPECT_EQ(Tree.Application.GetKeyboardFocusedWidget(), TSharedPtr<SWidget>(Button)) << "not taken back";
	// A rebuilt menu is a new widget: opening it again focuses it.
	const TSharedRef<SBorder> Rebuilt = MakeRoot("rebuilt", FLinearColor::White, Log);
	Tree.Application.GetGameViewport().RemoveViewportWidgetContent(Menu);
	Tree.Show(Rebuilt);
	EXPECT_TRUE(Tree.Application.HandleInputEvent(Move, Rebuilt.ToSharedPtr()));
	EXPECT_EQ(Tree.Application.GetKeyboardFocusedWidget(), TSharedPtr<SWidget>(Rebuilt.ToSharedPtr()));
}

TEST(FSlateApplication, DisabledWidgetsAndTheirChildrenGetNoInput)
{
	FShownTree Tree;
	bool bEnabled = false;
	int32 Clicks = 0;
	TSharedPtr<SButton> Button;
	// Only the border is disabled; the button has no setting of its own, so it is blocked through
	// its parent.
	const TSharedRef<SBorder> Root = SNew(SBorder).IsEnabled(
		TAttribute<bool>::Create([&bEnabled] { return bEnabled; }))[SAssignNew(Button, SButton)
																		.OnClicked(
																			[&Clicks]
																			{
																				++Clicks;
																				return FReply::Handled();
																			})];
	Tree.Show(Root);
	Tree.Layout();
	// The click is still taken although nothing runs and nothing gains focus, so a disabled menu
	// does not let clicks fall through to the game.
	EXPECT_TRUE(Click(Tree.Application, CentreOf(*Button)));
	EXPECT_EQ(Clicks, 0);
	EXPECT_EQ(Tree.Application.GetKeyboardFocusedWidget(), nullptr);
	// The bound attribute's new answer counts for the very next click, with no Layout call in
	// between.
	bEnabled = true;
	EXPECT_TRUE(Click(Tree.Application, CentreOf(*Button)));
	EXPECT_EQ(Clicks, 1);
}

// The application installed on a running engine: the frame loop lays the overlay out, the viewport widget
// follows the window at once, and the router hands the interface its events in game-and-UI mode.
class FSlateApplicationOnEngine : public testing::Test
{
protected:
	// The engine has to be started before its world can be asked for the player controller. A
	// failed ASSERT here skips the test body, but TearDown still runs.
	void SetUp() override
	{
		Engine = NewObject<UGameEngine>();
		FEngineStartupParams Params;
		Params.Options.bUnpaced = true;
		ASSERT_TRUE(Engine->Start(std::move(Params)));
		Application.Install(*Engine, &Router);
		Player = Engine->GetWorld()->GetFirstPlayerController();
		ASSERT_NE(Player, nullptr);
	}
	void TearDown() override
	{
		// The widgets go first, while the engine still runs, and the object system is shut down
		// last because the engine is one of its objects. The null check covers a SetUp that
		// stopped early.
		Application.GetGameViewport().RemoveAllViewportWidgets();
		if (Engine != nullptr)
		{
			Engine->Shutdown();
		}
		Application.Uninstall();
		ShutdownObjectSystem();
	}

	// Declared before Application, which is given its address on Install, so the router is
	// destroyed after it.
	FInputRouter Router;
	FSlateApplication Application;
	UGameEngine* Engine = nullptr;
	APlayerController* Player = nullptr;
};

TEST_F(FSlateApplicationOnEngine, TheFrameLoopLaysOutAndTheViewportWidgetFollowsTheWindow)
{
	EXPECT_EQ(FSlateApplication::FindForEngine(Engine), &Application);
	EXPECT_EQ(FSlateApplication::FindGameViewport(Engine->GetWorld()), &Application.GetGameViewport());
	EXPECT_EQ(FSlateApplication::FindGameViewport(nullptr), nullptr);
	std::vector<std::string> Log;
	const TSharedRef<SBorder> Menu = MakeRoot("menu", FLinearColor::White, Log);
	Application.GetGameViewport().AddViewportWidgetContent(Menu, 100);
	Engine->Tick();
	ExpectRect(*Menu, 0.0, 0.0, 1280.0, 720.0);
	// One Tick with new content is exactly one layout pass.
	EXPECT_EQ(Application.GetLayoutPass(), 1u);

	ASSERT_TRUE(Engine->SetViewportSize(FViewportSize{400, 300}));
	// Resizing updates the viewport widget straight away; the menu inside it is checked against
	// the new size only after the next Tick.
	EXPECT_EQ(Application.GetGameViewport().GetGameViewportWidget()->GetCachedGeometry().GetLocalSize(),
		FVector2D(400.0, 300.0))
		<< "before any frame runs";
	Engine->Tick();
	ExpectRect(*Menu, 0.0, 0.0, 400.0, 300.0);
}

TEST_F(FSlateApplicationOnEngine, KeysTheFocusedWidgetTakesNeverReachThePlayerInput)
{
	TSharedPtr<SEditableTextBox> Box;
	const TSharedRef<SVerticalBox> Menu = SNew(SVerticalBox) + SVerticalBox::Slot()[SAssignNew(Box, SEditableTextBox)];
	Application.GetGameViewport().AddViewportWidgetContent(Menu, 100);
	Engine->Tick();
	// The text box gets its focus from the input mode alone; no click is sent before the first
	// key.
	Player->SetInputMode(FInputModeGameAndUI().SetWidgetToFocus(Box));
	Router.Route(*Engine, KeyEvent(EKeys::W, IE_Pressed));
	// The box takes W, so nothing is queued for the player; Escape it leaves alone, and that
	// becomes the one queued event.
	EXPECT_EQ(Player->PlayerInput->GetNumQueuedEvents(), 0);
	Router.Route(*Engine, KeyEvent(EKeys::Escape, IE_Pressed));
	EXPECT_EQ(Player->PlayerInput->GetNumQueuedEvents(), 1);
	Engine->Tick();
	EXPECT_FALSE(Player->PlayerInput->IsPressed(EKeys::W));
	EXPECT_TRUE(Player->PlayerInput->IsPressed(EKeys::Escape));
	EXPECT_EQ(Application.GetKeyboardFocusedWidget(), TSharedPtr<SWidget>(Box));

	// In game-only mode no widget sees anything.
	Player->SetInputMode(FInputModeGameOnly());
	Router.Route(*Engine, KeyEvent(EKeys::W, IE_Pressed));
	// The Tick above emptied the queue of Escape, so this single event is the W just routed,
	// although the text box had taken the same key before.
	EXPECT_EQ(Player->PlayerInput->GetNumQueuedEvents(), 1);
}
