/*
 * Edits one line of text held as UTF-16 units, with a caret that counts units. Text input and key
 * events change EditText and Caret, and user changes are reported through NotifyChanged. Arranging
 * then measures the text and works out CaretX and ScrollX, which painting uses without measuring
 * again. Edits do not call InvalidateLayout; HasLayoutInputChanged finds them by comparing the
 * current text and caret with the copies saved by the last arrange. Both must therefore be updated
 * together when a new input affects the layout.
 */
#include "Slate/EditableTextBox.h"

#include "Engine/DrawList2D.h"
#include "Engine/TextMeasurer.h"
#include "Slate/CoreStyle.h"
#include "Slate/SlateDrawHelper.h"

namespace
{
bool IsHighSurrogate(TCHAR Unit)
{
	return Unit >= 0xD800 && Unit <= 0xDBFF;
}

bool IsLowSurrogate(TCHAR Unit)
{
	return Unit >= 0xDC00 && Unit <= 0xDFFF;
}

// UTF-16 units of the character just before (or at) Caret: 2 for a surrogate pair, 1 otherwise, 0 at the end.
int32 UnitsBefore(const FString& Text, int32 Caret)
{
	if (Caret <= 0)
	{
		return 0;
	}
	// Both halves must match, so a lone surrogate counts as one unit. For "a" followed by a pair,
	// Caret 3 gives 2 and Caret 1 gives 1. The test for Caret > 1 comes first to keep the index
	// Caret - 2 in range.
	return Caret > 1 && IsLowSurrogate(Text[Caret - 1]) && IsHighSurrogate(Text[Caret - 2]) ? 2 : 1;
}

// The mirror of UnitsBefore for Delete and Right: the result is 0 at the end of the text, so
// neither can go past it.
int32 UnitsAfter(const FString& Text, int32 Caret)
{
	if (Caret >= Text.Len())
	{
		return 0;
	}
	return Caret + 1 < Text.Len() && IsHighSurrogate(Text[Caret]) && IsLowSurrogate(Text[Caret + 1]) ? 2 : 1;
}

bool IsLetter(TCHAR Unit)
{
	return (Unit >= TEXT('A') && Unit <= TEXT('Z')) || (Unit >= TEXT('a') && Unit <= TEXT('z'));
}

// Typed text without control characters (line breaks, tabs, delete and the C0/C1 ranges).
FString CleanTyped(const FString& Typed)
{
	FString Clean;
	for (const TCHAR Unit : Typed)
	{
		// Surrogates lie above these ranges and pass through, so characters outside the basic
		// plane survive.
		if (Unit < 0x20 || (Unit >= 0x7F && Unit < 0xA0))
		{
			continue;
		}
		Clean.AppendChar(Unit);
	}
	return Clean;
}

float Measure(ITextMeasurer& Measurer, const FString& Text, const FSlateFontInfo& Font)
{
	return Text.IsEmpty() ? 0.0f : static_cast<float>(Measurer.MeasureText(Text, Font.ToFontSpec(), 1.0f).X);
}
} // namespace

void SEditableTextBox::Construct(const FArguments& Arguments)
{
	const FSlateStyleSet& Style = FCoreStyle::Get();
	const FTextBlockStyle& TextStyle = Style.GetWidgetStyle<FTextBlockStyle>(FName(TEXT("EditableTextBox.Text")));
	const FTextBlockStyle& HintStyle = Style.GetWidgetStyle<FTextBlockStyle>(FName(TEXT("EditableTextBox.Hint")));
	Font = Arguments.FontValue.has_value() ? *Arguments.FontValue : TextStyle.Font;
	// The hint takes the font of the text, even a custom one; only its colour comes from the hint
	// style.
	HintFont = Font;
	TextColor = TextStyle.ColorAndOpacity;
	HintColor = HintStyle.ColorAndOpacity;
	HintText = Arguments.HintTextAttribute;
	// The limit has to be set before SetText below, which cuts the initial text to it.
	SetMaxTextLength(Arguments.MaxTextLengthValue);
	MinDesiredWidth = Arguments.MinDesiredWidthValue;
	Padding = Arguments.PaddingValue;
	OnTextChangedHandler = Arguments.OnTextChangedValue;
	OnTextCommittedHandler = Arguments.OnTextCommittedValue;
	SetText(Arguments.TextValue);
}

