/*
 * Switches between showing a key and waiting for a new one. A left click or Enter starts the wait;
 * the mouse, wheel and key handlers then pass the chosen input to SelectKey. Every change of the
 * waiting state goes through SetIsSelectingKey, so its handler runs once per change. The arrange
 * pass stores text, text size and colour for OnPaint, and HasLayoutInputChanged compares the live
 * values with that copy.
 */
#include "Slate/InputKeySelector.h"

#include "Engine/TextMeasurer.h"
#include "Slate/CoreStyle.h"
#include "Slate/SlateDrawHelper.h"

namespace
{
// Empty text has width 0 but keeps the full line height, so a selector with nothing to show does
// not collapse.
FVector2D MeasureLine(ITextMeasurer& Measurer, const FString& Text, const FSlateFontInfo& Font)
{
	const float LineHeight = Measurer.GetLineMetrics(Font.ToFontSpec(), 1.0f).LineHeight;
	const float Width =
		Text.IsEmpty() ? 0.0f : static_cast<float>(Measurer.MeasureText(Text, Font.ToFontSpec(), 1.0f).X);
	return FVector2D(Width, LineHeight);
}
} // namespace

void SInputKeySelector::Construct(const FArguments& Arguments)
{
	SelectedKey = Arguments.SelectedKeyAttribute;
	SetTextStyle(Arguments.TextStyleValue);
	Style = Arguments.ButtonStyleValue != nullptr
		? *Arguments.ButtonStyleValue
		: FCoreStyle::Get().GetWidgetStyle<FButtonStyle>(FName(TEXT("Button")));
	ButtonColor = Arguments.ButtonColorAttribute;
	KeySelectionText = Arguments.KeySelectionTextValue;
	NoKeySpecifiedText = Arguments.NoKeySpecifiedTextValue;
	Padding = Arguments.PaddingValue;
	OnKeySelectedHandler = Arguments.OnKeySelectedValue;
	OnIsSelectingKeyChangedHandler = Arguments.OnIsSelectingKeyChangedValue;
}

void SInputKeySelector::SetTextStyle(const FTextBlockStyle* InStyle)
{
	TextStyle =
		InStyle != nullptr ? *InStyle : FCoreStyle::Get().GetWidgetStyle<FTextBlockStyle>(FName(TEXT("NormalText")));
	// HasLayoutInputChanged compares only text and colour, so a new font has to request the layout
	// itself.
	InvalidateLayout();
}

FText SInputKeySelector::GetDisplayText() const
{
	if (bIsSelectingKey)
	{
		return KeySelectionText;
	}
	const FKey Key = SelectedKey.Get();
	return Key.GetFName().IsNone() ? NoKeySpecifiedText : FText::FromString(Key.GetDisplayName());
}

void SInputKeySelector::SetIsSelectingKey(bool bSelecting)
{
	// Lets callers cancel without asking first: Escape or a lost focus outside waiting raises no
	// notification.
	if (bIsSelectingKey == bSelecting)
	{
		return;
	}
	bIsSelectingKey = bSelecting;
	if (OnIsSelectingKeyChangedHandler)
	{
		// The handler may drop the last outside reference to this widget; the local copy stays
		// callable even if the member is reassigned meanwhile.
		const TSharedRef<SWidget> KeepAlive = AsShared();
		const FOnIsSelectingKeyChanged Handler = OnIsSelectingKeyChangedHandler;
		Handler();
	}
}

void SInputKeySelector::SelectKey(const FKey& Key)
{
	const TSharedRef<SWidget> KeepAlive = AsShared();
	// Waiting ends before the key is stored, so the state handler still sees the old key, while
	// OnKeySelected runs with waiting already over.
	SetIsSelectingKey(false);
	// A bound key belongs to its source, which has to be updated through OnKeySelected.
	if (!SelectedKey.IsBound())
	{
		SelectedKey.Set(Key);
	}
	if (OnKeySelectedHandler)
	{
		const FOnKeySelected Handler = OnKeySelectedHandler;
		Handler(Key);
	}
}

FReply SInputKeySelector::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (!IsEnabled())
	{
		return FReply::Unhandled();
	}
	// Any button is taken here, the left one included. bIsPressed stays false, so the release that
	// follows cannot start a new wait.
	if (bIsSelectingKey)
	{
		SelectKey(MouseEvent.GetEffectingButton());
		return FReply::Handled();
	}
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
	{
		return FReply::Unhandled();
	}
	bIsPressed = true;
	// Capture brings the release here even when the pointer has left the selector.
	return FReply::Handled().CaptureMouse(AsShared());
}

FReply SInputKeySelector::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !bIsPressed)
	{
		return FReply::Unhandled();
	}
	bIsPressed = false;
	FReply Reply = FReply::Handled().ReleaseMouseCapture();
	// Capture is released in any case; a selector disabled since the press, or a release outside,
	// just does not start waiting.
	if (IsEnabled() && MyGeometry.IsUnderLocation(MouseEvent.GetScreenSpacePosition()))
	{
		SetIsSelectingKey(true);
		Reply.SetUserFocus(AsShared());
	}
	return Reply;
}

