/*
 * Drives buttons with pointer and key events sent through the application and checks clicks,
 * colours and layout. FButtonPage shows its tree and lays it out in the constructor, because
 * CentreOf needs a laid-out widget to aim at. The rebuild test makes its own tree, whose handler
 * replaces the button being clicked, and it must lay out again before the next click.
 */
#include "Slate/Button.h"

#include "Engine/DrawList2D.h"
#include "Slate/Border.h"
#include "Slate/CoreStyle.h"
#include "Slate/TextBlock.h"
#include "Slate/VerticalBox.h"
#include "SlateTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace SlateTest;

namespace
{
const FLinearColor ButtonColour(0.08f, 0.22f, 0.25f, 1.0f);

// A column with a button over a plain text row; the button counts its clicks.
struct FButtonPage
{
	int32 Clicks = 0;
	TSharedPtr<SButton> Button;
	TSharedPtr<STextBlock> ButtonLabel;
	TSharedPtr<STextBlock> Plain;
	FShownTree Tree;

	// The handler captures this, so a page must stay at its address as long as its button can be
	// clicked.
	FButtonPage()
	{
		const TSharedRef<SVerticalBox> Column = SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Button, SButton)
													.ButtonColorAndOpacity(ButtonColour)
													.ContentPadding(FMargin(12.0f, 7.0f))
													.OnClicked(
														[this]
														{
															++Clicks;
															return FReply::Handled();
														})[Label(TEXT("GUARDAR"), &ButtonLabel)]]
			+ SVerticalBox::Slot().AutoHeight()[Label(TEXT("texto"), &Plain)];
		Tree.Show(Column);
		Tree.Layout();
	}
};

// One row of the click table: where the press and the release land and how many clicks that makes.
// Name becomes the test's suffix, for which GoogleTest allows letters, digits and underscores.
struct FClickCase
{
	const char* Name;
	bool bPressOnButton;
	bool bReleaseOnButton;
	int32 ExpectedClicks;
};

const FClickCase ClickCases[] = {
	{"PressAndReleaseInside", true, true, 1},
	{"ReleasedOutside", true, false, 0},
	{"PressedOutside", false, true, 0},
};

using FButtonClicks = testing::TestWithParam<FClickCase>;

TEST_P(FButtonClicks, AClickIsAPressInsideFollowedByAReleaseInside)
{
	const FClickCase& Case = GetParam();
	FButtonPage Page;
	const FVector2D OnButton = CentreOf(*Page.Button);
	const FVector2D OnPlain = CentreOf(*Page.Plain);
	FSlateApplication& Application = Page.Tree.Application;
	EXPECT_TRUE(Application.ProcessInputEvent(
		KeyEvent(EKeys::LeftMouseButton, IE_Pressed, Case.bPressOnButton ? OnButton : OnPlain)));
	EXPECT_EQ(Page.Button->IsPressed(), Case.bPressOnButton);
	EXPECT_TRUE(Application.ProcessInputEvent(
		KeyEvent(EKeys::LeftMouseButton, IE_Released, Case.bReleaseOnButton ? OnButton : OnPlain)));
	EXPECT_EQ(Page.Clicks, Case.ExpectedClicks);
	EXPECT_FALSE(Page.Button->IsPressed());
	// A release outside the button must give up the capture too, or later pointer events would
	// still go to the button.
	EXPECT_EQ(Application.GetMouseCaptor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, FButtonClicks, testing::ValuesIn(ClickCases),
	[](const testing::TestParamInfo<FClickCase>& Info) { return std::string(Info.param.Name); });
} // namespace

