/*
 * Checks how vertical and horizontal boxes divide their space: automatic slots get their desired
 * size, fill slots share the remainder by weight, and padding counts as part of its slot. The
 * layout tests build a widget tree, pass it to Tree.Show, call Tree.Layout and then compare the
 * cached rectangles that this layout produced. The expected numbers rest on the test font, which
 * makes a label 20 px tall and 8 px wide per character. The last test works on the slot list alone
 * and needs no layout.
 */
#include "Slate/BoxPanel.h"

#include "Slate/Border.h"
#include "Slate/Box.h"
#include "Slate/CoreStyle.h"
#include "Slate/HorizontalBox.h"
#include "Slate/Spacer.h"
#include "Slate/TextBlock.h"
#include "Slate/VerticalBox.h"
#include "SlateTestSupport.h"

#include <gtest/gtest.h>

using namespace SlateTest;

namespace
{
// Returns the label itself, for tests that compare slot contents by identity; Label instead hands
// the widget out through a pointer while a larger tree is being built.
TSharedRef<STextBlock> MakeLabel(const TCHAR* Text)
{
	return SNew(STextBlock).Text(FText::FromString(FString(Text))).Font(TestFont());
}
} // namespace

// The menu's frame in miniature: a padded border over a vertical box with automatic rows, a row of automatic and
// weighted fill columns, two weighted fill rows and a footer. Every rectangle is worked out by hand below.
TEST(SBoxPanel, NestedBoxesWithFillAndPaddingMatchHandComputedRectangles)
{
	TSharedPtr<STextBlock> Title;
	TSharedPtr<SBox> FixedColumn;
	TSharedPtr<SSpacer> NarrowFill;
	TSharedPtr<SSpacer> WideFill;
	TSharedPtr<SBorder> Body;
	TSharedPtr<SSpacer> Filler;
	TSharedPtr<STextBlock> Footer;
	TSharedPtr<SHorizontalBox> Columns;
	const TSharedRef<SBorder> Root =
		SNew(SBorder)
			.BorderImage(FCoreStyle::Get().GetBrush(FName(TEXT("WhiteBrush"))))
			.Padding(FMargin(36.0f,
				24.0f))[SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight()[Label(TEXT("TITLE"), &Title)]
				+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 4.0f)[SAssignNew(Columns, SHorizontalBox)
					+ SHorizontalBox::Slot().AutoWidth().Padding(0.0f, 0.0f, 7.0f,
						0.0f)[SAssignNew(FixedColumn, SBox).WidthOverride(100.0f).HeightOverride(30.0f)]
					+ SHorizontalBox::Slot().FillWidth(
						1.0f)[SAssignNew(NarrowFill, SSpacer).Size(FVector2D(10.0, 10.0))]
					+ SHorizontalBox::Slot().FillWidth(3.0f).Padding(5.0f,
						0.0f)[SAssignNew(WideFill, SSpacer).Size(FVector2D(20.0, 40.0))]]
				+ SVerticalBox::Slot().FillHeight(1.0f)[SAssignNew(Body, SBorder).BorderImage(nullptr).Padding(0.0f)]
				+ SVerticalBox::Slot().FillHeight(2.0f).Padding(0.0f, 2.0f)[SAssignNew(Filler, SSpacer)]
				+ SVerticalBox::Slot().AutoHeight()[Label(TEXT("FOOTER"), &Footer)]];
	FShownTree Tree;
	Tree.Show(Root);
	Tree.Layout();

	// Inside the border: x 36..1244 (1208 wide), y 24..696 (672 tall). Automatic space: title 20, columns row
	// 40 + 8, filler padding 4, footer 20 = 92, leaving 580 for the fills in the ratio 1 : 2.
	ExpectRect(*Root, 0.0, 0.0, 1280.0, 720.0);
	ExpectRect(*Title, 36.0, 24.0, 1208.0, 20.0);
	// The row starts at 24 + 20 + 4 = 48. Its 40 px come from its tallest child, the 20 x 40
	// spacer, and the fixed column is stretched to that height although it asks for 30.
	ExpectRect(*Columns, 36.0, 48.0, 1208.0, 40.0);
	// The columns row: 1208 - (100 + 7) - 10 of padding leaves 1091, shared 1 : 3.
	ExpectRect(*FixedColumn, 36.0, 48.0, 100.0, 40.0);
	// x is 36 + 100 + 7 = 143 and the width 1091 / 4 = 272.75; the wide column follows at 143 +
	// 272.75 + 5 = 420.75.
	ExpectRect(*NarrowFill, 143.0, 48.0, 272.75, 40.0);
	ExpectRect(*WideFill, 420.75, 48.0, 818.25, 40.0);
	ExpectRect(*Body, 36.0, 92.0, 1208.0, 580.0 / 3.0);
	// The filler's 4 px of padding were already taken off as automatic space, so it gets its full
	// two thirds, about 386.67, and the footer starts at 92 + 193.33 + 2 + 386.67 + 2 = 676.
	ExpectRect(*Filler, 36.0, 92.0 + 580.0 / 3.0 + 2.0, 1208.0, 580.0 * 2.0 / 3.0);
	ExpectRect(*Footer, 36.0, 676.0, 1208.0, 20.0);
}

