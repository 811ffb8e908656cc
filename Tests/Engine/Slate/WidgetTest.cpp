/*
 * Checks what the widgets have in common: their type names, walking the tree through its children,
 * the geometry cached by a layout, and storing a new widget in a pointer while the tree is built.
 * A recursive helper walks the tree and hands the text of each text block to a callback, which may
 * change the tree while the walk is under way. The walking tests need no layout pass, while the
 * geometry test shows a tree in a viewport and lays it out first.
 */
#include "Slate/Widget.h"

#include "Slate/Border.h"
#include "Slate/Box.h"
#include "Slate/Button.h"
#include "Slate/EditableTextBox.h"
#include "Slate/HorizontalBox.h"
#include "Slate/InputKeySelector.h"
#include "Slate/ScrollBox.h"
#include "Slate/Slider.h"
#include "Slate/Spacer.h"
#include "Slate/TextBlock.h"
#include "Slate/VerticalBox.h"
#include "Slate/Viewport.h"
#include "SlateTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace SlateTest;

namespace
{
struct FTypeCase
{
	const char* Expected;
	// Builds the widget on demand and returns it as the base type, so one loop can check every
	// kind.
	std::function<TSharedRef<SWidget>()> Make;
};

// A depth-first walk as the checks do it: the widget, then its children in index order, the count read again
// after each child. Text blocks hand their current text to the probe.
void WalkTextBlocks(const TSharedRef<SWidget>& Widget, const std::function<void(const FString&, SWidget&)>& Probe)
{
	// The comparison ignores case, so "STextBlock" matches the lower-case literal. The static cast
	// below relies on this match, as it makes no check of its own.
	if (Widget->GetTypeAsString().Equals(FString(TEXT("stextblock")), ESearchCase::IgnoreCase))
	{
		Probe(StaticCastSharedRef<STextBlock>(Widget)->GetText().ToString(), Widget.Get());
	}
	for (int32 Index = 0; Index < Widget->GetChildren()->Num(); ++Index)
	{
		// Holding the child in a shared pointer keeps it alive through its own visit, even if the
		// probe removes it from its parent. Empty entries are skipped.
		if (const TSharedPtr<SWidget> Child = Widget->GetChildren()->GetChildAt(Index))
		{
			WalkTextBlocks(Child.ToSharedRef(), Probe);
		}
	}
}

TSharedRef<STextBlock> MakeLabel(const TCHAR* Text)
{
	return SNew(STextBlock).Text(FText::FromString(FString(Text))).Font(TestFont());
}
} // namespace

TEST(SWidget, EveryWidgetReportsItsTypeName)
{
	const FTypeCase Cases[] = {
		{"SVerticalBox", [] { return TSharedRef<SWidget>(SNew(SVerticalBox)); }},
		{"SHorizontalBox", [] { return TSharedRef<SWidget>(SNew(SHorizontalBox)); }},
		{"SScrollBox", [] { return TSharedRef<SWidget>(SNew(SScrollBox)); }},
		{"SBorder", [] { return TSharedRef<SWidget>(SNew(SBorder)); }},
		{"STextBlock", [] { return TSharedRef<SWidget>(SNew(STextBlock)); }},
		{"SButton", [] { return TSharedRef<SWidget>(SNew(SButton)); }},
		{"SSlider", [] { return TSharedRef<SWidget>(SNew(SSlider)); }},
		{"SEditableTextBox", [] { return TSharedRef<SWidget>(SNew(SEditableTextBox)); }},
		{"SInputKeySelector", [] { return TSharedRef<SWidget>(SNew(SInputKeySelector)); }},
		{"SBox", [] { return TSharedRef<SWidget>(SNew(SBox)); }},
		{"SSpacer", [] { return TSharedRef<SWidget>(SNew(SSpacer)); }},
		{"SViewport", [] { return TSharedRef<SWidget>(SNew(SViewport)); }},
	};
	for (const FTypeCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Expected);
		const TSharedRef<SWidget> Widget = Case.Make();
		EXPECT_EQ(Widget->GetTypeAsString().ToUtf8(), Case.Expected);
		// The name and the string form must agree, since callers may compare either.
		EXPECT_EQ(Widget->GetType(), FName(FString::FromUtf8(Case.Expected)));
	}
}

TEST(SWidget, AWalkVisitsTextBlocksDepthFirstInIndexOrderWithBoundTextsUpToDate)
{
	FString Notice(TEXT("aviso"));
	const TSharedRef<SBorder> Root = SNew(
		SBorder)[SNew(SVerticalBox) + SVerticalBox::Slot()[MakeLabel(TEXT("ESKARVEN"))]
		+ SVerticalBox::Slot()[SNew(SHorizontalBox) + SHorizontalBox::Slot()[SNew(SButton)[MakeLabel(TEXT("MISION"))]]
			+ SHorizontalBox::Slot()[SNew(SButton).Text(ToText(TEXT("EQUIPO")))]]
		+ SVerticalBox::Slot()[SNew(SScrollBox)
			+ SScrollBox::Slot()[SNew(SVerticalBox)
				+ SVerticalBox::Slot()
					[SNew(STextBlock).Text(TAttribute<FText>::Create([&Notice] { return FText::FromString(Notice); }))]
				+ SVerticalBox::Slot()[SNew(SInputKeySelector).SelectedKey(EKeys::W)]
				+ SVerticalBox::Slot()[MakeLabel(TEXT("pie"))]]]];
	// Changed after the tree is built and with no layout in between, so the walk sees the new text
	// only because it evaluates the binding itself.
	Notice = FString(TEXT("aviso nuevo"));
	std::vector<std::string> Texts;
	WalkTextBlocks(Root, [&Texts](const FString& Text, SWidget&) { Texts.push_back(Text.ToUtf8()); });
	// "EQUIPO" was given as the button's text and is still found as a text block inside it. The
	// key selector adds no entry of its own.
	EXPECT_EQ(Texts, std::vector<std::string>({"ESKARVEN", "MISION", "EQUIPO", "aviso nuevo", "pie"}));
}