void SEditableTextBox::SetText(const FText& InText)
{
	EditText = CleanTyped(InText.ToString());
	if (MaxTextLength > 0 && EditText.Len() > MaxTextLength)
	{
		int32 Keep = MaxTextLength;
		// A cut must not leave the first half of a pair. With a limit of 4, "abc" plus a pair has
		// 5 units; unit 3 is a high surrogate, so Keep drops to 3 and "abc" remains.
		if (IsHighSurrogate(EditText[Keep - 1]))
		{
			--Keep;
		}
		EditText = EditText.Left(Keep);
	}
	Caret = EditText.Len();
}

bool SEditableTextBox::InsertAtCaret(const FString& Clean)
{
	FString Fitting = Clean;
	if (MaxTextLength > 0)
	{
		// Only the new text is cut, never what is already there: a limit of 10 with 8 units
		// present leaves Room for 2. If Room is 1 and a pair comes first, nothing fits and the
		// result is false, so no change is reported.
		const int32 Room = MaxTextLength - EditText.Len();
		if (Room <= 0)
		{
			return false;
		}
		if (Fitting.Len() > Room)
		{
			int32 Keep = Room;
			if (IsHighSurrogate(Fitting[Keep - 1]))
			{
				--Keep;
			}
			Fitting = Fitting.Left(Keep);
		}
	}
	if (Fitting.IsEmpty())
	{
		return false;
	}
	EditText = EditText.Left(Caret) + Fitting + EditText.RightChop(Caret);
	Caret += Fitting.Len();
	return true;
}

void SEditableTextBox::NotifyChanged()
{
	if (OnTextChangedHandler)
	{
		// The handler may drop the last other reference to this box. KeepAlive holds the box until
		// the call returns, and the local copy keeps the handler itself valid while it runs.
		const TSharedRef<SWidget> KeepAlive = AsShared();
		const FOnTextChanged Handler = OnTextChangedHandler;
		Handler(FText::FromString(EditText));
	}
}

FReply SEditableTextBox::OnTextInput(const FString& Typed)
{
	if (!IsEnabled())
	{
		return FReply::Unhandled();
	}
	if (InsertAtCaret(CleanTyped(Typed)))
	{
		NotifyChanged();
	}
	// Input is consumed even when nothing was inserted, for example when the box is full.
	return FReply::Handled();
}

bool SEditableTextBox::IsTypingKey(const FKey& Key)
{
	static const FKey TypingKeys[] = {EKeys::SpaceBar, EKeys::Tilde, EKeys::Semicolon, EKeys::Equals, EKeys::Comma,
		EKeys::Hyphen, EKeys::Period, EKeys::Slash, EKeys::LeftBracket, EKeys::Backslash, EKeys::RightBracket,
		EKeys::Apostrophe, EKeys::NumPadZero, EKeys::NumPadOne, EKeys::NumPadTwo, EKeys::NumPadThree, EKeys::NumPadFour,
		EKeys::NumPadFive, EKeys::NumPadSix, EKeys::NumPadSeven, EKeys::NumPadEight, EKeys::NumPadNine, EKeys::Multiply,
		EKeys::Add, EKeys::Subtract, EKeys::Decimal, EKeys::Divide};
	// Letters are recognised by a key name of one character; digits, punctuation and number pad
	// keys are compared with the lists.
	const FString Name = Key.ToString();
	if (Name.Len() == 1 && IsLetter(Name[0]))
	{
		return Key.IsValid();
	}
	static const FKey Digits[] = {EKeys::Zero, EKeys::One, EKeys::Two, EKeys::Three, EKeys::Four, EKeys::Five,
		EKeys::Six, EKeys::Seven, EKeys::Eight, EKeys::Nine};
	for (const FKey& Digit : Digits)
	{
		if (Key == Digit)
		{
			return true;
		}
	}
	for (const FKey& Typing : TypingKeys)
	{
		if (Key == Typing)
		{
			return true;
		}
	}
	return false;
}

