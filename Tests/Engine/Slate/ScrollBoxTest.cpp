/*
 * Checks a scroll box's offset, bar, clipping and input against a page of fixed-height rows taller
 * than its view. SetScrollOffset stores a finite value unclamped and the next layout brings it
 * into range, so an offset can be set before the box has a size. Wheel steps and thumb drags, in
 * contrast, stop at the ends at once, with no layout in between. MakePage builds the scroll box,
 * and the tests show it and lay it out before they read geometry or send input.
 */
#include "Slate/ScrollBox.h"

#include "Engine/DrawList2D.h"
#include "Slate/Box.h"
#include "Slate/VerticalBox.h"
#include "SlateTestSupport.h"

#include <gtest/gtest.h>

using namespace SlateTest;

namespace
{
constexpr double RowHeightPx = 100.0;
constexpr int32 RowCount = 20; // 2,000 px of content in a 500 px view

// A page body as the menu builds it: a scroll box holding one vertical box of fixed-height rows.
TSharedRef<SScrollBox> MakePage(TSharedPtr<SVerticalBox>& OutBody)
{
	// OutBody receives the vertical box inside, so tests can reach the rows and the content's
	// position.
	const TSharedRef<SScrollBox> Scroll = SNew(SScrollBox) + SScrollBox::Slot()[SAssignNew(OutBody, SVerticalBox)];
	for (int32 Row = 0; Row < RowCount; ++Row)
	{
		OutBody->AddSlot().AutoHeight()[SNew(SBox).HeightOverride(static_cast<float>(RowHeightPx))];
	}
	return Scroll;
}

// Leaves 2000 - 500 = 1500 px as the largest offset.
const FViewportSize PageViewport{600, 500};
} // namespace

TEST(SScrollBox, TheOffsetIsStoredExactlyAndOnlyALayoutClampsIt)
{
	TSharedPtr<SVerticalBox> Body;
	const TSharedRef<SScrollBox> Scroll = MakePage(Body);
	Scroll->SetScrollOffset(12345.678f);
	EXPECT_EQ(Scroll->GetScrollOffset(), 12345.678f);
	FShownTree Tree;
	Tree.Show(Scroll);
	Tree.Layout(PageViewport);
	EXPECT_EQ(Scroll->GetScrollOffset(), 1500.0f);
	EXPECT_EQ(Scroll->GetScrollOffsetOfEnd(), 1500.0f);
	Scroll->SetScrollOffset(-3.0f);
	EXPECT_EQ(Scroll->GetScrollOffset(), -3.0f);
	Tree.Layout(PageViewport);
	EXPECT_EQ(Scroll->GetScrollOffset(), 0.0f);
	// NaN is refused at once: it compares false with any limit, so a later clamp could let it
	// through.
	Scroll->SetScrollOffset(std::numeric_limits<float>::quiet_NaN());
	EXPECT_EQ(Scroll->GetScrollOffset(), 0.0f);
}

// The menu's scroll memory: read the offset, rebuild the whole tree, give the new scroll box the stored value.
TEST(SScrollBox, AnOffsetCarriedIntoARebuiltTreeSurvivesExactly)
{
	FShownTree Tree;
	TSharedPtr<SVerticalBox> Body;
	TSharedPtr<SScrollBox> Scroll = MakePage(Body).ToSharedPtr();
	Tree.Show(Scroll.ToSharedRef());
	Tree.Layout(PageViewport);
	Scroll->SetScrollOffset(320.0f);
	Tree.Layout(PageViewport);
	const float Stored = Scroll->GetScrollOffset();
	// An offset of 0 would also match a new box that ignored the stored value, so the test needs a
	// real one.
	ASSERT_GT(Stored, 0.0f);

	Tree.Application.GetGameViewport().RemoveViewportWidgetContent(Scroll.ToSharedRef());
	const TWeakPtr<SScrollBox> Old = Scroll;
	// The assignment drops the test's reference to the old box; Old expiring shows that the
	// viewport and the application kept none.
	Scroll = MakePage(Body).ToSharedPtr();
	EXPECT_FALSE(Old.IsValid());
	// Set before the new box is shown. The first layout already knows the content's height, so 320
	// lies within 0 to 1500 and stays.
	Scroll->SetScrollOffset(Stored);
	EXPECT_EQ(Scroll->GetScrollOffset(), Stored);
	Tree.Show(Scroll.ToSharedRef());
	Tree.Layout(PageViewport);
	EXPECT_NEAR(Scroll->GetScrollOffset(), Stored, 1e-8);
	EXPECT_EQ(Scroll->GetScrollOffset(), 320.0f);
	// The content moved up by the offset.
	EXPECT_EQ(Body->GetCachedGeometry().GetAbsolutePosition().Y, -320.0);
}

TEST(SScrollBox, TheScrollBarShowsOnlyWhenTheContentOverflowsAndNarrowsTheContent)
{
	TSharedPtr<SVerticalBox> Body;
	const TSharedRef<SScrollBox> Scroll = MakePage(Body);
	FShownTree Tree;
	Tree.Show(Scroll);
	Tree.Layout(PageViewport);
	EXPECT_TRUE(Scroll->IsScrollBarVisible());
	// The bar and its gap take width from the content, which gets it back below, where 2500 px of
	// view exceed 2000 px of content.
	EXPECT_EQ(Body->GetCachedGeometry().GetLocalSize().X,
		600.0 - SScrollBox::ScrollBarThicknessPx - SScrollBox::ScrollBarGapPx);

	Tree.Layout(FViewportSize{600, 2500});
	EXPECT_FALSE(Scroll->IsScrollBarVisible());
	EXPECT_EQ(Body->GetCachedGeometry().GetLocalSize().X, 600.0);
}