FReply SInputKeySelector::OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (!bIsSelectingKey || !IsEnabled() || MouseEvent.GetWheelDelta() == 0.0f)
	{
		return FReply::Unhandled();
	}
	// Only the sign counts: a delta of 0.5 and one of 3 both select MouseScrollUp.
	SelectKey(MouseEvent.GetWheelDelta() > 0.0f ? EKeys::MouseScrollUp : EKeys::MouseScrollDown);
	return FReply::Handled();
}

FReply SInputKeySelector::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent)
{
	const FKey& Key = KeyEvent.GetKey();
	// Tested before IsEnabled, so a selector disabled while waiting can still be cancelled.
	if (Key == EKeys::Escape)
	{
		// Escape cancels the waiting and still reaches the player's bindings (it always opens the pause).
		SetIsSelectingKey(false);
		return FReply::Unhandled();
	}
	if (!IsEnabled())
	{
		return FReply::Unhandled();
	}
	if (!bIsSelectingKey)
	{
		if (Key == EKeys::Enter && !KeyEvent.IsRepeat())
		{
			SetIsSelectingKey(true);
			return FReply::Handled();
		}
		return FReply::Unhandled();
	}
	if (!Key.IsValid() || Key.IsGamepadKey() || Key.IsTouch() || Key.IsAxis1D() || Key.IsAxis2D() || Key.IsAxis3D())
	{
		return FReply::Unhandled();
	}
	// Repeats are consumed but not selected; otherwise holding the Enter that started the wait
	// would choose Enter itself.
	if (!KeyEvent.IsRepeat())
	{
		SelectKey(Key);
	}
	return FReply::Handled();
}

void SInputKeySelector::OnFocusLost()
{
	SetIsSelectingKey(false);
}

FVector2D SInputKeySelector::ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth)
{
	const FString Shown = GetDisplayText().ToString();
	const FVector2D TextSize = MeasureLine(Context.Measurer, Shown, TextStyle.Font);
	// Wide enough for the waiting text as well, so the row does not jump when waiting starts.
	const FVector2D WaitingSize = MeasureLine(Context.Measurer, KeySelectionText.ToString(), TextStyle.Font);
	const FMargin Total = Padding + Style.NormalPadding;
	// With a shown text 40 wide, a waiting text 150 wide and 20 of total horizontal padding, the
	// width is 170 in both states. MaxWidth is not used: the text stays on one line.
	const double Width = (TextSize.X > WaitingSize.X ? TextSize.X : WaitingSize.X) + Total.GetTotalSpaceAlongX();
	return FVector2D(Width, TextSize.Y + Total.GetTotalSpaceAlongY());
}

void SInputKeySelector::OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry)
{
	PaintText = GetDisplayText().ToString();
	PaintTextSize = MeasureLine(Context.Measurer, PaintText, TextStyle.Font);
	PaintButtonColor = ButtonColor.Get();
}

// Colour does not affect the size, but OnPaint uses the copy taken while arranging, so a changed
// colour needs a new pass too.
bool SInputKeySelector::HasLayoutInputChanged() const
{
	// The shown text sizes the selector; it follows the bound key and the waiting state.
	return GetDisplayText().ToString() != PaintText || ButtonColor.Get() != PaintButtonColor;
}

void SInputKeySelector::OnPaint(FDrawList2D& DrawList) const
{
	const FGeometry& Geometry = GetCachedGeometry();
	const FSlateBrush* Brush = &Style.Normal;
	// Disabled wins over the other states. A press dragged off the selector loses the pressed
	// look, matching a release there that would do nothing.
	if (!IsEnabled())
	{
		Brush = &Style.Disabled;
	}
	else if (bIsPressed && IsHovered())
	{
		Brush = &Style.Pressed;
	}
	else if (IsHovered() || bIsSelectingKey)
	{
		Brush = &Style.Hovered;
	}
	FSlateDrawHelper::DrawBrush(DrawList, Geometry, *Brush, PaintButtonColor);
	const FVector2D Origin = Geometry.GetAbsolutePosition();
	const FVector2D Size = Geometry.GetAbsoluteSize();
	// Centres the text: 80 wide in a box of 200 starts 60 from the left edge.
	const FVector2D TextPosition = Origin + (Size - PaintTextSize) * 0.5;
	FSlateDrawHelper::DrawTextLine(DrawList, PaintText, TextStyle.Font, TextPosition, TextStyle.ColorAndOpacity,
		PaintTextSize);
	const FSlateStyleSet& CoreStyle = FCoreStyle::Get();
	// The waiting frame takes the place of the focus rectangle; either is drawn last, over the
	// text.
	if (bIsSelectingKey)
	{
		FSlateDrawHelper::DrawBrush(DrawList, Geometry, *CoreStyle.GetBrush(FName(TEXT("InputKeySelector.Waiting"))),
			FLinearColor::White);
	}
	else if (HasKeyboardFocus())
	{
		FSlateDrawHelper::DrawBrush(DrawList, Geometry, *CoreStyle.GetBrush(FName(TEXT("FocusRectangle"))),
			FLinearColor::White);
	}
}
