#pragma once

// Input keys and key events. A key is a name (FName, so "spacebar" and "SpaceBar" are the same key); the engine's
// key table (EKeys) says which names are real keys, what kind each is and its long English display name. Key
// names are also the stored form of bindings, so they never change.
// Kinds: keyboard keys and mouse buttons are digital (pressed / released); the axes report values (MouseX,
// MouseY and MouseWheelAxis are deltas per event, the gamepad sticks and triggers are positions).

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Name.h"
#include "Core/String.h"

// What happened to a key. The numbering is part of the simulated key path (0 pressed, 1 released).
enum EInputEvent : uint8
{
	IE_Pressed = 0,
	IE_Released = 1,
	IE_Repeat = 2,      // the platform's auto-repeat while held; only repeat bindings react
	IE_DoubleClick = 3, // not produced by the platform layer; dispatched like a press to double-click bindings
	IE_Axis = 4,        // an axis value, never a key state change
};

struct FKeyDetails;

struct FKey
{
	FKey() = default;
	FKey(FName InName);
	FKey(const TCHAR* InName);

	// True for a key of the engine's table ("AnyKey" included); false for the unnamed key and unknown names.
	bool IsValid() const;
	bool IsGamepadKey() const;  // buttons, sticks and triggers of a game controller
	bool IsTouch() const;       // "Touch1" .. "Touch10"
	bool IsMouseButton() const; // the five mouse buttons and the two wheel steps
	bool IsModifierKey() const; // shift, control, alt and command keys
	bool IsAxis1D() const;      // one value: mouse X/Y/wheel axis, stick axes, trigger axes
	bool IsAxis2D() const;      // paired values: "Mouse2D", "Gamepad_Left2D", "Gamepad_Right2D"
	bool IsAxis3D() const;      // motion sensor vectors: "Tilt", "RotationRate", "Gravity", "Acceleration"

	FName GetFName() const { return KeyName; }
	FString ToString() const { return KeyName.ToString(); }
	// The long English name shown to players ("Left Mouse Button", "Space Bar", "1"); for a name outside the
	// table, the name itself; for the unnamed key, an empty string.
	FString GetDisplayName() const;

	// The table row of this key, or nullptr when it is not a valid key.
	const FKeyDetails* GetDetails() const;

	friend bool operator==(const FKey& A, const FKey& B) { return A.KeyName == B.KeyName; }
	friend bool operator!=(const FKey& A, const FKey& B) { return A.KeyName != B.KeyName; }

private:
	FName KeyName;
};

uint32 GetTypeHash(const FKey& Key);

// One row of the key table.
struct FKeyDetails
{
	enum EKeyFlags : uint32
	{
		None = 0,
		GamepadKey = 1u << 0,
		Touch = 1u << 1,
		MouseButton = 1u << 2,
		ModifierKey = 1u << 3,
		Axis1D = 1u << 4,
		Axis2D = 1u << 5,
		Axis3D = 1u << 6,
	};

	FKey Key;
	FString LongDisplayName;
	uint32 Flags = None;
};

// The engine's key table. The constants are the keys by their names; the table is built on first use.
struct EKeys
{
	// Every key of the table in table order.
	static const TArray<FKeyDetails>& GetAllKeyDetails();
	// The row of a key, or nullptr for a name outside the table and for the unnamed key.
	static const FKeyDetails* FindKeyDetails(FName KeyName);

	static const FKey Invalid; // the unnamed key (not valid)
	static const FKey AnyKey;  // valid; stands for "any key" and is never produced by a device

	static const FKey A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z;
	static const FKey Zero, One, Two, Three, Four, Five, Six, Seven, Eight, Nine;
	static const FKey F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12;
	static const FKey SpaceBar, Enter, Escape, Tab, BackSpace, CapsLock, Pause, ScrollLock, NumLock;
	static const FKey LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt, LeftCommand, RightCommand;
	static const FKey Up, Down, Left, Right, Insert, Delete, Home, End, PageUp, PageDown;
	static const FKey Tilde, Semicolon, Equals, Comma, Hyphen, Period, Slash, LeftBracket, Backslash, RightBracket,
		Apostrophe;
	static const FKey NumPadZero, NumPadOne, NumPadTwo, NumPadThree, NumPadFour, NumPadFive, NumPadSix, NumPadSeven,
		NumPadEight, NumPadNine, Multiply, Add, Subtract, Decimal, Divide;

	static const FKey LeftMouseButton, RightMouseButton, MiddleMouseButton, ThumbMouseButton, ThumbMouseButton2;
	static const FKey MouseScrollUp, MouseScrollDown, MouseX, MouseY, MouseWheelAxis, Mouse2D;

	static const FKey Gamepad_LeftX, Gamepad_LeftY, Gamepad_RightX, Gamepad_RightY, Gamepad_LeftTriggerAxis,
		Gamepad_RightTriggerAxis, Gamepad_Left2D, Gamepad_Right2D;
	static const FKey Gamepad_FaceButton_Bottom, Gamepad_FaceButton_Right, Gamepad_FaceButton_Left,
		Gamepad_FaceButton_Top;
	static const FKey Gamepad_LeftShoulder, Gamepad_RightShoulder, Gamepad_LeftTrigger, Gamepad_RightTrigger;
	static const FKey Gamepad_Special_Left, Gamepad_Special_Right, Gamepad_LeftThumbstick, Gamepad_RightThumbstick;
	static const FKey Gamepad_DPad_Up, Gamepad_DPad_Down, Gamepad_DPad_Left, Gamepad_DPad_Right;

	static const FKey Tilt, RotationRate, Gravity, Acceleration;
	static const FKey Touch1, Touch2, Touch3, Touch4, Touch5, Touch6, Touch7, Touch8, Touch9, Touch10;
};
