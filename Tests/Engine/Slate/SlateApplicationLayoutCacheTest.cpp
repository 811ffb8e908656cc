// The application's layout cache: a frame lays the viewport out again exactly when something that fed the last
// layout changed, and the geometry after the change is what a fresh layout gives (rectangles worked out by hand
// with the fixed measurer: 8 px per character and 20 px per line at 12 points). The layout pass counter is the
// seam: a steady frame leaves it as it was.

#include "Engine/DrawList2D.h"
#include "Slate/Border.h"
#include "Slate/Box.h"
#include "Slate/Button.h"
#include "Slate/CoreStyle.h"
#include "Slate/ScrollBox.h"
#include "Slate/Slider.h"
#include "Slate/VerticalBox.h"
#include "SlateTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace SlateTest;

namespace
{
constexpr float RootPaddingPx = 10.0f;
constexpr float ScrollRowHeightPx = 100.0f;
constexpr int32 ScrollRows = 20; // 2,000 px of content: the scroll bar shows and the rows are 1260 - 14 px wide

// A menu-like tree over 1280 x 720: a padded border holding a column of texts (plain, bound, bound wrap width,
// bound visibility) above a scroll box of fixed-height rows that fills the rest. Laid out once when made.
//   Plain   "abcd"       (10, 10, 32, 20)    left-aligned slots, so a text's width is its own
//   Bound   "ab"         (10, 30, 16, 20)
//   Wrapped "aaaa bbbb"  (10, 50, 72, 20)    wraps at the bound width when it is positive
//   Shy     "vis"        (10, 70, 24, 20)    bound visibility
//   Scroll               (10, 90, 1260, 620) first row (10, 90, 1246, 100)
struct FCacheTree
{
	FShownTree Shown;
	TSharedPtr<SBorder> Root;
	TSharedPtr<SVerticalBox> Column;
	SVerticalBox::FSlot* PlainSlot = nullptr;
	TSharedPtr<STextBlock> Plain;
	TSharedPtr<STextBlock> Bound;
	TSharedPtr<STextBlock> Wrapped;
	TSharedPtr<STextBlock> Shy;
	TSharedPtr<SScrollBox> Scroll;
	TSharedPtr<SBox> FirstRow;
	TSharedPtr<SWidget> Added; // what a case put in, for its check
	FString BoundText = TEXT("ab");
	float BoundWrapPx = 0.0f;
	EVisibility BoundVisibility = EVisibility::Visible;

