/*
 * Turns mouse and key input into clicks and paints the brush for the current state. A press sets
 * bIsPressed and captures the mouse; the release clears it and clicks only if the pointer is still
 * inside. Mouse, keyboard and SimulateClick all end in ExecuteClick, which does not test whether
 * the button is enabled, so the input handlers do. The colour is sampled while arranging and
 * painted from that sample.
 */
#include "Slate/Button.h"

#include "Slate/CoreStyle.h"
#include "Slate/SlateDrawHelper.h"
#include "Slate/TextBlock.h"

void SButton::Construct(const FArguments& Arguments)
{
	const FSlateStyleSet& CoreStyle = FCoreStyle::Get();
	Style = Arguments.ButtonStyleValue != nullptr ? *Arguments.ButtonStyleValue
												  : CoreStyle.GetWidgetStyle<FButtonStyle>(FName(TEXT("Button")));
	ButtonColor = Arguments.ButtonColorValue.has_value() ? *Arguments.ButtonColorValue
														 : TAttribute<FLinearColor>(FCoreStyle::DefaultButtonColor);
	ContentPadding = Arguments.ContentPaddingValue;
	OnClickedHandler = Arguments.OnClickedValue;
	bIsFocusable = Arguments.bIsFocusableValue;
	// ApplySingleChildArguments must stay on the left: it has to run even when there is no text,
	// and the label is built only if it reports no content.
	if (!ApplySingleChildArguments(Arguments) && Arguments.TextValue.has_value())
	{
		SetContent(SNew(STextBlock)
					   .Text(*Arguments.TextValue)
					   .TextStyle(&CoreStyle.GetWidgetStyle<FTextBlockStyle>(FName(TEXT("ButtonText")))));
	}
}

void SButton::SetButtonColorAndOpacity(TAttribute<FLinearColor> InColor)
{
	ButtonColor = std::move(InColor);
	InvalidateLayout();
}

void SButton::SetContentPadding(const FMargin& InPadding)
{
	ContentPadding = InPadding;
	// HasLayoutInputChanged does not compare the padding, so the change has to be announced here.
	InvalidateLayout();
}

bool SButton::HasLayoutInputChanged() const
{
	return ButtonColor.IsBound() && ButtonColor.Get() != PaintColor;
}

FReply SButton::SimulateClick()
{
	return ExecuteClick();
}

FReply SButton::ExecuteClick()
{
	if (!OnClickedHandler)
	{
		return FReply::Unhandled();
	}
	// The handler may rebuild the tree: keep this button alive, and run a copy so that replacing the handler
	// from inside it cannot free the function while it runs.
	const TSharedRef<SWidget> KeepAlive = AsShared();
	const FOnClicked Handler = OnClickedHandler;
	return Handler();
}

FReply SButton::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !IsEnabled())
	{
		return FReply::Unhandled();
	}
	bIsPressed = true;
	return FReply::Handled().CaptureMouse(AsShared());
}

FReply SButton::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	// Enabled state is not tested here, so a button disabled during the press still ends it and
	// gives up the capture, without a click.
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !bIsPressed)
	{
		return FReply::Unhandled();
	}
	// Cleared before the handler runs, so the handler already sees the button as released.
	bIsPressed = false;
	const TSharedRef<SWidget> KeepAlive = AsShared();
	if (IsEnabled() && MyGeometry.IsUnderLocation(MouseEvent.GetScreenSpacePosition()))
	{
		(void)ExecuteClick();
	}
	// The handler's own reply is dropped; the capture is released whatever it returned.
	return FReply::Handled().ReleaseMouseCapture();
}

FReply SButton::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent)
{
	const FKey& Key = KeyEvent.GetKey();
	if ((Key != EKeys::Enter && Key != EKeys::SpaceBar) || !IsEnabled())
	{
		return FReply::Unhandled();
	}
	// Repeats are consumed without clicking, so holding the key down clicks once.
	if (!KeyEvent.IsRepeat())
	{
		(void)ExecuteClick();
	}
	return FReply::Handled();
}

void SButton::OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry)
{
	PaintColor = ButtonColor.Get();
	SCompoundWidget::OnArrangeChildren(Context, AllottedGeometry);
}

void SButton::OnPaint(FDrawList2D& DrawList) const
{
	const FSlateBrush* Brush = &Style.Normal;
	if (!IsEnabled())
	{
		Brush = &Style.Disabled;
	}
	else if (bIsPressed && IsHovered())
	{
		Brush = &Style.Pressed;
	}
	else if (IsHovered() || bIsPressed)
	{
		// A press dragged outside shows Hovered, since releasing there would not click.
		Brush = &Style.Hovered;
	}
	FSlateDrawHelper::DrawBrush(DrawList, GetCachedGeometry(), *Brush, PaintColor);
	SCompoundWidget::OnPaint(DrawList);
	// Drawn last so that the focus mark lies over the content.
	if (HasKeyboardFocus())
	{
		FSlateDrawHelper::DrawBrush(DrawList, GetCachedGeometry(),
			*FCoreStyle::Get().GetBrush(FName(TEXT("FocusRectangle"))), FLinearColor::White);
	}
}
