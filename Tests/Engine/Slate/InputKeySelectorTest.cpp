/*
 * Follows a key selector from showing its key, through waiting after a click, to taking the next
 * key, mouse button or wheel step and reporting it once. Escape or a click elsewhere ends the
 * waiting without a selection, and a gamepad key leaves it waiting. FRebindRow shows and lays out
 * the selector, and StartWaiting clicks it into the waiting state that the row's tests work from.
 */
#include "Slate/InputKeySelector.h"

#include "Slate/TextBlock.h"
#include "Slate/VerticalBox.h"
#include "SlateTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SlateTest;

namespace
{
const FString WaitingText(TEXT("Pulsa tecla / ESC cancela"));

// One rebinding row: a key selector for an action currently on SpaceBar, above a plain text.
struct FRebindRow
{
	// One entry per callback, so an exact comparison also catches a key reported twice.
	std::vector<std::string> Selected;
	TSharedPtr<SInputKeySelector> Selector;
	TSharedPtr<STextBlock> Plain;
	FShownTree Tree;

	FRebindRow()
	{
		FTextBlockStyle MenuTextStyle;
		MenuTextStyle.SetFont(TestFont()).SetColorAndOpacity(FLinearColor(0.8f, 0.89f, 0.89f, 1.0f));
		const TSharedRef<SVerticalBox> Column = SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().HAlign(
				HAlign_Left)[SAssignNew(Selector, SInputKeySelector)
								 .SelectedKey(EKeys::SpaceBar)
								 .TextStyle(&MenuTextStyle)
								 .KeySelectionText(FText::FromString(WaitingText))
								 .OnKeySelected(
									 [this](const FKey& Key) { Selected.push_back(Key.ToString().ToUtf8()); })]
			+ SVerticalBox::Slot().AutoHeight()[Label(TEXT("x"), &Plain)];
		Tree.Show(Column);
		Tree.Layout();
	}

	// An ASSERT leaves this helper but not the calling test, which goes on with the failure
	// recorded.
	void StartWaiting()
	{
		ASSERT_TRUE(Click(Tree.Application, CentreOf(*Selector)));
		ASSERT_TRUE(Selector->GetIsSelectingKey());
	}
	FSlateApplication& App() { return Tree.Application; }
};
} // namespace

TEST(SInputKeySelector, ShowsTheKeyThenTheWaitingTextAndTakesTheNextKey)
{
	FRebindRow Row;
	// The text is a display name with a space, not the key's name SpaceBar.
	EXPECT_EQ(Row.Selector->GetDisplayText().ToString(), FString(TEXT("Space Bar")));
	Row.StartWaiting();
	EXPECT_EQ(Row.Selector->GetDisplayText().ToString(), WaitingText);
	EXPECT_EQ(Row.App().GetKeyboardFocusedWidget(), TSharedPtr<SWidget>(Row.Selector));
	// Consumed, so the key being bound does not also act in the game.
	EXPECT_TRUE(TapKey(Row.App(), EKeys::T));
	EXPECT_FALSE(Row.Selector->GetIsSelectingKey());
	EXPECT_EQ(Row.Selected, std::vector<std::string>({"T"}));
	EXPECT_EQ(Row.Selector->GetSelectedKey(), EKeys::T);
	EXPECT_EQ(Row.Selector->GetDisplayText().ToString(), FString(TEXT("T")));
	// No longer waiting: the next key is the player's again.
	EXPECT_FALSE(TapKey(Row.App(), EKeys::W));
}

TEST(SInputKeySelector, EscapeCancelsTheWaitingAndStillReachesThePlayer)
{
	FRebindRow Row;
	Row.StartWaiting();
	// Unhandled although it changes the selector: the player's own Escape binding can still get
	// the key.
	EXPECT_FALSE(TapKey(Row.App(), EKeys::Escape));
	EXPECT_FALSE(Row.Selector->GetIsSelectingKey());
	EXPECT_TRUE(Row.Selected.empty());
	EXPECT_EQ(Row.Selector->GetSelectedKey(), EKeys::SpaceBar);
}

TEST(SInputKeySelector, GameControllerKeysAreIgnoredWhileWaiting)
{
	FRebindRow Row;
	Row.StartWaiting();
	EXPECT_FALSE(TapKey(Row.App(), EKeys::Gamepad_FaceButton_Bottom));
	EXPECT_TRUE(Row.Selector->GetIsSelectingKey());
	EXPECT_TRUE(Row.Selected.empty());
}

struct FTakenCase
{
	const char* Name;
	const TCHAR* KeyName; // the key table is built after this table, so keys are named
	bool bPointer;        // a mouse button or wheel step over the selector rather than a keyboard key
};