	FCacheTree()
	{
		Root = SNew(SBorder).Padding(FMargin(RootPaddingPx))[SAssignNew(Column, SVerticalBox)];
		PlainSlot = &Column->AddSlot().AutoHeight().HAlign(HAlign_Left)[Label(TEXT("abcd"), &Plain)];
		Column->AddSlot().AutoHeight().HAlign(
			HAlign_Left)[SAssignNew(Bound, STextBlock)
							 .Font(TestFont())
							 .Text(TAttribute<FText>([this]() { return FText::FromString(BoundText); }))];
		Column->AddSlot().AutoHeight().HAlign(
			HAlign_Left)[SAssignNew(Wrapped, STextBlock)
							 .Font(TestFont())
							 .Text(ToText(TEXT("aaaa bbbb")))
							 .WrapTextAt(TAttribute<float>([this]() { return BoundWrapPx; }))];
		Column->AddSlot().AutoHeight().HAlign(
			HAlign_Left)[SAssignNew(Shy, STextBlock)
							 .Font(TestFont())
							 .Text(ToText(TEXT("vis")))
							 .Visibility(TAttribute<EVisibility>([this]() { return BoundVisibility; }))];
		TSharedPtr<SVerticalBox> Rows;
		Column->AddSlot().FillHeight(
			1.0f)[SAssignNew(Scroll, SScrollBox) + SScrollBox::Slot()[SAssignNew(Rows, SVerticalBox)]];
		for (int32 Row = 0; Row < ScrollRows; ++Row)
		{
			const TSharedRef<SBox> Made = SNew(SBox).HeightOverride(ScrollRowHeightPx);
			Rows->AddSlot().AutoHeight()[Made];
			if (Row == 0)
			{
				FirstRow = Made.ToSharedPtr();
			}
		}
		Shown.Show(Root.ToSharedRef());
		Shown.Layout();
	}
	uint64 Passes() const { return Shown.Application.GetLayoutPass(); }
};

struct FInvalidationCase
{
	const char* Name;
	std::function<void(FCacheTree&)> Change;
	FViewportSize Viewport;
	std::function<const SWidget&(const FCacheTree&)> Probe; // the widget whose rectangle shows the change
	double X, Y, Width, Height;
};

const SWidget& PlainOf(const FCacheTree& Tree)
{
	return *Tree.Plain;
}
const SWidget& BoundOf(const FCacheTree& Tree)
{
	return *Tree.Bound;
}
const SWidget& ScrollOf(const FCacheTree& Tree)
{
	return *Tree.Scroll;
}
const SWidget& FirstRowOf(const FCacheTree& Tree)
{
	return *Tree.FirstRow;
}
const SWidget& AddedOf(const FCacheTree& Tree)
{
	return *Tree.Added;
}

FSlateFontInfo DoubleFont()
{
	return FSlateFontInfo(FName(TEXT("Regular")), FontSize * 2); // 16 px per character, 40 px per line
}

const FInvalidationCase InvalidationCases[] = {
	{"TextSet", [](FCacheTree& T) { T.Plain->SetText(ToText(TEXT("abcdefgh"))); }, Viewport720, PlainOf, 10, 10, 64,
		20},
	{"BoundTextAnswersAnew", [](FCacheTree& T) { T.BoundText = TEXT("abcdef"); }, Viewport720, BoundOf, 10, 30, 48, 20},
	{"FontSet", [](FCacheTree& T) { T.Plain->SetFont(DoubleFont()); }, Viewport720, ScrollOf, 10, 110, 1260, 600},
	{"BoundWrapWidthAnswersAnew", [](FCacheTree& T) { T.BoundWrapPx = 40.0f; }, Viewport720, ScrollOf, 10, 110, 1260,
		600},
	{"VisibilitySet", [](FCacheTree& T) { T.Plain->SetVisibility(EVisibility::Collapsed); }, Viewport720, BoundOf, 10,
		10, 16, 20},
	{"BoundVisibilityAnswersAnew", [](FCacheTree& T) { T.BoundVisibility = EVisibility::Collapsed; }, Viewport720,
		ScrollOf, 10, 70, 1260, 640},
	{"PaddingSet", [](FCacheTree& T) { T.Root->SetPadding(FMargin(20.0f)); }, Viewport720, PlainOf, 20, 20, 32, 20},
	// The column keeps its desired width, the widest text (72 px), at the right: 10 + 1260 - 72.
	{"AlignmentSet", [](FCacheTree& T) { T.Root->SetHAlign(HAlign_Right); }, Viewport720, PlainOf, 1198, 10, 32, 20},
	{"SlotEditedThroughItsReference", [](FCacheTree& T) { T.PlainSlot->Padding(5.0f, 0.0f); }, Viewport720, PlainOf, 15,
		10, 32, 20},
	{"SlotInserted", [](FCacheTree& T) { T.Column->InsertSlot(0).AutoHeight()[Label(TEXT("zz"))]; }, Viewport720,
		PlainOf, 10, 30, 32, 20},
	{"SlotRemoved", [](FCacheTree& T) { (void)T.Column->RemoveSlot(T.Plain.ToSharedRef()); }, Viewport720, BoundOf, 10,
		10, 16, 20},
	{"ScrollOffsetSet", [](FCacheTree& T) { T.Scroll->SetScrollOffset(30.0f); }, Viewport720, FirstRowOf, 10, 60, 1246,
		100},
	{"WheelNotch",
		[](FCacheTree& T)
		{
			const FVector2D Over = CentreOf(*T.Scroll);
			(void)T.Shown.Application.ProcessInputEvent(KeyEvent(EKeys::MouseScrollDown, IE_Pressed, Over));
		},
		Viewport720, FirstRowOf, 10, 90 - SScrollBox::WheelStepPx, 1246, 100},
	{"ViewportResized", [](FCacheTree& T) {}, FViewportSize{800, 600}, ScrollOf, 10, 90, 780, 500},
	{"ContentReplaced",
		[](FCacheTree& T)
		{
			T.Added = Label(TEXT("q"));
			T.Root->SetContent(T.Added.ToSharedRef());
		},
		Viewport720, AddedOf, 10, 10, 1260, 700},
	{"RootAdded",
		[](FCacheTree& T)
		{
			T.Added = SNew(SBorder).Padding(FMargin(0.0f))[Label(TEXT("top"))];
			T.Shown.Show(T.Added.ToSharedRef(), 1);
		},
		Viewport720, AddedOf, 0, 0, 1280, 720},
};

void PrintTo(const FInvalidationCase& Case, std::ostream* Out)
{
	*Out << Case.Name;
}

using FSlateApplicationLayoutCache = testing::TestWithParam<FInvalidationCase>;

TEST_P(FSlateApplicationLayoutCache, EachChangeLaysOutOnceMoreWithTheRightGeometryThenSettles)
{
	const FInvalidationCase& Case = GetParam();
	FCacheTree Tree;
	ExpectRect(*Tree.Plain, 10, 10, 32, 20);
	ExpectRect(*Tree.Scroll, 10, 90, 1260, 620);
	ExpectRect(*Tree.FirstRow, 10, 90, 1246, 100);
	const uint64 Settled = Tree.Passes();
	Tree.Shown.Layout();
	ASSERT_EQ(Tree.Passes(), Settled) << "a steady frame lays nothing out";

	Case.Change(Tree);
	Tree.Shown.Layout(Case.Viewport);
	EXPECT_EQ(Tree.Passes(), Settled + 1);
	const SWidget& Probe = Case.Probe(Tree);
	ExpectRect(Probe, Case.X, Case.Y, Case.Width, Case.Height);
	EXPECT_EQ(Probe.GetLastLayoutPass(), Tree.Passes());

	// The pointer finds the widget where the new layout put it (the probe is the deepest hit at its centre, or
	// under it for containers).
	TArray<TSharedRef<SWidget>> Path;
	Tree.Shown.Application.HitTest(CentreOf(Probe), Path);
	bool bProbeHit = false;
	for (const TSharedRef<SWidget>& Entry : Path)
	{
		bProbeHit = bProbeHit || &Entry.Get() == &Probe;
	}
	EXPECT_TRUE(bProbeHit);

	Tree.Shown.Layout(Case.Viewport);
	EXPECT_EQ(Tree.Passes(), Settled + 1) << "the change is laid out once, then the frame is steady again";
}

INSTANTIATE_TEST_SUITE_P(Table, FSlateApplicationLayoutCache, testing::ValuesIn(InvalidationCases),
	[](const testing::TestParamInfo<FInvalidationCase>& Info) { return std::string(Info.param.Name); });

TEST(FSlateApplicationLayoutCacheSteady, BoundAttributesAnsweringTheSameAndInputElsewhereLayNothingOut)
{
	FCacheTree Tree;
	const uint64 Settled = Tree.Passes();
	// Bound attributes are asked every frame; answering the same value is no change, nor is setting a value the
	// last layout already clamped to.
	Tree.BoundText = TEXT("ab");
	Tree.Scroll->SetScrollOffset(0.0f);
	(void)Tree.Shown.Application.ProcessInputEvent(PointerMove(CentreOf(*Tree.Plain)));
	for (int32 Frame = 0; Frame < 3; ++Frame)
	{
		Tree.Shown.Layout();
	}
	EXPECT_EQ(Tree.Passes(), Settled);
	EXPECT_TRUE(Tree.Plain->IsHovered()) << "hover still follows the pointer on frames without a layout";
	ExpectRect(*Tree.Plain, 10, 10, 32, 20);

	// An offset past the end is laid out once (and clamped), then stays put.
	Tree.Scroll->SetScrollOffset(1.0e6f);
	Tree.Shown.Layout();
	Tree.Shown.Layout();
	EXPECT_EQ(Tree.Passes(), Settled + 1);
	EXPECT_EQ(Tree.Scroll->GetScrollOffset(), 2000.0f - 620.0f);
}

// State that only painting shows (colours, a slider's value) is read by the layout, so its changes lay out too
// and the next paint shows them.
TEST(FSlateApplicationLayoutCacheSteady, PaintStateReadAtLayoutFollowsItsSourceTheSameFrame)
{
	FLinearColor Fill = FLinearColor(0.1f, 0.2f, 0.3f, 1.0f);
	TSharedPtr<SSlider> Slider;
	const TSharedRef<SBorder> Root = SNew(SBorder)
										 .BorderImage(FCoreStyle::Get().GetBrush(FName(TEXT("WhiteBrush"))))
										 .BorderBackgroundColor(TAttribute<FLinearColor>([&Fill]() { return Fill; }))
										 .Padding(FMargin(0.0f))
										 .VAlign(VAlign_Top)[SAssignNew(Slider, SSlider).StepSize(0.0f)];
	FShownTree Shown;
	Shown.Show(Root);
	Shown.Layout();
	const uint64 Settled = Shown.Application.GetLayoutPass();
	Shown.Layout();
	ASSERT_EQ(Shown.Application.GetLayoutPass(), Settled);

	Fill = FLinearColor(0.5f, 0.25f, 0.125f, 1.0f);
	Slider->SetValue(1.0f);
	Shown.Layout();
	EXPECT_EQ(Shown.Application.GetLayoutPass(), Settled + 1);
	FDrawList2D DrawList;
	Shown.Application.Paint(DrawList);
	ASSERT_FALSE(DrawList.GetElements().IsEmpty());
	const FDrawElement2D& Background = DrawList.GetElements()[0];
	EXPECT_EQ(Background.Color, Fill);
	// At value 1 the thumb (the last rectangle before the focus frame, which is not drawn) sits at the right end:
	// 1280 - 12 px.
	bool bThumbAtEnd = false;
	for (const FDrawElement2D& Element : DrawList.GetElements())
	{
		bThumbAtEnd = bThumbAtEnd
			|| (Element.Type == EDrawElement2DType::Rect && Element.Extent.X == SSlider::ThumbWidthPx
				&& Element.Position.X == 1280.0 - SSlider::ThumbWidthPx);
	}
	EXPECT_TRUE(bThumbAtEnd);
}

// A click handler that drops the whole tree: the next frame lays the empty viewport out and the pointer finds
// nothing where the button was.
TEST(FSlateApplicationLayoutCacheSteady, ATreeDroppedByItsHandlerIsGoneFromTheNextFrame)
{
	FShownTree Shown;
	FSlateApplication& Application = Shown.Application;
	TSharedPtr<SWidget> Root;
	TWeakPtr<SWidget> WeakButton;
	Root = SNew(SBorder)
			   .HAlign(HAlign_Left)
			   .VAlign(VAlign_Top)[SNew(SButton).OnClicked(
				   [&Application, &Root]()
				   {
					   Application.GetGameViewport().RemoveViewportWidgetContent(Root.ToSharedRef());
					   Root.Reset();
					   return FReply::Handled();
				   })[Label(TEXT("drop"))]];
	WeakButton = Root->GetChildren()->GetChildAt(0);
	Shown.Show(Root.ToSharedRef());
	Shown.Layout();
	const FVector2D Centre = CentreOf(*WeakButton.Pin());
	const uint64 Settled = Application.GetLayoutPass();
	EXPECT_TRUE(Click(Application, Centre));
	Shown.Layout();
	EXPECT_EQ(Application.GetLayoutPass(), Settled + 1);
	EXPECT_FALSE(WeakButton.Pin()) << "the handler's drop released the whole tree";
	TArray<TSharedRef<SWidget>> Path;
	Application.HitTest(Centre, Path);
	EXPECT_TRUE(Path.IsEmpty());
}
} // namespace