FReply SEditableTextBox::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent)
{
	const FKey& Key = KeyEvent.GetKey();
	if (Key == EKeys::Escape || !IsEnabled())
	{
		return FReply::Unhandled();
	}
	if (Key == EKeys::BackSpace)
	{
		// At the start of the text the count is 0: nothing is removed or reported, but the key is
		// still consumed.
		if (const int32 Remove = UnitsBefore(EditText, Caret))
		{
			EditText = EditText.Left(Caret - Remove) + EditText.RightChop(Caret);
			Caret -= Remove;
			NotifyChanged();
		}
		return FReply::Handled();
	}
	if (Key == EKeys::Delete)
	{
		if (const int32 Remove = UnitsAfter(EditText, Caret))
		{
			EditText = EditText.Left(Caret) + EditText.RightChop(Caret + Remove);
			NotifyChanged();
		}
		return FReply::Handled();
	}
	if (Key == EKeys::Left)
	{
		// Steps by whole characters, so the caret does not stop inside a pair, and a step of 0 at
		// either end keeps it within the text.
		Caret -= UnitsBefore(EditText, Caret);
		return FReply::Handled();
	}
	if (Key == EKeys::Right)
	{
		Caret += UnitsAfter(EditText, Caret);
		return FReply::Handled();
	}
	if (Key == EKeys::Home || Key == EKeys::End)
	{
		Caret = Key == EKeys::Home ? 0 : EditText.Len();
		return FReply::Handled();
	}
	if (Key == EKeys::Enter)
	{
		// Auto-repeat is consumed without committing, so holding Enter commits once.
		if (!KeyEvent.IsRepeat() && OnTextCommittedHandler)
		{
			const TSharedRef<SWidget> KeepAlive = AsShared();
			const FOnTextCommitted Handler = OnTextCommittedHandler;
			Handler(FText::FromString(EditText), ETextCommit::OnEnter);
		}
		return FReply::Handled();
	}
	// The character itself arrives through OnTextInput; here the key is only kept from going
	// further.
	return IsTypingKey(Key) ? FReply::Handled() : FReply::Unhandled();
}

FReply SEditableTextBox::OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent)
{
	// Releases always go on: a key held before the box took the focus must still be released for the player.
	return FReply::Unhandled();
}

FReply SEditableTextBox::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !IsEnabled())
	{
		return FReply::Unhandled();
	}
	Caret = EditText.Len();
	return FReply::Handled().SetUserFocus(AsShared());
}

// Commits whether or not the text changed, so text already committed with Enter is reported again
// when the focus leaves.
void SEditableTextBox::OnFocusLost()
{
	if (OnTextCommittedHandler)
	{
		const TSharedRef<SWidget> KeepAlive = AsShared();
		const FOnTextCommitted Handler = OnTextCommittedHandler;
		Handler(FText::FromString(EditText), ETextCommit::OnUserMovedFocus);
	}
}

FVector2D SEditableTextBox::ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth)
{
	// The size does not depend on the text or on MaxWidth, so typing never resizes the box; longer
	// text scrolls instead.
	const float Height = Context.Measurer.GetLineMetrics(Font.ToFontSpec(), 1.0f).LineHeight;
	return FVector2D(MinDesiredWidth + Padding.GetTotalSpaceAlongX(), Height + Padding.GetTotalSpaceAlongY());
}

