/*
 * Checks how text is split into lines, measured and styled, from the bare line breaker up to text
 * blocks laid out inside boxes and buttons. One table feeds the breaker directly; the other lays a
 * text block out in a column and reads its line count, its height and the position of the row
 * below. The remaining tests cover one layout object reused across widths, text bound to a
 * changing variable, style precedence, and a label that gets back the width it asked for.
 */
#include "Slate/TextBlock.h"

#include "Slate/SlateFixedTextMeasurer.h"
#include "Slate/TextLayout.h"
#include "Slate/Button.h"
#include "Slate/HorizontalBox.h"
#include "Slate/VerticalBox.h"
#include "SlateTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace SlateTest;

namespace
{
// Every finite line width fits below infinity, so only newlines can break the text. The value
// equals itself, which lets the test compare against it to skip the width bound.
constexpr float NoWrap = std::numeric_limits<float>::infinity();
const TCHAR* const FiveWords = TEXT("alpha beta gamma delta epsilon"); // 30 characters, 240 px

// One row of the breaker table. Name becomes the suffix of the generated test's name, so it must
// be unique in the table and hold only letters, digits or underscores.
struct FBreakCase
{
	const char* Name;
	const TCHAR* Text;
	float WrapWidth;
	std::vector<std::string> Lines;
};

// At 8 px a character, 100 px holds 12 characters (96 px). "alpha beta" takes 80 px and adding "
// gamma" would make 128, so the break falls at that space; the 26-letter word has no space and is
// cut into 12, 12 and 2.
const FBreakCase BreakCases[] = {
	{"Unwrapped", TEXT("alpha beta"), NoWrap, {"alpha beta"}},
	{"WrapsAtTheLastSpaceThatFits", FiveWords, 100.0f, {"alpha beta", "gamma delta", "epsilon"}},
	{"ExactFitStaysOnOneLine", TEXT("abcdefghijkl"), 96.0f, {"abcdefghijkl"}},
	{"ExplicitNewlines", TEXT("one\ntwo"), NoWrap, {"one", "two"}},
	{"BlankLineKept", TEXT("a\n\nb"), NoWrap, {"a", "", "b"}},
	{"CarriageReturnsDropped", TEXT("a\r\nb"), NoWrap, {"a", "b"}},
	{"NewlinesAndWrapping", TEXT("alpha beta gamma\nx"), 100.0f, {"alpha beta", "gamma", "x"}},
	{"LongWordBrokenBetweenCharacters", TEXT("abcdefghijklmnopqrstuvwxyz"), 100.0f,
		{"abcdefghijkl", "mnopqrstuvwx", "yz"}},
	{"SpacesAtABreakDropped", TEXT("aaaa     bbbb"), 48.0f, {"aaaa", "bbbb"}},
	{"LeadingSpacesKept", TEXT("  ab"), NoWrap, {"  ab"}},
	{"NarrowerThanOneCharacterStillProgresses", TEXT("abc"), 1.0f, {"a", "b", "c"}},
	{"EmptyTextIsOneEmptyLine", TEXT(""), 100.0f, {""}},
};

using FTextLayoutBreakLines = testing::TestWithParam<FBreakCase>;

TEST_P(FTextLayoutBreakLines, BreaksAtNewlinesSpacesAndOverlongWords)
{
	const FBreakCase& Case = GetParam();
	FSlateFixedTextMeasurer Measurer;
	TArray<FSlateTextLine> Lines;
	FSlateTextLayout::BreakLines(Measurer, FString(Case.Text), TestFont(), Case.WrapWidth, Lines);
	std::vector<std::string> Got;
	for (const FSlateTextLine& Line : Lines)
	{
		Got.push_back(Line.Text.ToUtf8());
		// The width must count the kept characters only: "aaaa" cut from "aaaa     bbbb" has to
		// report 32 px, without the spaces dropped at the break.
		EXPECT_EQ(Line.Width, static_cast<float>(Line.Text.Len() * CharWidthPx));
		if (Case.WrapWidth != NoWrap)
		{
			// A line holds at least one character, so the bound never goes below one character's
			// width: at a wrap width of 1 px, each 8 px line of "abc" is still right.
			EXPECT_LE(Line.Width, Case.WrapWidth > CharWidthPx ? Case.WrapWidth : CharWidthPx);
		}
	}
	EXPECT_EQ(Got, Case.Lines);
}

INSTANTIATE_TEST_SUITE_P(Table, FTextLayoutBreakLines, testing::ValuesIn(BreakCases),
	[](const testing::TestParamInfo<FBreakCase>& Info) { return std::string(Info.param.Name); });

// One layout asked for a sequence of widths (as a scroll box measures a row for its full width, then for the width
// its bar leaves) gives each width's own lines: kept while they still fit, broken again when they do not, joined
// again when a wider width comes back.
TEST(FSlateTextLayout, KeptLinesAreTheLinesOfEachNewWidth)
{
	struct FStep
	{
		float WrapWidth;
		std::vector<std::string> Lines;
	};
	// The order matters, since each step starts from the lines the step before left. "alpha beta"
	// (80 px) splits at 72 and is joined again at 200. "alpha" fits 40 px exactly, but at 39 only
	// four characters (32 px) fit, so it becomes "alph" and "a".
	const FStep Steps[] = {
		{NoWrap, {"alpha beta", "gamma"}},
		{80.0f, {"alpha beta", "gamma"}}, // the widest line is exactly 80 px
		{72.0f, {"alpha", "beta", "gamma"}},
		{200.0f, {"alpha beta", "gamma"}},
		{40.0f, {"alpha", "beta", "gamma"}},
		{39.0f, {"alph", "a", "beta", "gamm", "a"}},
	};
	FSlateFixedTextMeasurer Measurer;
	// Shared by all steps on purpose: a new layout for each step would break the text from scratch
	// and never exercise the kept lines.
	FSlateTextLayout Layout;
	for (const FStep& Step : Steps)
	{
		SCOPED_TRACE(Step.WrapWidth);
		Layout.Update(Measurer, FString(TEXT("alpha beta\ngamma")), TestFont(), Step.WrapWidth);
		std::vector<std::string> Got;
		for (const FSlateTextLine& Line : Layout.GetLines())
		{
			Got.push_back(Line.Text.ToUtf8());
		}
		EXPECT_EQ(Got, Step.Lines);
		EXPECT_EQ(Layout.GetSize().Y, LineHeightPx * static_cast<double>(Step.Lines.size()));
	}
}

struct FWrapCase
{
	const char* Name;
	bool bAutoWrap;
	// Zero or a negative value sets no limit of its own; the slot's width then counts only if
	// bAutoWrap is set.
	float WrapTextAt;
	float SlotWidth;
	int32 ExpectedLines;
};

// The five words are 240 px wide; at 100 px they take three lines.
const FWrapCase WrapCases[] = {
	{"AutoWrapAtTheSlotWidth", true, 0.0f, 100.0f, 3},
	{"SlotNarrowerThanWrapTextAt", true, 200.0f, 100.0f, 3},
	{"WrapTextAtNarrowerThanTheSlot", true, 100.0f, 400.0f, 3},
	{"WrapTextAtAlone", false, 100.0f, 400.0f, 3},
	{"NoWrappingOverflows", false, 0.0f, 100.0f, 1},
	{"WideSlotOneLine", true, 0.0f, 400.0f, 1},
	{"NegativeWrapTextAtIgnored", true, -5.0f, 400.0f, 1},
};

using FTextBlockWrapping = testing::TestWithParam<FWrapCase>;

// The row below the text sits right under its wrapped lines in the very first layout: height for width.
TEST_P(FTextBlockWrapping, TheSmallerPositiveWrapWidthWinsAndTheHeightIsKnownInTheFirstLayout)
{
	const FWrapCase& Case = GetParam();
	TSharedPtr<STextBlock> Text;
	TSharedPtr<STextBlock> Next;
	const TSharedRef<SVerticalBox> Column = SNew(SVerticalBox)
		+ SVerticalBox::Slot()[SAssignNew(Text, STextBlock)
								   .Text(FText::FromString(FString(FiveWords)))
								   .Font(TestFont())
								   .AutoWrapText(Case.bAutoWrap)
								   .WrapTextAt(Case.WrapTextAt)]
		+ SVerticalBox::Slot()[Label(TEXT("next"), &Next)];
	FShownTree Tree;
	Tree.Show(Column);
	// The viewport's width serves as the slot's width. There is just one layout pass, because a
	// second could hide a height that only comes out right once the width is known from the first.
	Tree.Layout(FViewportSize{static_cast<int32>(Case.SlotWidth), 400});
	EXPECT_EQ(Text->GetLaidOutLines().Num(), Case.ExpectedLines);
	EXPECT_EQ(Text->GetCachedGeometry().GetLocalSize().Y, Case.ExpectedLines * LineHeightPx);
	EXPECT_EQ(Next->GetCachedGeometry().GetAbsolutePosition().Y, Case.ExpectedLines * LineHeightPx);
}

INSTANTIATE_TEST_SUITE_P(Table, FTextBlockWrapping, testing::ValuesIn(WrapCases),
	[](const testing::TestParamInfo<FWrapCase>& Info) { return std::string(Info.param.Name); });
} // namespace