// An aligned child keeps its desired size on that axis, while an unaligned one is stretched. Slots
// without AutoHeight or FillHeight behave as automatic rows here, which puts the second row at y
// 20.
TEST(SBoxPanel, AlignmentKeepsTheDesiredSizeInsideTheSlot)
{
	TSharedPtr<STextBlock> Right;
	TSharedPtr<STextBlock> Centre;
	TSharedPtr<SSpacer> Bottom;
	const TSharedRef<SVerticalBox> Root = SNew(SVerticalBox)
		+ SVerticalBox::Slot().HAlign(HAlign_Right)[Label(TEXT("abcde"), &Right)]
		+ SVerticalBox::Slot()[SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth()[SNew(SSpacer).Size(FVector2D(50.0, 60.0))]
			+ SHorizontalBox::Slot()
				  .FillWidth(1.0f)
				  .HAlign(HAlign_Center)
				  .VAlign(VAlign_Center)[Label(TEXT("ab"), &Centre)]
			+ SHorizontalBox::Slot().AutoWidth().VAlign(
				VAlign_Bottom)[SAssignNew(Bottom, SSpacer).Size(FVector2D(30.0, 10.0))]];
	FShownTree Tree;
	Tree.Show(Root);
	Tree.Layout(FViewportSize{400, 300});

	ExpectRect(*Right, 400.0 - 40.0, 0.0, 40.0, 20.0);
	// The fill column is 400 - 50 - 30 = 320 wide from x 50; the 16 x 20 text sits in its middle, the row being
	// 60 tall.
	ExpectRect(*Centre, 50.0 + (320.0 - 16.0) / 2.0, 20.0 + 20.0, 16.0, 20.0);
	ExpectRect(*Bottom, 370.0, 20.0 + 50.0, 30.0, 10.0);
}

TEST(SBoxPanel, CollapsedChildrenAndTheirPaddingTakeNoSpaceAndFollowABoundVisibility)
{
	// The visibility lambda reads this by reference, so it is declared before the tree and
	// outlives it.
	bool bNoticeShown = false;
	TSharedPtr<STextBlock> Notice;
	TSharedPtr<STextBlock> Below;
	const TSharedRef<SVerticalBox> Root = SNew(SVerticalBox)
		+ SVerticalBox::Slot().Padding(0.0f,
			4.0f)[SAssignNew(Notice, STextBlock)
					  .Text(ToText(TEXT("notice")))
					  .Font(TestFont())
					  .Visibility(TAttribute<EVisibility>::Create(
						  [&bNoticeShown] { return bNoticeShown ? EVisibility::Visible : EVisibility::Collapsed; }))]
		+ SVerticalBox::Slot()[Label(TEXT("below"), &Below)];
	FShownTree Tree;
	Tree.Show(Root);
	Tree.Layout();
	ExpectRect(*Below, 0.0, 0.0, 1280.0, 20.0);
	EXPECT_EQ(Notice->GetCachedGeometry().GetLocalSize(), FVector2D::ZeroVector);
	FSlateFixedTextMeasurer Measurer;
	FSlateLayoutContext Context{Measurer, 1000};
	// Collapsed, the notice adds neither its 20 px nor its 8 px of padding; shown, the sum would
	// be 48.
	EXPECT_EQ(Root->GetDesiredSize(Context, 1280.0f).Y, 20.0);

	// No rebuild: the next layout reads the bound visibility again.
	bNoticeShown = true;
	Tree.Layout();
	ExpectRect(*Notice, 0.0, 4.0, 1280.0, 20.0);
	ExpectRect(*Below, 0.0, 28.0, 1280.0, 20.0);
}

TEST(SBoxPanel, SlotsInsertedAndRemovedKeepTheirOrder)
{
	const TSharedRef<SVerticalBox> Box = SNew(SVerticalBox);
	const TSharedRef<STextBlock> First = MakeLabel(TEXT("first"));
	const TSharedRef<STextBlock> Third = MakeLabel(TEXT("third"));
	const TSharedRef<STextBlock> Second = MakeLabel(TEXT("second"));
	Box->AddSlot().AutoHeight()[First];
	Box->AddSlot().FillHeight(2.0f).Padding(0.0f, 4.0f)[Third];
	Box->InsertSlot(1).AutoHeight().Padding(1.0f, 2.0f, 3.0f, 5.0f)[Second];
	// An index past the end appends instead of failing.
	Box->InsertSlot(99)[MakeLabel(TEXT("last"))];
	ASSERT_EQ(Box->GetChildren()->Num(), 4);
	EXPECT_EQ(Box->GetChildren()->GetChildAt(0), First.ToSharedPtr());
	EXPECT_EQ(Box->GetChildren()->GetChildAt(1), Second.ToSharedPtr());
	EXPECT_EQ(Box->GetChildren()->GetChildAt(2), Third.ToSharedPtr());
	// Four slots hold indices 0 to 3, so 4 is the first invalid one and yields null.
	EXPECT_EQ(Box->GetChildren()->GetChildAt(4), nullptr);
	// The slots as kept, for introspection: the inserted one carries its own padding, the moved one its fill.
	ASSERT_NE(Box->GetSlotAt(1), nullptr);
	EXPECT_EQ(Box->GetSlotAt(1)->SlotPadding, FMargin(1.0f, 2.0f, 3.0f, 5.0f));
	EXPECT_FALSE(Box->GetSlotAt(1)->bFill);
	EXPECT_TRUE(Box->GetSlotAt(2)->bFill);
	EXPECT_EQ(Box->GetSlotAt(2)->FillValue, 2.0f);
	EXPECT_EQ(Box->GetSlotAt(2)->SlotPadding, FMargin(0.0f, 4.0f));
	EXPECT_EQ(Box->GetSlotAt(4), nullptr);
	EXPECT_EQ(Box->GetSlotAt(-1), nullptr);
	// RemoveSlot returns the index the widget had; a second removal finds nothing, and the third
	// label moves back from 2 to 1.
	EXPECT_EQ(Box->RemoveSlot(Second), 1);
	EXPECT_EQ(Box->RemoveSlot(Second), INDEX_NONE);
	EXPECT_EQ(Box->GetChildren()->GetChildAt(1), Third.ToSharedPtr());
}
