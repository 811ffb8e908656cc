#pragma once

// SEditableTextBox: one line of editable text with a hint shown while it is empty. Typed text (text input
// events) goes in at the caret, without control characters or line breaks, up to MaxTextLength UTF-16 units
// (0: no limit; a surrogate pair is never split). Editing keys: BackSpace, Delete, Left, Right, Home, End; Enter
// commits (OnTextCommitted). While focused the box consumes every key that types a character, so they never
// reach the player's bindings, but never Escape (which always reaches them). OnTextChanged runs after every
// change the user makes; SetText is silent. A click focuses the box and puts the caret at the end. Text wider
// than the box scrolls so the caret stays in view.

#include "Core/Function.h"
#include "Core/LinearColor.h"
#include "Core/Text.h"
#include "Slate/DeclarativeSyntax.h"
#include "Slate/Margin.h"
#include "Slate/SlateFontInfo.h"
#include "Slate/Widget.h"

#include <optional>

enum class ETextCommit : uint8
{
	OnEnter,          // Enter was pressed
	OnUserMovedFocus, // the box lost the keyboard focus
};

class SEditableTextBox : public SWidget
{
public:
	using FOnTextChanged = TFunction<void(const FText&)>;
	using FOnTextCommitted = TFunction<void(const FText&, ETextCommit)>;
	static constexpr float DefaultMinDesiredWidthPx = 160.0f;
	static constexpr FMargin DefaultPadding = FMargin(6.0f, 4.0f);
	static constexpr float CaretWidthPx = 2.0f;

	struct FArguments : TSlateBaseArguments<FArguments>
	{
		FText TextValue;
		TAttribute<FText> HintTextAttribute;
		std::optional<FSlateFontInfo> FontValue;
		int32 MaxTextLengthValue = 0;
		float MinDesiredWidthValue = DefaultMinDesiredWidthPx;
		FMargin PaddingValue = DefaultPadding;
		FOnTextChanged OnTextChangedValue;
		FOnTextCommitted OnTextCommittedValue;

		FArguments& Text(const FText& InText)
		{
			TextValue = InText;
			return *this;
		}
		FArguments& HintText(TAttribute<FText> InHint)
		{
			HintTextAttribute = std::move(InHint);
			return *this;
		}
		FArguments& Font(const FSlateFontInfo& InFont)
		{
			FontValue = InFont;
			return *this;
		}
		// UTF-16 units; 0 or less: no limit.
		FArguments& MaxTextLength(int32 InLength)
		{
			MaxTextLengthValue = InLength;
			return *this;
		}
		FArguments& MinDesiredWidth(float InWidth)
		{
			MinDesiredWidthValue = InWidth;
			return *this;
		}
		FArguments& Padding(const FMargin& InPadding)
		{
			PaddingValue = InPadding;
			return *this;
		}
		FArguments& OnTextChanged(FOnTextChanged InHandler)
		{
			OnTextChangedValue = std::move(InHandler);
			return *this;
		}
		FArguments& OnTextCommitted(FOnTextCommitted InHandler)
		{
			OnTextCommittedValue = std::move(InHandler);
			return *this;
		}
	};

	void Construct(const FArguments& Arguments);

	FText GetText() const { return FText::FromString(EditText); }
	// Replaces the text (cut to the maximum length) and puts the caret at its end; OnTextChanged is not called.
	void SetText(const FText& InText);
	FText GetHintText() const { return HintText.Get(); }
	void SetHintText(TAttribute<FText> InHint) { HintText = std::move(InHint); }
	int32 GetCaretPosition() const { return Caret; }
	void SetMaxTextLength(int32 InLength) { MaxTextLength = InLength > 0 ? InLength : 0; }

	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent) override;
	FReply OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent) override;
	FReply OnTextInput(const FString& Typed) override;
	bool SupportsKeyboardFocus() const override { return true; }

	// Keys that type a character (letters, digits, space, punctuation, the number pad): consumed while focused.
	static bool IsTypingKey(const FKey& Key);

protected:
	const TCHAR* GetTypeName() const override { return TEXT("SEditableTextBox"); }
	FVector2D ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth) override;
	void OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry) override;
	bool HasLayoutInputChanged() const override;
	void OnPaint(FDrawList2D& DrawList) const override;
	void OnFocusLost() override;

private:
	// Inserts what fits of Clean at the caret; true when the text changed.
	bool InsertAtCaret(const FString& Clean);
	void NotifyChanged();

	FString EditText;
	TAttribute<FText> HintText;
	FSlateFontInfo Font;
	FSlateFontInfo HintFont;
	FLinearColor TextColor = FLinearColor::White;
	FLinearColor HintColor = FLinearColor::White;
	int32 MaxTextLength = 0;
	float MinDesiredWidth = DefaultMinDesiredWidthPx;
	FMargin Padding = DefaultPadding;
	FOnTextChanged OnTextChangedHandler;
	FOnTextCommitted OnTextCommittedHandler;
	int32 Caret = 0;
	// Paint state of the last layout.
	FString LaidOutText; // EditText as laid out
	int32 LaidOutCaret = 0;
	FString PaintHint;
	float LineHeight = 0.0f;
	float TextWidth = 0.0f;
	float HintWidth = 0.0f;
	float CaretX = 0.0f;  // pixels from the text's start
	float ScrollX = 0.0f; // pixels of text scrolled out on the left
};