TEST(STextBlock, ABoundTextFollowsItsSourceAtEveryLayoutWithoutARebuild)
{
	// Captured by reference in the bound text, so changing it is enough to change what the block
	// shows.
	int32 Seconds = 15;
	TSharedPtr<STextBlock> Countdown;
	const TSharedRef<SVerticalBox> Column = SNew(SVerticalBox)
		+ SVerticalBox::Slot()[SAssignNew(Countdown, STextBlock)
								   .Text(TAttribute<FText>::Create([&Seconds]
									   { return FText::FromString(FString::Printf(TEXT("%d s"), Seconds)); }))
								   .Font(TestFont())
								   .AutoWrapText(true)];
	FShownTree Tree;
	Tree.Show(Column);
	Tree.Layout();
	EXPECT_EQ(Countdown->GetLaidOutLines()[0].Text, FString(TEXT("15 s")));
	Seconds = 9;
	// Reading the text evaluates the binding at once, before another layout; the laid-out lines
	// are checked only after the next pass.
	EXPECT_EQ(Countdown->GetText().ToString(), FString(TEXT("9 s")));
	Tree.Layout();
	EXPECT_EQ(Countdown->GetLaidOutLines()[0].Text, FString(TEXT("9 s")));
	// The block fills the column's width instead of shrinking to the 24 px of its three
	// characters.
	EXPECT_EQ(Countdown->GetCachedGeometry().GetLocalSize().X, 1280.0);
}

