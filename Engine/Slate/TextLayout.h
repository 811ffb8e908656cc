#pragma once

// FSlateTextLayout: text broken into lines for a wrap width, measured with the frame's text measurer. Lines end
// at every "\n" ('\r' is dropped); with a finite wrap width a line also breaks at the last space that keeps it
// within the width (with a hundredth of a pixel of slack; the spaces at the break are dropped), and a word wider
// than the width on its own is broken between characters (never inside a surrogate pair; at least one character
// per line). A text of N paragraphs has at least N lines; the empty text has one empty line. The result is
// cached: Update recomputes only when the text, the font or the measurer changed, or the wrap width changed and
// could change the lines (a text that no width broke stays as it is for any width its widest line fits).

#include "Core/Array.h"
#include "Core/String.h"
#include "Core/Vector2D.h"
#include "Slate/SlateFontInfo.h"

class ITextMeasurer;

struct FSlateTextLine
{
	FString Text;
	float Width = 0.0f; // pixels, as measured
};

class FSlateTextLayout
{
public:
	// Lays Text out for WrapWidth pixels (infinity or not positive: no wrapping) unless the cached layout already
	// is for the same inputs.
	void Update(ITextMeasurer& Measurer, const FString& Text, const FSlateFontInfo& Font, float WrapWidth);

	const TArray<FSlateTextLine>& GetLines() const { return Lines; }
	float GetLineHeight() const { return LineHeight; }
	// Widest line by the line count times the line height.
	FVector2D GetSize() const { return Size; }

	// Breaks Text into OutLines (emptied first) as described above.
	static void BreakLines(ITextMeasurer& Measurer, const FString& Text, const FSlateFontInfo& Font, float WrapWidth,
		TArray<FSlateTextLine>& OutLines);

private:
	TArray<FSlateTextLine> Lines;
	FString CachedText;
	FSlateFontInfo CachedFont;
	float CachedWrapWidth = -1.0f;
	const ITextMeasurer* CachedMeasurer = nullptr;
	float LineHeight = 0.0f;
	FVector2D Size = FVector2D::ZeroVector;
	bool bUnbroken = false; // one line per paragraph: no width broke a line
};
