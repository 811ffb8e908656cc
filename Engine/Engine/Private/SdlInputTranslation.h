#pragma once

// Translation of SDL2 events into engine input events (PlatformInputEvent.h): keyboard by key code (the
// layout's key, so the label matches the printed key), mouse buttons, wheel steps, relative motion in game-only
// mode, pointer motion otherwise, text, game controllers (buttons, sticks with a dead zone, triggers as axes
// and as buttons), window focus and size, quit. Events the engine does not use add nothing.

#include "Core/Array.h"
#include "Core/Map.h"
#include "Engine/PlatformInputEvent.h"

#include <SDL.h>

struct FSdlPadState
{
	bool bLeftTriggerDown = false;
	bool bRightTriggerDown = false;
};

struct FSdlTranslationState
{
	bool bRelativeMouse = false;    // game-only mode: motion becomes MouseX / MouseY deltas
	TMap<int32, FSdlPadState> Pads; // per joystick instance id: trigger button state
};

namespace SdlInput
{
// A stick position within this fraction of full deflection reads 0; beyond it the rest of the travel is
// stretched back to 0..1 so small pushes still start from zero. Worn sticks rest at up to about a fifth.
constexpr float StickDeadZone = 0.24f;
// A trigger counts as a pressed button from half its travel.
constexpr float TriggerPressThreshold = 0.5f;
constexpr float AxisFullScale = 32767.0f; // SDL axis range is -32768 .. 32767

// Appends the engine events of one SDL event to OutEvents.
void TranslateEvent(const SDL_Event& Event, FSdlTranslationState& State, TArray<FPlatformInputEvent>& OutEvents);
// The engine key of an SDL key code, or the invalid key.
FKey KeyFromKeycode(SDL_Keycode Keycode);
// The engine key of an SDL mouse button index (SDL_BUTTON_LEFT ...), or the invalid key.
FKey KeyFromMouseButton(uint8 Button);
// The engine key of an SDL game controller button, or the invalid key.
FKey KeyFromControllerButton(uint8 Button);
// A stick axis value scaled to -1..1 with the dead zone applied.
float NormalizeStick(int16 Value);
} // namespace SdlInput
