#pragma once

// SButton: a clickable content slot. Its brush comes from the button style ("Button" unless another is given)
// by state (normal, hovered, pressed, disabled) with the fill multiplied by ButtonColorAndOpacity; the content
// sits inside ContentPadding plus the style's padding. A click is a left-button press inside followed by the
// release inside (the button holds the mouse capture in between); Enter or the space bar click a focused button.
// OnClicked runs with the button kept alive, so it may destroy the whole tree the button sits in; nothing of the
// button or its parents is touched after it returns. Buttons take the keyboard focus when clicked unless
// IsFocusable(false).

#include "Core/Function.h"
#include "Core/LinearColor.h"
#include "Core/Text.h"
#include "Slate/ButtonStyle.h"
#include "Slate/CompoundWidget.h"
#include "Slate/DeclarativeSyntax.h"

#include <optional>

class SButton : public SCompoundWidget
{
public:
	using FOnClicked = TFunction<FReply()>;
	static constexpr FMargin DefaultContentPadding = FMargin(4.0f, 2.0f);

	struct FArguments : TSingleChildArguments<FArguments>
	{
		const FButtonStyle* ButtonStyleValue = nullptr; // nullptr: "Button"
		std::optional<TAttribute<FLinearColor>> ButtonColorValue;
		FMargin ContentPaddingValue = DefaultContentPadding;
		FOnClicked OnClickedValue;
		std::optional<TAttribute<FText>> TextValue;
		bool bIsFocusableValue = true;

		FArguments& ButtonStyle(const FButtonStyle* InStyle)
		{
			ButtonStyleValue = InStyle;
			return *this;
		}
		FArguments& ButtonColorAndOpacity(TAttribute<FLinearColor> InColor)
		{
			ButtonColorValue = std::move(InColor);
			return *this;
		}
		FArguments& ContentPadding(const FMargin& InPadding)
		{
			ContentPaddingValue = InPadding;
			return *this;
		}
		FArguments& OnClicked(FOnClicked InHandler)
		{
			OnClickedValue = std::move(InHandler);
			return *this;
		}
		// A label in "ButtonText" when no content is given.
		FArguments& Text(TAttribute<FText> InText)
		{
			TextValue = std::move(InText);
			return *this;
		}
		FArguments& IsFocusable(bool bInFocusable)
		{
			bIsFocusableValue = bInFocusable;
			return *this;
		}
	};

	void Construct(const FArguments& Arguments);

	// Runs OnClicked as a click would (also when disabled: callers decide); unhandled when there is no handler.
	FReply SimulateClick();
	void SetOnClicked(FOnClicked InHandler) { OnClickedHandler = std::move(InHandler); }
	void SetButtonColorAndOpacity(TAttribute<FLinearColor> InColor);
	FLinearColor GetButtonColorAndOpacity() const { return ButtonColor.Get(); }
	void SetContentPadding(const FMargin& InPadding);
	bool IsPressed() const { return bIsPressed; }

	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent) override;
	bool SupportsKeyboardFocus() const override { return bIsFocusable; }
	void OnMouseCaptureLost() override { bIsPressed = false; }

protected:
	const TCHAR* GetTypeName() const override { return TEXT("SButton"); }
	FMargin GetExtraContentPadding() const override { return ContentPadding + Style.NormalPadding; }
	void OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry) override;
	bool HasLayoutInputChanged() const override;
	void OnPaint(FDrawList2D& DrawList) const override;

private:
	FReply ExecuteClick();

	FButtonStyle Style;
	TAttribute<FLinearColor> ButtonColor;
	FMargin ContentPadding = DefaultContentPadding;
	FOnClicked OnClickedHandler;
	FLinearColor PaintColor = FLinearColor::White;
	bool bIsFocusable = true;
	bool bIsPressed = false;
};
