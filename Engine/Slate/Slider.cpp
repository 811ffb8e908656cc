/*
 * Turns pointer and key input into a value from 0 to 1 and paints bar, fill and thumb from it.
 * Presses, moves and arrow keys all pass through Snap and end in CommitValue, which stores the
 * change and calls the handler. bDragging ties press, move and release together. Arranging copies
 * the value into PaintValue and painting reads only that copy, so a change shows once the slider
 * has been arranged again.
 */
#include "Slate/Slider.h"

#include "Slate/CoreStyle.h"
#include "Slate/SlateDrawHelper.h"

#include <cmath>

namespace
{
float ClampUnit(float Value)
{
	// The finite test comes first because NaN fails both range comparisons and would otherwise be
	// returned; positive infinity gives 0 here too, not 1.
	if (!std::isfinite(Value) || Value < 0.0f)
	{
		return 0.0f;
	}
	return Value > 1.0f ? 1.0f : Value;
}
} // namespace

void SSlider::Construct(const FArguments& Arguments)
{
	Value = Arguments.ValueAttribute;
	SetStepSize(Arguments.StepSizeValue);
	OnValueChangedHandler = Arguments.OnValueChangedValue;
	bIsFocusable = Arguments.bIsFocusableValue;
}

float SSlider::GetValue() const
{
	return ClampUnit(Value.Get());
}

void SSlider::SetStepSize(float InStep)
{
	StepSize = std::isfinite(InStep) && InStep > 0.0f ? InStep : 0.0f;
}

float SSlider::Snap(float Fraction) const
{
	const float Clamped = ClampUnit(Fraction);
	if (StepSize <= 0.0f)
	{
		return Clamped;
	}
	// In double, so whole steps land on the float nearest to them (10 steps of 0.05 give exactly 0.5).
	const double Steps = std::round(static_cast<double>(Clamped) / static_cast<double>(StepSize));
	// Rounding can step past the end: with a step of 0.6, 1.0 rounds to 2 steps, or 1.2, and is
	// clamped to 1. With a step of 0.3 it rounds to 3 steps, so the highest snapped value is 0.9.
	return ClampUnit(static_cast<float>(Steps * static_cast<double>(StepSize)));
}

float SSlider::PositionToValue(const FGeometry& Geometry, const FVector2D& ScreenPosition) const
{
	const FVector2D Local = Geometry.AbsoluteToLocal(ScreenPosition);
	const double Usable = Geometry.GetLocalSize().X - static_cast<double>(ThumbWidthPx);
	// A geometry no wider than the thumb leaves no track to divide by, so the pointer's half of it
	// picks one end.
	if (!(Usable > 0.0))
	{
		return Snap(Local.X >= Geometry.GetLocalSize().X * 0.5 ? 1.0f : 0.0f);
	}
	// At a width of 112 the usable track is 100, so a pointer at 56 gives (56 - 6) / 100 = 0.5.
	return Snap(static_cast<float>((Local.X - static_cast<double>(ThumbWidthPx) * 0.5) / Usable));
}

void SSlider::CommitValue(float NewValue)
{
	const float Clamped = ClampUnit(NewValue);
	// For a bound value this compares with the binding's current answer, so a drag keeps reporting
	// while the binding holds to another value.
	if (Clamped == GetValue())
	{
		return;
	}
	if (!Value.IsBound())
	{
		Value.Set(Clamped);
	}
	if (OnValueChangedHandler)
	{
		// The handler may drop the last outside reference to this slider or replace
		// OnValueChangedHandler; the reference and the copy keep both alive until the call
		// returns.
		const TSharedRef<SWidget> KeepAlive = AsShared();
		const FOnValueChanged Handler = OnValueChangedHandler;
		Handler(Clamped);
	}
}

FReply SSlider::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !IsEnabled())
	{
		return FReply::Unhandled();
	}
	// Taken before CommitValue, whose handler may release the slider, because the reply still
	// needs it for the capture.
	const TSharedRef<SWidget> KeepAlive = AsShared();
	bDragging = true;
	CommitValue(PositionToValue(MyGeometry, MouseEvent.GetScreenSpacePosition()));
	return FReply::Handled().CaptureMouse(KeepAlive);
}

FReply SSlider::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (!bDragging || !IsEnabled())
	{
		return FReply::Unhandled();
	}
	CommitValue(PositionToValue(MyGeometry, MouseEvent.GetScreenSpacePosition()));
	return FReply::Handled();
}

FReply SSlider::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	// IsEnabled is not asked here, so a slider disabled during a drag still ends the drag and
	// releases the capture.
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !bDragging)
	{
		return FReply::Unhandled();
	}
	bDragging = false;
	return FReply::Handled().ReleaseMouseCapture();
}

FReply SSlider::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent)
{
	const FKey& Key = KeyEvent.GetKey();
	if ((Key != EKeys::Left && Key != EKeys::Right) || !IsEnabled())
	{
		return FReply::Unhandled();
	}
	const float Step = StepSize > 0.0f ? StepSize : 0.01f;
	// Snapping after the step brings an off-grid value back onto the grid: 0.52 plus a step of
	// 0.05 is 0.57, which becomes 0.55.
	CommitValue(Snap(GetValue() + (Key == EKeys::Right ? Step : -Step)));
	return FReply::Handled();
}

FVector2D SSlider::ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth)
{
	return FVector2D(DefaultMinDesiredWidthPx, ThumbHeightPx);
}

void SSlider::OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry)
{
	PaintValue = GetValue();
}

void SSlider::OnPaint(FDrawList2D& DrawList) const
{
	const FSlateStyleSet& Style = FCoreStyle::Get();
	const FGeometry& Geometry = GetCachedGeometry();
	const FVector2D Origin = Geometry.GetAbsolutePosition();
	const FVector2D Size = Geometry.GetAbsoluteSize();
	const double HalfThumb = ThumbWidthPx * 0.5;
	const double Usable = Size.X > ThumbWidthPx ? Size.X - ThumbWidthPx : 0.0;
	const double CentreY = Origin.Y + Size.Y * 0.5;
	const FVector2D BarPosition(Origin.X + HalfThumb, CentreY - BarHeightPx * 0.5);
	FSlateDrawHelper::DrawBrushRect(DrawList, BarPosition, FVector2D(Usable, BarHeightPx),
		*Style.GetBrush(FName(TEXT("Slider.Bar"))), FLinearColor::White);
	// The fill ends under the thumb's centre: at width 112 and value 0.25 it runs from 6 to 31,
	// and the thumb from 25 to 37.
	FSlateDrawHelper::DrawBrushRect(DrawList, BarPosition, FVector2D(Usable * PaintValue, BarHeightPx),
		*Style.GetBrush(FName(TEXT("Slider.Fill"))), FLinearColor::White);
	const double ThumbHeight = Size.Y < ThumbHeightPx ? Size.Y : ThumbHeightPx;
	const FVector2D ThumbPosition(Origin.X + Usable * PaintValue, CentreY - ThumbHeight * 0.5);
	const FName ThumbBrush((IsHovered() || bDragging) ? TEXT("Slider.ThumbHovered") : TEXT("Slider.Thumb"));
	FSlateDrawHelper::DrawBrushRect(DrawList, ThumbPosition, FVector2D(ThumbWidthPx, ThumbHeight),
		*Style.GetBrush(ThumbBrush), FLinearColor::White);
	if (HasKeyboardFocus())
	{
		FSlateDrawHelper::DrawBrush(DrawList, Geometry, *Style.GetBrush(FName(TEXT("FocusRectangle"))),
			FLinearColor::White);
	}
}