void SEditableTextBox::OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry)
{
	ITextMeasurer& Measurer = Context.Measurer;
	LineHeight = Measurer.GetLineMetrics(Font.ToFontSpec(), 1.0f).LineHeight;
	Caret = Caret < 0 ? 0 : (Caret > EditText.Len() ? EditText.Len() : Caret);
	TextWidth = Measure(Measurer, EditText, Font);
	CaretX = Caret == EditText.Len() ? TextWidth : Measure(Measurer, EditText.Left(Caret), Font);
	PaintHint = EditText.IsEmpty() ? HintText.Get().ToString() : FString();
	HintWidth = Measure(Measurer, PaintHint, HintFont);
	// Room for the caret is set aside, so it still fits inside the clip when it stands after the
	// last visible character.
	const float Visible =
		static_cast<float>(AllottedGeometry.GetLocalSize().X) - Padding.GetTotalSpaceAlongX() - CaretWidthPx;
	const float VisibleWidth = Visible > 0.0f ? Visible : 0.0f;
	// Scrolls just far enough to show the caret: with 100 visible and CaretX at 130, ScrollX
	// becomes 30; moving the caret back to 20 makes it 20.
	if (CaretX - ScrollX > VisibleWidth)
	{
		ScrollX = CaretX - VisibleWidth;
	}
	if (CaretX < ScrollX)
	{
		ScrollX = CaretX;
	}
	// Takes back scroll that shorter text no longer needs: a width of 110 in 100 visible allows at
	// most 10, and text that fits allows 0.
	const float MaxScroll = TextWidth - VisibleWidth;
	ScrollX = ScrollX > MaxScroll ? (MaxScroll > 0.0f ? MaxScroll : 0.0f) : ScrollX;
	LaidOutText = EditText;
	LaidOutCaret = Caret;
}

bool SEditableTextBox::HasLayoutInputChanged() const
{
	if (Caret != LaidOutCaret || EditText != LaidOutText)
	{
		return true;
	}
	// The hint is shown (and so read) only while the box is empty.
	return EditText.IsEmpty() && HintText.Get().ToString() != PaintHint;
}

void SEditableTextBox::OnPaint(FDrawList2D& DrawList) const
{
	const FSlateStyleSet& Style = FCoreStyle::Get();
	const FGeometry& Geometry = GetCachedGeometry();
	const bool bFocused = HasKeyboardFocus();
	const FName Background(bFocused ? TEXT("EditableTextBox.BackgroundFocused") : TEXT("EditableTextBox.Background"));
	FSlateDrawHelper::DrawBrush(DrawList, Geometry, *Style.GetBrush(Background), FLinearColor::White);
	const FVector2D Origin = Geometry.GetAbsolutePosition();
	const FVector2D Size = Geometry.GetAbsoluteSize();
	const FVector2D InnerMin(Origin.X + Padding.Left, Origin.Y + Padding.Top);
	const FVector2D InnerMax(Origin.X + Size.X - Padding.Right, Origin.Y + Size.Y - Padding.Bottom);
	// Returning before PushClip keeps the push and pop paired when the padding leaves no room; the
	// background is already drawn.
	if (InnerMax.X <= InnerMin.X || InnerMax.Y <= InnerMin.Y)
	{
		return;
	}
	DrawList.PushClip(InnerMin, InnerMax);
	// Centres the line vertically: an inner height of 24 and a line of 14 put it 5 below the inner
	// top.
	const double TextY = InnerMin.Y + ((InnerMax.Y - InnerMin.Y) - LineHeight) * 0.5;
	if (!EditText.IsEmpty())
	{
		FSlateDrawHelper::DrawTextLine(DrawList, EditText, Font, FVector2D(InnerMin.X - ScrollX, TextY), TextColor,
			FVector2D(TextWidth, LineHeight));
	}
	else if (!PaintHint.IsEmpty())
	{
		FSlateDrawHelper::DrawTextLine(DrawList, PaintHint, HintFont, FVector2D(InnerMin.X, TextY), HintColor,
			FVector2D(HintWidth, LineHeight));
	}
	if (bFocused)
	{
		FSlateDrawHelper::DrawBrushRect(DrawList, FVector2D(InnerMin.X + CaretX - ScrollX, TextY),
			FVector2D(CaretWidthPx, LineHeight), *Style.GetBrush(FName(TEXT("EditableTextBox.Caret"))),
			FLinearColor::White);
	}
	DrawList.PopClip();
}
