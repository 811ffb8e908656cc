#include "Slate/TextLayout.h"

#include "Engine/TextMeasurer.h"

#include <cmath>
#include <limits>

namespace
{
constexpr TCHAR Space = TEXT(' ');
// A line fits when it is at most this much wider than the wrap width. A text laid out at its own width gets that
// width back through float sums of paddings, which may come out a rounding step narrower; without the slack such
// a text would wrap its last word.
constexpr float FitSlackPx = 0.01f;

float MeasureLine(ITextMeasurer& Measurer, const FString& Line, const FFontSpec& Font)
{
	return Line.IsEmpty() ? 0.0f : static_cast<float>(Measurer.MeasureText(Line, Font, 1.0f).X);
}

bool IsHighSurrogate(TCHAR Unit)
{
	return Unit >= 0xD800 && Unit <= 0xDBFF;
}

FString TrimTrailingSpaces(const FString& Text)
{
	int32 End = Text.Len();
	while (End > 0 && Text[End - 1] == Space)
	{
		--End;
	}
	return Text.Left(End);
}

// The longest prefix of Word (at least one character) that fits in WrapWidth.
int32 FitCharacters(ITextMeasurer& Measurer, const FString& Word, const FFontSpec& Font, float WrapWidth)
{
	int32 Low = 1;
	int32 High = Word.Len();
	while (Low < High)
	{
		const int32 Middle = (Low + High + 1) / 2;
		if (MeasureLine(Measurer, Word.Left(Middle), Font) <= WrapWidth + FitSlackPx)
		{
			Low = Middle;
		}
		else
		{
			High = Middle - 1;
		}
	}
	if (Low < Word.Len() && IsHighSurrogate(Word[Low - 1]))
	{
		Low = Low > 1 ? Low - 1 : Low + 1;
	}
	return Low;
}

void BreakParagraph(ITextMeasurer& Measurer, const FString& Paragraph, const FFontSpec& Font, float WrapWidth,
	TArray<FSlateTextLine>& OutLines)
{
	const float FullWidth = MeasureLine(Measurer, Paragraph, Font);
	if (Paragraph.IsEmpty() || FullWidth <= WrapWidth + FitSlackPx)
	{
		OutLines.Add(FSlateTextLine{Paragraph, FullWidth});
		return;
	}
	const int32 Length = Paragraph.Len();
	int32 Start = 0;
	while (Start < Length)
	{
		// Grow the line one word at a time while it fits.
		int32 BestEnd = INDEX_NONE;
		FSlateTextLine Best;
		int32 Search = Start;
		while (Search <= Length)
		{
			int32 End = Search;
			while (End < Length && Paragraph[End] != Space)
			{
				++End;
			}
			const FString Candidate = TrimTrailingSpaces(Paragraph.Mid(Start, End - Start));
			if (!Candidate.IsEmpty())
			{
				const float Width = MeasureLine(Measurer, Candidate, Font);
				if (Width > WrapWidth + FitSlackPx)
				{
					break;
				}
				BestEnd = End;
				Best = FSlateTextLine{Candidate, Width};
			}
			if (End >= Length)
			{
				break;
			}
			Search = End + 1;
		}
		if (BestEnd == INDEX_NONE)
		{
			// Not even the first word fits: break it between characters.
			int32 WordEnd = Start;
			while (WordEnd < Length && Paragraph[WordEnd] != Space)
			{
				++WordEnd;
			}
			const FString Word = Paragraph.Mid(Start, WordEnd - Start);
			const int32 Taken = FitCharacters(Measurer, Word, Font, WrapWidth);
			const FString Piece = Word.Left(Taken);
			OutLines.Add(FSlateTextLine{Piece, MeasureLine(Measurer, Piece, Font)});
			Start += Taken;
		}
		else
		{
			OutLines.Add(Best);
			Start = BestEnd;
		}
		while (Start < Length && Paragraph[Start] == Space)
		{
			++Start;
		}
	}
}
} // namespace

void FSlateTextLayout::BreakLines(ITextMeasurer& Measurer, const FString& Text, const FSlateFontInfo& Font,
	float WrapWidth, TArray<FSlateTextLine>& OutLines)
{
	OutLines.Reset();
	const FFontSpec Spec = Font.ToFontSpec();
	const float UsedWidth =
		std::isfinite(WrapWidth) && WrapWidth > 0.0f ? WrapWidth : std::numeric_limits<float>::infinity();
	FString Paragraph;
	for (const TCHAR Unit : Text)
	{
		if (Unit == TEXT('\r'))
		{
			continue;
		}
		if (Unit == TEXT('\n'))
		{
			BreakParagraph(Measurer, Paragraph, Spec, UsedWidth, OutLines);
			Paragraph.Reset();
			continue;
		}
		Paragraph.AppendChar(Unit == TEXT('\t') ? Space : Unit);
	}
	BreakParagraph(Measurer, Paragraph, Spec, UsedWidth, OutLines);
}

void FSlateTextLayout::Update(ITextMeasurer& Measurer, const FString& Text, const FSlateFontInfo& Font, float WrapWidth)
{
	const float UsedWidth =
		std::isfinite(WrapWidth) && WrapWidth > 0.0f ? WrapWidth : std::numeric_limits<float>::infinity();
	const bool bSameText = CachedMeasurer == &Measurer && CachedFont == Font && CachedText == Text;
	// Unbroken lines that all fit the new width are exactly what breaking for it would give (each paragraph fits
	// whole, by the same test BreakParagraph makes).
	if (bSameText
		&& (CachedWrapWidth == UsedWidth || (bUnbroken && static_cast<float>(Size.X) <= UsedWidth + FitSlackPx)))
	{
		CachedWrapWidth = UsedWidth;
		return;
	}
	BreakLines(Measurer, Text, Font, UsedWidth, Lines);
	int32 Paragraphs = 1;
	for (const TCHAR Unit : Text)
	{
		Paragraphs += Unit == TEXT('\n') ? 1 : 0;
	}
	bUnbroken = Lines.Num() == Paragraphs;
	LineHeight = Measurer.GetLineMetrics(Font.ToFontSpec(), 1.0f).LineHeight;
	float Widest = 0.0f;
	for (const FSlateTextLine& Line : Lines)
	{
		Widest = Line.Width > Widest ? Line.Width : Widest;
	}
	Size = FVector2D(Widest, static_cast<double>(LineHeight) * Lines.Num());
	CachedMeasurer = &Measurer;
	CachedWrapWidth = UsedWidth;
	CachedFont = Font;
	CachedText = Text;
}
