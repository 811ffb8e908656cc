#pragma once

// One input event of the window system after translation to engine keys (the SDL translation makes them; tests
// and tools may make them too). Positions are viewport pixels, origin top left, Y down.
// Mouse look units: a relative mouse move of dx, dy pixels (dy positive downwards) becomes MouseX = dx x
// MouseAxisUnitsPerPixel and MouseY = -dy x MouseAxisUnitsPerPixel, so moving the mouse up is positive.

#include "Core/CoreTypes.h"
#include "Core/String.h"
#include "Core/Vector2D.h"
#include "Engine/InputCoreTypes.h"

enum class EPlatformInputKind : uint8
{
	Key,         // a digital key event: keyboard, mouse button, wheel step, gamepad button
	Axis,        // an axis value: mouse delta (game-only mode) or gamepad position
	PointerMove, // the cursor moved (game-and-UI mode); Position is the new place
	Text,        // typed characters for text fields
	FocusLost,   // the window lost the keyboard focus
	FocusGained, // the window got the keyboard focus back
	Resized,     // the window's drawable area changed to Width x Height
	Quit,        // the window was closed
};

struct FPlatformInputEvent
{
	// Units of MouseX / MouseY per pixel of relative motion. At the controller's 2.5 degrees per unit and a
	// sensitivity of 1 this turns the view 0.175 degrees per pixel: about 2,000 pixels (one and a half widths
	// of a 1280 screen) for a full turn, slow enough to aim and fast enough to turn around.
	static constexpr float MouseAxisUnitsPerPixel = 0.07f;

	EPlatformInputKind Kind = EPlatformInputKind::Key;
	FKey Key;                       // Key and Axis events
	EInputEvent Event = IE_Pressed; // Key events
	float Value = 1.0f;             // Key: amount pressed (1 for buttons); Axis: the delta or position
	FVector2D Position;             // pointer position of mouse keys, wheel steps and PointerMove
	FString Text;                   // Text events
	int32 Width = 0;                // Resized: pixels
	int32 Height = 0;               // Resized: pixels
};