// Single keys only: a modifier pressed alone is a key; mouse buttons and wheel steps are taken over the selector.
const FTakenCase TakenCases[] = {
	{"Letter", TEXT("E"), false},
	{"ModifierAlone", TEXT("LeftShift"), false},
	{"FunctionKey", TEXT("F1"), false},
	{"LeftMouseButton", TEXT("LeftMouseButton"), true},
	{"RightMouseButton", TEXT("RightMouseButton"), true},
	{"ThumbButton", TEXT("ThumbMouseButton"), true},
	{"WheelUp", TEXT("MouseScrollUp"), true},
	{"WheelDown", TEXT("MouseScrollDown"), true},
};

using FInputKeySelectorTaken = testing::TestWithParam<FTakenCase>;

TEST_P(FInputKeySelectorTaken, TakesTheNextSingleKeyButtonOrWheelStep)
{
	const FTakenCase& Case = GetParam();
	const FKey Key(Case.KeyName);
	ASSERT_TRUE(Key.IsValid());
	FRebindRow Row;
	Row.StartWaiting();
	const FVector2D Over = CentreOf(*Row.Selector);
	EXPECT_TRUE(Row.App().ProcessInputEvent(KeyEvent(Key, IE_Pressed, Case.bPointer ? Over : FVector2D())));
	(void)Row.App().ProcessInputEvent(KeyEvent(Key, IE_Released, Case.bPointer ? Over : FVector2D()));
	// The one entry shows that neither the click that started the waiting nor the release was
	// selected. For the left button, the release must also not complete a new click on the
	// selector, which would start the waiting again.
	EXPECT_EQ(Row.Selected, std::vector<std::string>({Key.ToString().ToUtf8()}));
	EXPECT_FALSE(Row.Selector->GetIsSelectingKey());
}

INSTANTIATE_TEST_SUITE_P(Table, FInputKeySelectorTaken, testing::ValuesIn(TakenCases),
	[](const testing::TestParamInfo<FTakenCase>& Info) { return std::string(Info.param.Name); });

TEST(SInputKeySelector, AClickElsewhereEndsTheWaitingWithoutASelection)
{
	FRebindRow Row;
	Row.StartWaiting();
	// The same button pressed over the selector would be selected; here it lands on the plain text
	// and takes the focus away.
	EXPECT_TRUE(Click(Row.App(), CentreOf(*Row.Plain)));
	EXPECT_FALSE(Row.Selector->GetIsSelectingKey());
	EXPECT_EQ(Row.App().GetKeyboardFocusedWidget(), nullptr);
	EXPECT_TRUE(Row.Selected.empty());
}

// The options page rebinds and rebuilds from inside the selector's callback.
TEST(SInputKeySelector, TheCallbackMayDestroyTheSelector)
{
	FShownTree Tree;
	TSharedPtr<SWidget> Page;
	TWeakPtr<SInputKeySelector> Weak;
	FKey Bound = EKeys::R;
	TFunction<void()> Rebuild;
	Rebuild = [&]
	{
		if (Page)
		{
			Tree.Application.GetGameViewport().RemoveViewportWidgetContent(Page.ToSharedRef());
		}
		TSharedPtr<SInputKeySelector> Selector;
		Page = SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Selector, SInputKeySelector)
													.SelectedKey(Bound)
													.OnKeySelected(
														[&](const FKey& Key)
														{
															// Bound is set first because Rebuild reads it for
															// the new selector, and because Key need not outlive
															// the selector that Rebuild releases.
															Bound = Key;
															Rebuild();
														})];
		// Held weakly, so that the page alone keeps the selector alive and its release can be
		// observed.
		Weak = Selector;
		Tree.Application.GetGameViewport().AddViewportWidgetContent(Page.ToSharedRef(), 100);
	};
	Rebuild();
	Tree.Layout();
	// First stays on the original selector while Rebuild moves Weak to its successor.
	const TWeakPtr<SInputKeySelector> First = Weak;
	ASSERT_TRUE(Click(Tree.Application, CentreOf(*First.Pin())));
	EXPECT_TRUE(TapKey(Tree.Application, EKeys::Q));
	EXPECT_FALSE(First.IsValid());
	EXPECT_EQ(Bound, EKeys::Q);
	EXPECT_EQ(Weak.Pin()->GetSelectedKey(), EKeys::Q);
	// The page goes before Rebuild is emptied, so no callback is left that could call it.
	Tree.Application.GetGameViewport().RemoveAllViewportWidgets();
	Page.Reset();
	Rebuild = nullptr;
}
