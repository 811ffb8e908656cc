/*
 * Turns one SDL event at a time into zero or more engine input events appended to the caller's
 * array. TranslateEvent picks the case by event type and hands the larger ones to a Translate
 * helper, while the KeyFrom functions map SDL codes to engine keys and the Make functions fill in
 * the event. Most cases depend on the SDL event alone; the state passed in holds the mouse mode,
 * which is read here, and the trigger positions per pad, which are updated here. An input with no
 * engine key yields the invalid key and adds nothing.
 */
#include "SdlInputTranslation.h"

#include <algorithm>
#include <cmath>

namespace
{
// Pairs an SDL key code with an engine key name; the FKey itself is built when a lookup hits the
// row.
struct FKeycodeRow
{
	SDL_Keycode Keycode;
	const TCHAR* KeyName;
};

// The names are the link to the engine's keys, and nothing here checks their spelling. Return and
// keypad Enter share one engine key, so the two cannot be told apart afterwards. A key code
// without a row produces no key event.
constexpr FKeycodeRow KeycodeRows[] = {
	{SDLK_a, TEXT("A")},
	{SDLK_b, TEXT("B")},
	{SDLK_c, TEXT("C")},
	{SDLK_d, TEXT("D")},
	{SDLK_e, TEXT("E")},
	{SDLK_f, TEXT("F")},
	{SDLK_g, TEXT("G")},
	{SDLK_h, TEXT("H")},
	{SDLK_i, TEXT("I")},
	{SDLK_j, TEXT("J")},
	{SDLK_k, TEXT("K")},
	{SDLK_l, TEXT("L")},
	{SDLK_m, TEXT("M")},
	{SDLK_n, TEXT("N")},
	{SDLK_o, TEXT("O")},
	{SDLK_p, TEXT("P")},
	{SDLK_q, TEXT("Q")},
	{SDLK_r, TEXT("R")},
	{SDLK_s, TEXT("S")},
	{SDLK_t, TEXT("T")},
	{SDLK_u, TEXT("U")},
	{SDLK_v, TEXT("V")},
	{SDLK_w, TEXT("W")},
	{SDLK_x, TEXT("X")},
	{SDLK_y, TEXT("Y")},
	{SDLK_z, TEXT("Z")},
	{SDLK_0, TEXT("Zero")},
	{SDLK_1, TEXT("One")},
	{SDLK_2, TEXT("Two")},
	{SDLK_3, TEXT("Three")},
	{SDLK_4, TEXT("Four")},
	{SDLK_5, TEXT("Five")},
	{SDLK_6, TEXT("Six")},
	{SDLK_7, TEXT("Seven")},
	{SDLK_8, TEXT("Eight")},
	{SDLK_9, TEXT("Nine")},
	{SDLK_F1, TEXT("F1")},
	{SDLK_F2, TEXT("F2")},
	{SDLK_F3, TEXT("F3")},
	{SDLK_F4, TEXT("F4")},
	{SDLK_F5, TEXT("F5")},
	{SDLK_F6, TEXT("F6")},
	{SDLK_F7, TEXT("F7")},
	{SDLK_F8, TEXT("F8")},
	{SDLK_F9, TEXT("F9")},
	{SDLK_F10, TEXT("F10")},
	{SDLK_F11, TEXT("F11")},
	{SDLK_F12, TEXT("F12")},
	{SDLK_SPACE, TEXT("SpaceBar")},
	{SDLK_RETURN, TEXT("Enter")},
	{SDLK_KP_ENTER, TEXT("Enter")},
	{SDLK_ESCAPE, TEXT("Escape")},
	{SDLK_TAB, TEXT("Tab")},
	{SDLK_BACKSPACE, TEXT("BackSpace")},
	{SDLK_CAPSLOCK, TEXT("CapsLock")},
	{SDLK_PAUSE, TEXT("Pause")},
	{SDLK_SCROLLLOCK, TEXT("ScrollLock")},
	{SDLK_NUMLOCKCLEAR, TEXT("NumLock")},
	{SDLK_LSHIFT, TEXT("LeftShift")},
	{SDLK_RSHIFT, TEXT("RightShift")},
	{SDLK_LCTRL, TEXT("LeftControl")},
	{SDLK_RCTRL, TEXT("RightControl")},
	{SDLK_LALT, TEXT("LeftAlt")},
	{SDLK_RALT, TEXT("RightAlt")},
	{SDLK_LGUI, TEXT("LeftCommand")},
	{SDLK_RGUI, TEXT("RightCommand")},
	{SDLK_UP, TEXT("Up")},
	{SDLK_DOWN, TEXT("Down")},
	{SDLK_LEFT, TEXT("Left")},
	{SDLK_RIGHT, TEXT("Right")},
	{SDLK_INSERT, TEXT("Insert")},
	{SDLK_DELETE, TEXT("Delete")},
	{SDLK_HOME, TEXT("Home")},
	{SDLK_END, TEXT("End")},
	{SDLK_PAGEUP, TEXT("PageUp")},
	{SDLK_PAGEDOWN, TEXT("PageDown")},
	{SDLK_BACKQUOTE, TEXT("Tilde")},
	{SDLK_SEMICOLON, TEXT("Semicolon")},
	{SDLK_EQUALS, TEXT("Equals")},
	{SDLK_COMMA, TEXT("Comma")},
	{SDLK_MINUS, TEXT("Hyphen")},
	{SDLK_PERIOD, TEXT("Period")},
	{SDLK_SLASH, TEXT("Slash")},
	{SDLK_LEFTBRACKET, TEXT("LeftBracket")},
	{SDLK_BACKSLASH, TEXT("Backslash")},
	{SDLK_RIGHTBRACKET, TEXT("RightBracket")},
	{SDLK_QUOTE, TEXT("Apostrophe")},
	{SDLK_KP_0, TEXT("NumPadZero")},
	{SDLK_KP_1, TEXT("NumPadOne")},
	{SDLK_KP_2, TEXT("NumPadTwo")},
	{SDLK_KP_3, TEXT("NumPadThree")},
	{SDLK_KP_4, TEXT("NumPadFour")},
	{SDLK_KP_5, TEXT("NumPadFive")},
	{SDLK_KP_6, TEXT("NumPadSix")},
	{SDLK_KP_7, TEXT("NumPadSeven")},
	{SDLK_KP_8, TEXT("NumPadEight")},
	{SDLK_KP_9, TEXT("NumPadNine")},
	{SDLK_KP_MULTIPLY, TEXT("Multiply")},
	{SDLK_KP_PLUS, TEXT("Add")},
	{SDLK_KP_MINUS, TEXT("Subtract")},
	{SDLK_KP_PERIOD, TEXT("Decimal")},
	{SDLK_KP_DIVIDE, TEXT("Divide")},
};

// Same idea as FKeycodeRow, for the button index of SDL's controller events.
struct FControllerButtonRow
{
	uint8 Button;
	const TCHAR* KeyName;
};

// Used in two ways: KeyFromControllerButton looks up one row, and TranslatePadRemoved releases all
// of them, so a row added here is covered by both. Face buttons are named by position, not by
// label: SDL's A is the bottom one. The triggers are missing because SDL reports them as axes.
constexpr FControllerButtonRow ControllerButtonRows[] = {
	{SDL_CONTROLLER_BUTTON_A, TEXT("Gamepad_FaceButton_Bottom")},
	{SDL_CONTROLLER_BUTTON_B, TEXT("Gamepad_FaceButton_Right")},
	{SDL_CONTROLLER_BUTTON_X, TEXT("Gamepad_FaceButton_Left")},
	{SDL_CONTROLLER_BUTTON_Y, TEXT("Gamepad_FaceButton_Top")},
	{SDL_CONTROLLER_BUTTON_BACK, TEXT("Gamepad_Special_Left")},
	{SDL_CONTROLLER_BUTTON_START, TEXT("Gamepad_Special_Right")},
	{SDL_CONTROLLER_BUTTON_LEFTSTICK, TEXT("Gamepad_LeftThumbstick")},
	{SDL_CONTROLLER_BUTTON_RIGHTSTICK, TEXT("Gamepad_RightThumbstick")},
	{SDL_CONTROLLER_BUTTON_LEFTSHOULDER, TEXT("Gamepad_LeftShoulder")},
	{SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, TEXT("Gamepad_RightShoulder")},
	{SDL_CONTROLLER_BUTTON_DPAD_UP, TEXT("Gamepad_DPad_Up")},
	{SDL_CONTROLLER_BUTTON_DPAD_DOWN, TEXT("Gamepad_DPad_Down")},
	{SDL_CONTROLLER_BUTTON_DPAD_LEFT, TEXT("Gamepad_DPad_Left")},
	{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, TEXT("Gamepad_DPad_Right")},
};

// Every gamepad axis key the translation produces; a removed pad returns each to rest.
constexpr const TCHAR* PadAxisKeyNames[] = {
	TEXT("Gamepad_LeftX"),
	TEXT("Gamepad_LeftY"),
	TEXT("Gamepad_RightX"),
	TEXT("Gamepad_RightY"),
	TEXT("Gamepad_LeftTriggerAxis"),
	TEXT("Gamepad_RightTriggerAxis"),
};

// The value follows from the event: 0 for a release and 1 for anything else, repeats included.
// Keyboard and controller callers leave Position at its default; mouse buttons and wheel steps
// pass the pointer's place.
FPlatformInputEvent MakeKeyEvent(const FKey& Key, EInputEvent Event, const FVector2D& Position = FVector2D())
{
	FPlatformInputEvent Out;
	Out.Kind = EPlatformInputKind::Key;
	Out.Key = Key;
	Out.Event = Event;
	Out.Value = Event == IE_Released ? 0.0f : 1.0f;
	Out.Position = Position;
	return Out;
}

FPlatformInputEvent MakeAxisEvent(const FKey& Key, float Value)
{
	FPlatformInputEvent Out;
	Out.Kind = EPlatformInputKind::Axis;
	Out.Key = Key;
	Out.Event = IE_Axis;
	Out.Value = Value;
	return Out;
}

FPlatformInputEvent MakeKindEvent(EPlatformInputKind Kind)
{
	FPlatformInputEvent Out;
	Out.Kind = Kind;
	return Out;
}

// Adds an axis event for each call, but a button event only when the threshold is crossed. Raw
// values 10000, 20000, 30000 and 5000 give four axis events, one press at 20000 (0.61) and one
// release at 5000 (0.15). bInOutDown carries the button state from one call to the next and must
// belong to this trigger of this pad.
void TranslateTrigger(int16 Value, bool& bInOutDown, const FKey& AxisKey, const FKey& ButtonKey,
	TArray<FPlatformInputEvent>& OutEvents)
{
	// Negative values read as 0, since a trigger has no travel below rest.
	const float Position = std::clamp(static_cast<float>(Value) / SdlInput::AxisFullScale, 0.0f, 1.0f);
	OutEvents.Add(MakeAxisEvent(AxisKey, Position));
	// The threshold itself counts as pressed: 16384 gives just over 0.5 and presses, 16383 stays
	// just under it.
	const bool bDown = Position >= SdlInput::TriggerPressThreshold;
	if (bDown != bInOutDown)
	{
		bInOutDown = bDown;
		OutEvents.Add(MakeKeyEvent(ButtonKey, bDown ? IE_Pressed : IE_Released));
	}
}

// Sticks are translated without memory, so a stick inside the dead zone still sends an axis event
// with 0, which is how it returns to rest. Triggers need the stored state of their pad. Other axes
// add nothing.
void TranslateControllerAxis(const SDL_ControllerAxisEvent& Axis, FSdlTranslationState& State,
	TArray<FPlatformInputEvent>& OutEvents)
{
	switch (Axis.axis)
	{
		case SDL_CONTROLLER_AXIS_LEFTX:
			OutEvents.Add(MakeAxisEvent(EKeys::Gamepad_LeftX, SdlInput::NormalizeStick(Axis.value)));
			break;
		case SDL_CONTROLLER_AXIS_LEFTY:
			// SDL's stick Y grows downwards; engine stick Y is positive when pushed up.
			OutEvents.Add(MakeAxisEvent(EKeys::Gamepad_LeftY, -SdlInput::NormalizeStick(Axis.value)));
			break;
		case SDL_CONTROLLER_AXIS_RIGHTX:
			OutEvents.Add(MakeAxisEvent(EKeys::Gamepad_RightX, SdlInput::NormalizeStick(Axis.value)));
			break;
		case SDL_CONTROLLER_AXIS_RIGHTY:
			OutEvents.Add(MakeAxisEvent(EKeys::Gamepad_RightY, -SdlInput::NormalizeStick(Axis.value)));
			break;
		case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
			// FindOrAdd gives a pad its entry, with both triggers up, the first time one of its
			// triggers moves. The id is the joystick instance id, the same one that
			// TranslatePadRemoved removes.
			TranslateTrigger(Axis.value, State.Pads.FindOrAdd(Axis.which).bLeftTriggerDown,
				EKeys::Gamepad_LeftTriggerAxis, EKeys::Gamepad_LeftTrigger, OutEvents);
			break;
		case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
			TranslateTrigger(Axis.value, State.Pads.FindOrAdd(Axis.which).bRightTriggerDown,
				EKeys::Gamepad_RightTriggerAxis, EKeys::Gamepad_RightTrigger, OutEvents);
			break;
		default:
			break;
	}
}

void TranslatePadRemoved(int32 InstanceId, FSdlTranslationState& State, TArray<FPlatformInputEvent>& OutEvents)
{
	// A pad pulled out while held sends no releases: end every button and return every axis to rest. The
	// player input ignores releases of keys that are not down.
	for (const FControllerButtonRow& Row : ControllerButtonRows)
	{
		OutEvents.Add(MakeKeyEvent(FKey(Row.KeyName), IE_Released));
	}
	// The triggers have no row in the button table, so their button keys are released by hand.
	OutEvents.Add(MakeKeyEvent(EKeys::Gamepad_LeftTrigger, IE_Released));
	OutEvents.Add(MakeKeyEvent(EKeys::Gamepad_RightTrigger, IE_Released));
	for (const TCHAR* Name : PadAxisKeyNames)
	{
		OutEvents.Add(MakeAxisEvent(FKey(Name), 0.0f));
	}
	// Drops the stored trigger state, so a trigger held at removal cannot hide the first press of
	// a later entry with this id.
	State.Pads.Remove(InstanceId);
}

// Splits one wheel event into a press, a release and an axis value. The key events mark the
// direction only; the number of steps is in the axis event, so y = 3 gives one MouseScrollUp press
// and release and a MouseWheelAxis of 3.
void TranslateWheel(const SDL_MouseWheelEvent& Wheel, TArray<FPlatformInputEvent>& OutEvents)
{
	// SDL reports a flipped wheel with the opposite sign, so it is turned back: a flipped y of -2
	// becomes 2 steps up.
	const int32 Steps = Wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -Wheel.y : Wheel.y;
	// A purely horizontal scroll has y = 0 and must not fall through, or it would count as a step
	// down.
	if (Steps == 0)
	{
		return;
	}
	FVector2D Position;
#if SDL_VERSION_ATLEAST(2, 26, 0)
	// The wheel event carries the pointer's place from SDL 2.26 on; with older headers Position
	// keeps its default.
	Position = FVector2D(Wheel.mouseX, Wheel.mouseY);
#endif
	// One press and release per event: a wheel notch is an impulse, never a held key.
	const FKey StepKey = Steps > 0 ? EKeys::MouseScrollUp : EKeys::MouseScrollDown;
	OutEvents.Add(MakeKeyEvent(StepKey, IE_Pressed, Position));
	OutEvents.Add(MakeKeyEvent(StepKey, IE_Released, Position));
	OutEvents.Add(MakeAxisEvent(EKeys::MouseWheelAxis, static_cast<float>(Steps)));
}

// Sends either a pointer position or axis deltas, never both. In relative mode x and y become
// separate events and an unmoved axis is left out, so a purely sideways move of 5 pixels gives a
// single MouseX event of 5 * UnitsPerPixel.
void TranslateMotion(const SDL_MouseMotionEvent& Motion, const FSdlTranslationState& State,
	TArray<FPlatformInputEvent>& OutEvents)
{
	if (!State.bRelativeMouse)
	{
		FPlatformInputEvent Move = MakeKindEvent(EPlatformInputKind::PointerMove);
		Move.Position = FVector2D(Motion.x, Motion.y);
		OutEvents.Add(Move);
		return;
	}
	constexpr float UnitsPerPixel = FPlatformInputEvent::MouseAxisUnitsPerPixel;
	if (Motion.xrel != 0)
	{
		OutEvents.Add(MakeAxisEvent(EKeys::MouseX, static_cast<float>(Motion.xrel) * UnitsPerPixel));
	}
	if (Motion.yrel != 0)
	{
		// SDL's y grows downwards; MouseY is positive when the mouse moves up.
		OutEvents.Add(MakeAxisEvent(EKeys::MouseY, -static_cast<float>(Motion.yrel) * UnitsPerPixel));
	}
}

void TranslateWindow(const SDL_WindowEvent& Window, TArray<FPlatformInputEvent>& OutEvents)
{
	switch (Window.event)
	{
		case SDL_WINDOWEVENT_FOCUS_LOST:
			OutEvents.Add(MakeKindEvent(EPlatformInputKind::FocusLost));
			break;
		case SDL_WINDOWEVENT_FOCUS_GAINED:
			OutEvents.Add(MakeKindEvent(EPlatformInputKind::FocusGained));
			break;
		// SDL sends this for size changes made by the program as well as by the user.
		// SDL_WINDOWEVENT_RESIZED follows it in the user's case, so handling both would report one
		// change twice.
		case SDL_WINDOWEVENT_SIZE_CHANGED:
		{
			FPlatformInputEvent Resized = MakeKindEvent(EPlatformInputKind::Resized);
			Resized.Width = Window.data1;
			Resized.Height = Window.data2;
			OutEvents.Add(Resized);
			break;
		}
		default:
			break;
	}
}
} // namespace

