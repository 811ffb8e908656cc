#pragma once

// FPointerEvent: a mouse event for widgets: the pointer's screen position (pixels), the button that changed
// (the effecting button; the unnamed key for moves and the wheel), the buttons held after the event, the wheel
// steps (positive away from the user) and a timestamp in performance-counter cycles (informational).

#include "Core/CoreTypes.h"
#include "Core/Map.h"
#include "Core/Vector2D.h"
#include "Engine/InputCoreTypes.h"

class FPointerEvent
{
public:
	FPointerEvent() = default;
	FPointerEvent(const FVector2D& InScreenSpacePosition, const FKey& InEffectingButton,
		const TSet<FKey>& InPressedButtons, float InWheelDelta = 0.0f, uint64 InTimestampCycles = 0)
		: ScreenSpacePosition(InScreenSpacePosition)
		, EffectingButton(InEffectingButton)
		, PressedButtons(InPressedButtons)
		, WheelDelta(InWheelDelta)
		, TimestampCycles(InTimestampCycles)
	{
	}

	const FVector2D& GetScreenSpacePosition() const { return ScreenSpacePosition; }
	const FKey& GetEffectingButton() const { return EffectingButton; }
	bool IsMouseButtonDown(const FKey& Button) const { return PressedButtons.Contains(Button); }
	const TSet<FKey>& GetPressedButtons() const { return PressedButtons; }
	float GetWheelDelta() const { return WheelDelta; }
	uint64 GetTimestampCycles() const { return TimestampCycles; }

private:
	FVector2D ScreenSpacePosition = FVector2D::ZeroVector;
	FKey EffectingButton;
	TSet<FKey> PressedButtons;
	float WheelDelta = 0.0f;
	uint64 TimestampCycles = 0;
};
