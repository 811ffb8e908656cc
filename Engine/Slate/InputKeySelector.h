#pragma once

// SInputKeySelector: shows a key's display name in a text style and lets the player pick another. A click (press
// and release inside) starts waiting: the selector then shows KeySelectionText and takes the next key pressed
// while it has the keyboard focus, or the next mouse button or wheel step over it. Only single keys are taken:
// no modifier combinations (a modifier key pressed alone is a key like any other) and no game-controller keys
// (ignored while waiting). Escape cancels the waiting and is never consumed, so it still reaches the player's
// bindings. Losing the focus cancels too. OnKeySelected runs with the selector kept alive (it may rebuild the
// tree). The shown key is SelectedKey (a bound key is read at each layout; a plain one is replaced by the key
// chosen).

#include "Core/Function.h"
#include "Core/LinearColor.h"
#include "Core/Text.h"
#include "Engine/InputCoreTypes.h"
#include "Slate/ButtonStyle.h"
#include "Slate/CoreStyle.h"
#include "Slate/DeclarativeSyntax.h"
#include "Slate/Margin.h"
#include "Slate/TextBlockStyle.h"
#include "Slate/Widget.h"

class SInputKeySelector : public SWidget
{
public:
	using FOnKeySelected = TFunction<void(const FKey&)>;
	using FOnIsSelectingKeyChanged = TFunction<void()>;
	static constexpr FMargin DefaultPadding = FMargin(8.0f, 4.0f);

	struct FArguments : TSlateBaseArguments<FArguments>
	{
		TAttribute<FKey> SelectedKeyAttribute;
		const FTextBlockStyle* TextStyleValue = nullptr; // copied; nullptr: "NormalText"
		const FButtonStyle* ButtonStyleValue = nullptr;  // copied; nullptr: "Button"
		TAttribute<FLinearColor> ButtonColorAttribute = FCoreStyle::DefaultButtonColor;
		FText KeySelectionTextValue = FText::FromString(FString(TEXT("Pulsa tecla / ESC cancela")));
		FText NoKeySpecifiedTextValue;
		FMargin PaddingValue = DefaultPadding;
		FOnKeySelected OnKeySelectedValue;
		FOnIsSelectingKeyChanged OnIsSelectingKeyChangedValue;

		FArguments& SelectedKey(TAttribute<FKey> InKey)
		{
			SelectedKeyAttribute = std::move(InKey);
			return *this;
		}
		FArguments& TextStyle(const FTextBlockStyle* InStyle)
		{
			TextStyleValue = InStyle;
			return *this;
		}
		FArguments& ButtonStyle(const FButtonStyle* InStyle)
		{
			ButtonStyleValue = InStyle;
			return *this;
		}
		FArguments& ButtonColorAndOpacity(TAttribute<FLinearColor> InColor)
		{
			ButtonColorAttribute = std::move(InColor);
			return *this;
		}
		FArguments& KeySelectionText(const FText& InText)
		{
			KeySelectionTextValue = InText;
			return *this;
		}
		FArguments& NoKeySpecifiedText(const FText& InText)
		{
			NoKeySpecifiedTextValue = InText;
			return *this;
		}
		FArguments& Padding(const FMargin& InPadding)
		{
			PaddingValue = InPadding;
			return *this;
		}
		FArguments& OnKeySelected(FOnKeySelected InHandler)
		{
			OnKeySelectedValue = std::move(InHandler);
			return *this;
		}
		FArguments& OnIsSelectingKeyChanged(FOnIsSelectingKeyChanged InHandler)
		{
			OnIsSelectingKeyChangedValue = std::move(InHandler);
			return *this;
		}
	};

	void Construct(const FArguments& Arguments);

	FKey GetSelectedKey() const { return SelectedKey.Get(); }
	void SetSelectedKey(TAttribute<FKey> InKey) { SelectedKey = std::move(InKey); }
	bool GetIsSelectingKey() const { return bIsSelectingKey; }
	// The text shown now: the waiting text while waiting, else the key's display name (NoKeySpecifiedText for
	// the unnamed key).
	FText GetDisplayText() const;
	void SetKeySelectionText(const FText& InText)
	{
		KeySelectionText = InText;
		InvalidateLayout();
	}
	void SetTextStyle(const FTextBlockStyle* InStyle);

	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent) override;
	bool SupportsKeyboardFocus() const override { return true; }
	void OnMouseCaptureLost() override { bIsPressed = false; }

protected:
	const TCHAR* GetTypeName() const override { return TEXT("SInputKeySelector"); }
	FVector2D ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth) override;
	void OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry) override;
	bool HasLayoutInputChanged() const override;
	void OnPaint(FDrawList2D& DrawList) const override;
	void OnFocusLost() override;

private:
	void SetIsSelectingKey(bool bSelecting);
	// Takes Key as the selection: stops waiting, stores it unless bound, reports it.
	void SelectKey(const FKey& Key);

	TAttribute<FKey> SelectedKey;
	FTextBlockStyle TextStyle;
	FButtonStyle Style;
	TAttribute<FLinearColor> ButtonColor;
	FText KeySelectionText;
	FText NoKeySpecifiedText;
	FMargin Padding = DefaultPadding;
	FOnKeySelected OnKeySelectedHandler;
	FOnIsSelectingKeyChanged OnIsSelectingKeyChangedHandler;
	bool bIsSelectingKey = false;
	bool bIsPressed = false;
	// Paint state of the last layout.
	FString PaintText;
	FVector2D PaintTextSize = FVector2D::ZeroVector;
	FLinearColor PaintButtonColor = FLinearColor::White;
};