TEST(SScrollBox, TheWheelScrollsAFixedStepAndStaysWithTheBoxAtBothEnds)
{
	TSharedPtr<SVerticalBox> Body;
	const TSharedRef<SScrollBox> Scroll = MakePage(Body);
	FShownTree Tree;
	Tree.Show(Scroll);
	Tree.Layout(PageViewport);
	const FVector2D Over(300.0, 250.0);
	EXPECT_TRUE(Tree.Application.ProcessInputEvent(KeyEvent(EKeys::MouseScrollDown, IE_Pressed, Over)));
	EXPECT_TRUE(Tree.Application.ProcessInputEvent(KeyEvent(EKeys::MouseScrollDown, IE_Released, Over)));
	EXPECT_EQ(Scroll->GetScrollOffset(), SScrollBox::WheelStepPx);
	EXPECT_TRUE(Tree.Application.ProcessInputEvent(KeyEvent(EKeys::MouseScrollUp, IE_Pressed, Over)));
	// Already back at 0, this step moves nothing but is still consumed, so the wheel does not
	// reach the game when the box is at its end.
	EXPECT_TRUE(Tree.Application.ProcessInputEvent(KeyEvent(EKeys::MouseScrollUp, IE_Pressed, Over)));
	EXPECT_EQ(Scroll->GetScrollOffset(), 0.0f);

	FPlatformInputEvent Axis;
	Axis.Kind = EPlatformInputKind::Axis;
	// The wheel can also arrive as an axis event, which must be consumed as well or an axis
	// binding could react to it.
	Axis.Key = EKeys::MouseWheelAxis;
	Axis.Value = 1.0f;
	EXPECT_TRUE(Tree.Application.ProcessInputEvent(Axis));
	// Outside every shown widget the wheel belongs to the game.
	const FVector2D Outside(700.0, 50.0);
	EXPECT_FALSE(Tree.Application.ProcessInputEvent(KeyEvent(EKeys::MouseScrollDown, IE_Pressed, Outside)));
}

TEST(SScrollBox, ContentIsClippedToTheBoxForPaintAndForThePointer)
{
	TSharedPtr<SVerticalBox> Body;
	const TSharedRef<SScrollBox> Scroll = MakePage(Body);
	// The header takes y 0 to 100 and the scroll box the remaining 400 px, so the largest offset
	// is 1600 and 250 is not clamped.
	const TSharedRef<SVerticalBox> Root = SNew(SVerticalBox)
		+ SVerticalBox::Slot().AutoHeight()[SNew(SBox).HeightOverride(100.0f)]
		+ SVerticalBox::Slot().FillHeight(1.0f)[Scroll];
	FShownTree Tree;
	Tree.Show(Root);
	Scroll->SetScrollOffset(250.0f);
	Tree.Layout(PageViewport);

	// Row 0 is scrolled above the box (y -150..-50 on screen... from the box's top at 100: 100 - 250 = -150).
	const TSharedPtr<SWidget> FirstRow = Body->GetChildren()->GetChildAt(0);
	EXPECT_EQ(FirstRow->GetCachedGeometry().GetAbsolutePosition().Y, -150.0);
	TArray<TSharedRef<SWidget>> Path;
	Tree.Application.HitTest(FVector2D(50.0, 50.0), Path);
	ASSERT_FALSE(Path.IsEmpty());
	EXPECT_EQ(Path.Last()->GetTypeAsString(), FString(TEXT("SBox"))); // the header, not the scrolled-out row
	Tree.Application.HitTest(FVector2D(50.0, 120.0), Path);
	ASSERT_FALSE(Path.IsEmpty());
	EXPECT_EQ(Path.Last(), Body->GetChildren()->GetChildAt(2).ToSharedRef()); // 120 + 250 - 100 = 270: row 2

	FDrawList2D DrawList;
	Tree.Application.Paint(DrawList);
	ASSERT_EQ(DrawList.GetClipRects().Num(), 1);
	EXPECT_EQ(DrawList.GetClipRects()[0].Min, FVector2D(0.0, 100.0));
	EXPECT_EQ(DrawList.GetClipRects()[0].Max, FVector2D(600.0, 500.0));
	// Depth 0 means the clip was popped again; otherwise what is painted next would be cut to the
	// box.
	EXPECT_EQ(DrawList.GetClipDepth(), 0);
}

TEST(SScrollBox, DraggingTheThumbScrollsInProportion)
{
	TSharedPtr<SVerticalBox> Body;
	const TSharedRef<SScrollBox> Scroll = MakePage(Body);
	FShownTree Tree;
	Tree.Show(Scroll);
	Tree.Layout(PageViewport);
	// The thumb is 500 x 500 / 2000 = 125 tall and travels 375 px for 1500 px of offset.
	const double BarX = 600.0 - SScrollBox::ScrollBarThicknessPx * 0.5;
	EXPECT_TRUE(PressAt(Tree.Application, FVector2D(BarX, 10.0)));
	EXPECT_TRUE(Tree.Application.ProcessInputEvent(PointerMove(FVector2D(BarX, 10.0 + 75.0))));
	// 75 px of thumb travel x 1500 / 375 = 300.
	EXPECT_EQ(Scroll->GetScrollOffset(), 300.0f);
	// Captured: the drag goes on outside the bar and stops at the end.
	EXPECT_TRUE(Tree.Application.ProcessInputEvent(PointerMove(FVector2D(10.0, 900.0))));
	// The pointer is now 890 px below the press, worth 3560 px of offset, which is cut to 1500.
	EXPECT_EQ(Scroll->GetScrollOffset(), 1500.0f);
	EXPECT_TRUE(ReleaseAt(Tree.Application, FVector2D(10.0, 900.0)));
	EXPECT_EQ(Tree.Application.GetMouseCaptor(), nullptr);
}
