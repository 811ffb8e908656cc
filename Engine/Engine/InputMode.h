#pragma once

// Input modes of a player controller (APlayerController::SetInputMode):
//   game only      keys, buttons and relative mouse motion go to the player input; the cursor is hidden and
//                  the mouse drives MouseX / MouseY.
//   game and UI    the focused widget sees key, button, wheel, pointer and text events first; whatever it does
//                  not handle goes on to the player input (so a key no widget wants still reaches its action).
//                  The mouse is free (never locked to the viewport, never hidden while a button is held) and
//                  moves the cursor instead of the view.
// The widget to focus is held weakly: a rebuilt interface simply replaces it.

#include "Core/CoreTypes.h"
#include "Core/SharedPointer.h"

class SWidget;

enum class EInputMode : uint8
{
	GameOnly,
	GameAndUI,
};

struct FInputModeDataBase
{
	EInputMode Mode = EInputMode::GameOnly;
	TWeakPtr<SWidget> WidgetToFocus; // game and UI only; may be empty (no widget has focus)
};

struct FInputModeGameOnly : FInputModeDataBase
{
	FInputModeGameOnly() { Mode = EInputMode::GameOnly; }
};

struct FInputModeGameAndUI : FInputModeDataBase
{
	FInputModeGameAndUI() { Mode = EInputMode::GameAndUI; }

	FInputModeGameAndUI& SetWidgetToFocus(const TSharedPtr<SWidget>& Widget)
	{
		WidgetToFocus = Widget;
		return *this;
	}
};