// The menu's pattern: a button's handler takes the whole tree off the viewport, drops it and shows a new one.
// The old tree, the clicked button included, must be released once the click is over and never touched after.
TEST(SButton, AHandlerMayRebuildTheWholeTreeItSitsIn)
{
	FShownTree Tree;
	TSharedPtr<SWidget> MenuWidget;
	TWeakPtr<SWidget> FirstTree;
	TWeakPtr<SButton> FirstButton;
	int32 Rebuilds = 0;
	TFunction<void()> Rebuild;
	// Rebuild is declared before it is assigned so that the click handler can hold a reference to
	// it and call it again.
	Rebuild = [&]
	{
		if (MenuWidget)
		{
			Tree.Application.GetGameViewport().RemoveViewportWidgetContent(MenuWidget.ToSharedRef());
		}
		++Rebuilds;
		TSharedPtr<SButton> Button;
		MenuWidget = SNew(SBorder)[SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Button, SButton)
													.OnClicked(
														[&Rebuild]
														{
															Rebuild();
															return FReply::Handled();
														})[SNew(STextBlock)
															   .Text(FText::FromString(
																   FString::Printf(TEXT("rebuild %d"), Rebuilds)))]]];
		// The count keeps both weak pointers on the first tree; an expired pointer alone would
		// make a later rebuild start watching its own tree.
		if (!FirstButton.IsValid() && Rebuilds == 1)
		{
			FirstTree = MenuWidget;
			FirstButton = Button;
		}
		Tree.Application.GetGameViewport().AddViewportWidgetContent(MenuWidget.ToSharedRef(), 100);
	};
	Rebuild();
	Tree.Layout();
	// Kept as a position, since the first button is gone after the click; its successor has a
	// label of the same length and lands in the same place.
	const FVector2D OnButton = CentreOf(*FirstButton.Pin());

	EXPECT_TRUE(Click(Tree.Application, OnButton));
	EXPECT_EQ(Rebuilds, 2);
	EXPECT_FALSE(FirstTree.IsValid());
	EXPECT_FALSE(FirstButton.IsValid());
	EXPECT_EQ(Tree.Application.GetMouseCaptor(), nullptr);
	EXPECT_EQ(Tree.Application.GetKeyboardFocusedWidget(), nullptr);

	// The new tree works like the first once it is laid out.
	Tree.Layout();
	EXPECT_TRUE(Click(Tree.Application, OnButton));
	EXPECT_EQ(Rebuilds, 3);
	// Enter on a focused button rebuilds through the keyboard path as well.
	Tree.Layout();
	// From the border down: child 0 is the vertical box, and its child 0 is the button.
	Tree.Application.SetKeyboardFocus(MenuWidget->GetChildren()->GetChildAt(0)->GetChildren()->GetChildAt(0));
	EXPECT_TRUE(TapKey(Tree.Application, EKeys::Enter));
	EXPECT_EQ(Rebuilds, 4);
	// The buttons go first and Rebuild last, so no handler is left that could call an emptied
	// function.
	Tree.Application.GetGameViewport().RemoveAllViewportWidgets();
	MenuWidget.Reset();
	Rebuild = nullptr;
}

TEST(SButton, SimulateClickRunsTheHandlerAndReturnsItsReply)
{
	int32 Clicks = 0;
	const TSharedRef<SButton> Button = SNew(SButton).OnClicked(
		[&Clicks]
		{
			++Clicks;
			return FReply::Handled();
		});
	EXPECT_TRUE(Button->SimulateClick().IsEventHandled());
	EXPECT_EQ(Clicks, 1);
	const TSharedRef<SButton> WithoutHandler = SNew(SButton);
	EXPECT_FALSE(WithoutHandler->SimulateClick().IsEventHandled());
}

// Normal, hovered and pressed fills are the style's brushes multiplied by the button's colour and opacity.
TEST(SButton, TheStyleOfEachStateIsMultipliedByTheButtonColour)
{
	FButtonPage Page;
	const FButtonStyle& Style = FCoreStyle::Get().GetWidgetStyle<FButtonStyle>(FName(TEXT("Button")));
	// Paints into a fresh list and takes element 0, the button's background, which comes before
	// its label and the plain text.
	const auto FirstFill = [&Page]
	{
		FDrawList2D DrawList;
		Page.Tree.Application.Paint(DrawList);
		return DrawList.GetElements()[0].Color;
	};
	EXPECT_TRUE(FirstFill().Equals(Style.Normal.TintColor * ButtonColour, 1e-6f));
	(void)Page.Tree.Application.ProcessInputEvent(PointerMove(CentreOf(*Page.Button)));
	EXPECT_TRUE(Page.Button->IsHovered());
	EXPECT_TRUE(FirstFill().Equals(Style.Hovered.TintColor * ButtonColour, 1e-6f));
	(void)PressAt(Page.Tree.Application, CentreOf(*Page.Button));
	EXPECT_TRUE(FirstFill().Equals(Style.Pressed.TintColor * ButtonColour, 1e-6f));
	(void)Page.Tree.Application.ProcessInputEvent(PointerMove(CentreOf(*Page.Plain)));
	EXPECT_FALSE(Page.Button->IsHovered());

	const FLinearColor HalfOpacity = ButtonColour.CopyWithNewOpacity(0.5f);
	// The button is still pressed here with the pointer away from it; the release on the plain
	// text ends the press without a click, so the normal brush is expected.
	Page.Button->SetButtonColorAndOpacity(HalfOpacity);
	(void)ReleaseAt(Page.Tree.Application, CentreOf(*Page.Plain));
	Page.Tree.Layout();
	EXPECT_TRUE(FirstFill().Equals(Style.Normal.TintColor * HalfOpacity, 1e-6f));
}

TEST(SButton, ContentSitsInsideTheContentPadding)
{
	FButtonPage Page;
	// 7 letters of 8 px, 20 px tall, inside 12 / 7 of padding; the button fills the row's width.
	ExpectRect(*Page.Button, 0.0, 0.0, 1280.0, 34.0);
	// The label is stretched to 1280 - 2 x 12 = 1256 instead of keeping its 56 px of text.
	ExpectRect(*Page.ButtonLabel, 12.0, 7.0, 1256.0, 20.0);
	ExpectRect(*Page.Plain, 0.0, 34.0, 1280.0, 20.0);
}
