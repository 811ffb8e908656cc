#pragma once

// SSlider: a horizontal value from 0 to 1 moved in steps of StepSize (0: no snapping). A left-button press sets
// the value from the pointer's fraction of the track and drags until the release; the arrow keys left and right
// move a focused slider one step. OnValueChanged runs only for such user changes, and only when the value
// really changed; SetValue is silent. The track's usable length leaves half a thumb at each end, so the pointer
// at the middle of the geometry always means 0.5. A bound value is not overwritten: the slider reports the
// change and shows what the binding answers.

#include "Core/Function.h"
#include "Slate/DeclarativeSyntax.h"
#include "Slate/Widget.h"

class SSlider : public SWidget
{
public:
	using FOnValueChanged = TFunction<void(float)>;
	static constexpr float ThumbWidthPx = 12.0f;
	static constexpr float ThumbHeightPx = 20.0f;
	static constexpr float BarHeightPx = 6.0f;
	static constexpr float DefaultMinDesiredWidthPx = 160.0f;

	struct FArguments : TSlateBaseArguments<FArguments>
	{
		TAttribute<float> ValueAttribute = 0.0f;
		float StepSizeValue = 0.01f;
		FOnValueChanged OnValueChangedValue;
		bool bIsFocusableValue = true;

		FArguments& Value(TAttribute<float> InValue)
		{
			ValueAttribute = std::move(InValue);
			return *this;
		}
		FArguments& StepSize(float InStep)
		{
			StepSizeValue = InStep;
			return *this;
		}
		FArguments& OnValueChanged(FOnValueChanged InHandler)
		{
			OnValueChangedValue = std::move(InHandler);
			return *this;
		}
		FArguments& IsFocusable(bool bInFocusable)
		{
			bIsFocusableValue = bInFocusable;
			return *this;
		}
	};

	void Construct(const FArguments& Arguments);

	// The value shown, clamped to 0..1 (a value that is not finite shows as 0).
	float GetValue() const;
	// Sets the value without calling OnValueChanged (drops a binding).
	void SetValue(TAttribute<float> InValue) { Value = std::move(InValue); }
	float GetStepSize() const { return StepSize; }
	// Steps that are not positive and finite switch snapping off.
	void SetStepSize(float InStep);
	void SetOnValueChanged(FOnValueChanged InHandler) { OnValueChangedHandler = std::move(InHandler); }
	bool IsDragging() const { return bDragging; }
	// The snapped value the pointer at ScreenPosition means in Geometry.
	float PositionToValue(const FGeometry& Geometry, const FVector2D& ScreenPosition) const;

	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent) override;
	bool SupportsKeyboardFocus() const override { return bIsFocusable; }
	void OnMouseCaptureLost() override { bDragging = false; }

protected:
	const TCHAR* GetTypeName() const override { return TEXT("SSlider"); }
	FVector2D ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth) override;
	void OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry) override;
	// The value shown differs from the one the last arrange read (set, dragged, stepped or bound).
	bool HasLayoutInputChanged() const override { return GetValue() != PaintValue; }
	void OnPaint(FDrawList2D& DrawList) const override;

private:
	float Snap(float Fraction) const;
	// Stores (unless bound) and reports a user change.
	void CommitValue(float NewValue);

	TAttribute<float> Value = 0.0f;
	float StepSize = 0.01f;
	FOnValueChanged OnValueChangedHandler;
	float PaintValue = 0.0f;
	bool bIsFocusable = true;
	bool bDragging = false;
};