TEST(SWidget, AWalkWhoseProbeShrinksTheTreeVisitsOnlyWhatIsLeft)
{
	TSharedPtr<SVerticalBox> Rows;
	const TSharedRef<SBorder> Root =
		SNew(SBorder)[SAssignNew(Rows, SVerticalBox) + SVerticalBox::Slot()[MakeLabel(TEXT("one"))]
			+ SVerticalBox::Slot()[MakeLabel(TEXT("two"))] + SVerticalBox::Slot()[MakeLabel(TEXT("three"))]];
	std::vector<std::string> Texts;
	WalkTextBlocks(Root,
		[&](const FString& Text, SWidget&)
		{
			Texts.push_back(Text.ToUtf8());
			if (Text == FString(TEXT("one")))
			{
				// Empties the box while its first child is being visited. Back in the loop the
				// index becomes 1 and the count is read as 0, so "two" and "three" are not
				// reached.
				Rows->ClearChildren();
			}
		});
	EXPECT_EQ(Texts, std::vector<std::string>({"one"}));
}

// The lore check: the menu root's physical size is its local size through its accumulated render transform.
TEST(SWidget, CachedGeometryGivesSizePositionAndTheAccumulatedTransformAtScaleOne)
{
	TSharedPtr<STextBlock> Deep;
	const TSharedRef<SBorder> Root = SNew(SBorder).Padding(
		FMargin(36.0f, 24.0f))[SNew(SVerticalBox) + SVerticalBox::Slot().Padding(0.0f, 4.0f)[Label(TEXT("x"), &Deep)]];
	FShownTree Tree;
	Tree.Show(Root, 100);
	Tree.Layout();
	const FGeometry& RootGeometry = Root->GetCachedGeometry();
	const FSlateRenderTransform Transform = RootGeometry.GetAccumulatedRenderTransform();
	const FMatrix2x2& M = Transform.GetMatrix();
	const FVector2D Local = RootGeometry.GetLocalSize();
	// Applies the matrix to the size as a row vector and leaves the translation out, since a size
	// has no position. At scale one the result is the local size, 1280 by 720.
	const double PhysicalWidth = Local.X * M.M[0][0] + Local.Y * M.M[1][0];
	const double PhysicalHeight = Local.X * M.M[0][1] + Local.Y * M.M[1][1];
	EXPECT_GT(PhysicalWidth, 0.0);
	EXPECT_LE(PhysicalWidth, 1281.0);
	EXPECT_GT(PhysicalHeight, 0.0);
	EXPECT_LE(PhysicalHeight, 721.0);
	EXPECT_EQ(FVector2D(PhysicalWidth, PhysicalHeight), FVector2D(1280.0, 720.0));

	const FGeometry& DeepGeometry = Deep->GetCachedGeometry();
	// The border's padding gives x = 36 and y = 24, and the slot's own 4 px above the label makes
	// y = 28.
	EXPECT_EQ(DeepGeometry.GetAbsolutePosition(), FVector2D(36.0, 28.0));
	EXPECT_EQ(DeepGeometry.GetAccumulatedRenderTransform().GetTranslation(), FVector2D(36.0, 28.0));
	// The translation is added to the local point: 8 + 36 = 44 and 20 + 28 = 48.
	EXPECT_EQ(DeepGeometry.GetAccumulatedRenderTransform().TransformPoint(FVector2D(8.0, 20.0)), FVector2D(44.0, 48.0));
	EXPECT_TRUE(DeepGeometry.IsUnderLocation(FVector2D(36.0, 28.0)));
	// The label is 1280 - 2 * 36 = 1208 px wide. The left and top edges count as inside, the right
	// edge does not, so neighbours that touch do not both claim a point.
	EXPECT_FALSE(DeepGeometry.IsUnderLocation(FVector2D(36.0 + 1208.0, 28.0))) << "the right edge is outside";
	EXPECT_EQ(DeepGeometry.AbsoluteToLocal(FVector2D(40.0, 30.0)), FVector2D(4.0, 2.0));
}

TEST(SWidget, SAssignNewStoresTheWidgetInAPointerOfItsTypeOrABase)
{
	TSharedPtr<SWidget> AsWidget;
	TSharedPtr<SButton> AsButton;
	// The pointers are filled while the slots are being built, one through the base type and one
	// through the widget's own type.
	const TSharedRef<SVerticalBox> Box = SNew(SVerticalBox) + SVerticalBox::Slot()[SAssignNew(AsWidget, SBorder)]
		+ SVerticalBox::Slot()[SAssignNew(AsButton, SButton)];
	EXPECT_EQ(Box->GetChildren()->GetChildAt(0), AsWidget);
	EXPECT_EQ(Box->GetChildren()->GetChildAt(1), TSharedPtr<SWidget>(AsButton));
	EXPECT_EQ(AsWidget->GetTypeAsString(), FString(TEXT("SBorder")));
	// The box owns its children; the test's pointers are the only other owners.
	EXPECT_EQ(AsButton.GetSharedReferenceCount(), 2);
}