namespace SdlInput
{
// Scans the table from the top and returns the first match, so a second row for the same key code
// would have no effect.
FKey KeyFromKeycode(SDL_Keycode Keycode)
{
	for (const FKeycodeRow& Row : KeycodeRows)
	{
		if (Row.Keycode == Keycode)
		{
			return FKey(Row.KeyName);
		}
	}
	return EKeys::Invalid;
}

FKey KeyFromMouseButton(uint8 Button)
{
	switch (Button)
	{
		case SDL_BUTTON_LEFT:
			return EKeys::LeftMouseButton;
		case SDL_BUTTON_MIDDLE:
			return EKeys::MiddleMouseButton;
		case SDL_BUTTON_RIGHT:
			return EKeys::RightMouseButton;
		case SDL_BUTTON_X1:
			return EKeys::ThumbMouseButton;
		case SDL_BUTTON_X2:
			return EKeys::ThumbMouseButton2;
		default:
			return EKeys::Invalid;
	}
}

// Buttons outside the table, such as the guide button, give the invalid key, which TranslateEvent
// drops.
FKey KeyFromControllerButton(uint8 Button)
{
	for (const FControllerButtonRow& Row : ControllerButtonRows)
	{
		if (Row.Button == Button)
		{
			return FKey(Row.KeyName);
		}
	}
	return EKeys::Invalid;
}

// Works on the magnitude and puts the sign back at the end, so both directions behave alike. A raw
// 16384 is 0.5 of full travel and gives (0.5 - 0.24) / 0.76 = about 0.34; 7864 lies just inside
// the dead zone and gives 0.
float NormalizeStick(int16 Value)
{
	// The range is lopsided: -32768 / 32767 is slightly below -1, and the clamp brings it back to
	// -1.
	const float Position = std::clamp(static_cast<float>(Value) / AxisFullScale, -1.0f, 1.0f);
	const float Magnitude = std::fabs(Position);
	if (Magnitude < StickDeadZone)
	{
		return 0.0f;
	}
	// Dividing by the travel left outside the dead zone makes the result start at 0 on its edge
	// and still reach 1 at full deflection; without the stretch it would jump from 0 to 0.24.
	const float Stretched = (Magnitude - StickDeadZone) / (1.0f - StickDeadZone);
	return Position < 0.0f ? -Stretched : Stretched;
}

// OutEvents is appended to and not cleared, so the caller can gather several SDL events in order.
// State has to be the same object from call to call, or trigger presses and releases would be lost
// or repeated.
void TranslateEvent(const SDL_Event& Event, FSdlTranslationState& State, TArray<FPlatformInputEvent>& OutEvents)
{
	switch (Event.type)
	{
		case SDL_KEYDOWN:
		case SDL_KEYUP:
		{
			const FKey Key = KeyFromKeycode(Event.key.keysym.sym);
			if (!Key.IsValid())
			{
				return;
			}
			// The repeat flag matters for key-down events only: the first one is a press, and
			// those SDL sends while the key stays held are repeats.
			const EInputEvent KeyEvent =
				Event.type == SDL_KEYUP ? IE_Released : (Event.key.repeat != 0 ? IE_Repeat : IE_Pressed);
			OutEvents.Add(MakeKeyEvent(Key, KeyEvent));
			return;
		}
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP:
		{
			const FKey Key = KeyFromMouseButton(Event.button.button);
			if (Key.IsValid())
			{
				OutEvents.Add(MakeKeyEvent(Key, Event.type == SDL_MOUSEBUTTONUP ? IE_Released : IE_Pressed,
					FVector2D(Event.button.x, Event.button.y)));
			}
			return;
		}
		case SDL_MOUSEWHEEL:
			TranslateWheel(Event.wheel, OutEvents);
			return;
		case SDL_MOUSEMOTION:
			TranslateMotion(Event.motion, State, OutEvents);
			return;
		case SDL_TEXTINPUT:
		{
			// Text arrives apart from the key events, so typing a letter can give both a key press
			// and a text event. SDL delivers it as UTF-8; text that comes out empty is dropped.
			FPlatformInputEvent Text = MakeKindEvent(EPlatformInputKind::Text);
			Text.Text = FString::FromUtf8(Event.text.text);
			if (!Text.Text.IsEmpty())
			{
				OutEvents.Add(Text);
			}
			return;
		}
		case SDL_CONTROLLERBUTTONDOWN:
		case SDL_CONTROLLERBUTTONUP:
		{
			const FKey Key = KeyFromControllerButton(Event.cbutton.button);
			if (Key.IsValid())
			{
				OutEvents.Add(MakeKeyEvent(Key, Event.type == SDL_CONTROLLERBUTTONUP ? IE_Released : IE_Pressed));
			}
			return;
		}
		case SDL_CONTROLLERAXISMOTION:
			TranslateControllerAxis(Event.caxis, State, OutEvents);
			return;
		case SDL_CONTROLLERDEVICEREMOVED:
			// For a removal, which is the joystick instance id, matching the keys of State.Pads.
			TranslatePadRemoved(Event.cdevice.which, State, OutEvents);
			return;
		case SDL_WINDOWEVENT:
			TranslateWindow(Event.window, OutEvents);
			return;
		case SDL_QUIT:
			OutEvents.Add(MakeKindEvent(EPlatformInputKind::Quit));
			return;
		default:
			return;
	}
}
} // namespace SdlInput