TEST(STextBlock, TheStyleGivesFontAndColourUnlessTheyAreGiven)
{
	FTextBlockStyle Style;
	Style.SetFont(FName(TEXT("Regular")), 17).SetColorAndOpacity(FLinearColor(0.25f, 0.85f, 0.84f, 1.0f));
	const TSharedRef<STextBlock> Styled = SNew(STextBlock).TextStyle(&Style);
	EXPECT_EQ(Styled->GetFont().Size, 17);
	EXPECT_EQ(Styled->GetColorAndOpacity(), FLinearColor(0.25f, 0.85f, 0.84f, 1.0f));
	// Both blocks use the same style, so a difference between them can only come from the font and
	// colour given here.
	const TSharedRef<STextBlock> Overridden = SNew(STextBlock)
												  .TextStyle(&Style)
												  .Font(FSlateFontInfo(FName(TEXT("Regular")), 22))
												  .ColorAndOpacity(FLinearColor::Red);
	EXPECT_EQ(Overridden->GetFont().Size, 22);
	EXPECT_EQ(Overridden->GetColorAndOpacity(), FLinearColor::Red);
	// The style is copied: changing it later does not change the text block.
	Style.SetFontSize(30);
	EXPECT_EQ(Styled->GetFont().Size, 17);
}

// A wrapping label in a button of automatic width gets its own width back through float sums of paddings; with
// fractional glyph advances that width can come out a rounding step short, which must not wrap the last word.
TEST(STextBlock, AWrappingLabelLaidOutAtItsOwnWidthStaysOnOneLine)
{
	FSlateFixedTextMeasurer Fractional(0.4567f, 1.25f);
	int32 Wrapped = 0;
	// Each length gives a different width and so a different rounding error in the sums. The
	// single space before "b" is the one place to wrap, so a width that comes out short shows up
	// as a second line.
	for (int32 Length = 1; Length <= 60; ++Length)
	{
		TSharedPtr<STextBlock> Text;
		const TSharedRef<SHorizontalBox> Row = SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth().Padding(7.3f, 0.0f)[SNew(SButton).ContentPadding(FMargin(12.1f,
				7.0f))[SAssignNew(Text, STextBlock)
						   .Text(FText::FromString(FString::ChrN(Length, TEXT('a')) + FString(TEXT(" b"))))
						   .Font(TestFont())
						   .AutoWrapText(true)]];
		FSlateApplication Application;
		Application.GetGameViewport().AddViewportWidgetContent(Row);
		Application.Layout(Viewport720, Fractional);
		Wrapped += Text->GetLaidOutLines().Num() > 1 ? 1 : 0;
	}
	// Counting over all lengths and checking once reports how many of the 60 labels wrapped.
	EXPECT_EQ(Wrapped, 0);
}
