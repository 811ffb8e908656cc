#pragma once

// The sixteen bindable actions: their interned names, Spanish labels and default keys (one static table, built
// on first use and kept to process exit), and the key filter shared by rebinding and by the preferences reader.
// An action's index in these tables is its index into FKVPreferences::Keys.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Name.h"
#include "Core/String.h"
#include "Engine/InputCoreTypes.h"

namespace KVKeyBindings
{
constexpr int32 ActionCount = 16;     // bindable actions, and keys in FKVPreferences::Keys
constexpr int32 AxisActionCount = 4;  // indices 0..3 feed the "Forward" and "Right" axes
constexpr int32 JumpIndex = 4;        // the one held-free action below the wheel range
constexpr int32 FirstWheelIndex = 8;  // from "Dash" on every action is a press, so the wheel may drive it
constexpr int32 NextTargetIndex = 15; // the action that also takes the other wheel direction by default
constexpr int32 MaxKeyNameChars = 64; // longest key name the preferences reader looks up (UTF-16 units)

// The key of the table whose name equals Name ignoring ASCII case, or the unnamed key for any other text. Looks
// the name up without interning it, so arbitrary file text never grows the name table.
FKey FindKeyByName(const FString& Name);
} // namespace KVKeyBindings

// "Forward+", "Forward-", "Right-", "Right+", "Jump", "Sprint", "Aim", "Fire", "Dash", "Melee", "Interact", "Lock",
// "Revive", "Defense", "Utility", "NextTarget".
const TArray<FName>& GetBindableActions();
// The Spanish label of each action, in the same order ("Avanzar" .. "Siguiente objetivo").
const TArray<FString>& GetActionLabels();
// W, S, A, D, SpaceBar, LeftShift, RightMouseButton, LeftMouseButton, LeftControl, F, E, Q, R, One, Two,
// MouseScrollUp.
const TArray<FKey>& GetDefaultKeys();

// False for an index outside 0..15; for a key that is not a valid key of the engine; for gamepad, touch and
// every axis key (one-, two- or three-dimensional); for Escape, LeftAlt, RightAlt, LeftCommand, RightCommand, F4,
// F11, Tilde and AnyKey; and for a wheel step (MouseScrollUp, MouseScrollDown) on a held action (the movement
// axes, "Sprint", "Aim", "Fire"), which a wheel impulse could never hold.
bool IsKeyAllowedForAction(int32 ActionIndex, const FKey& Key);
