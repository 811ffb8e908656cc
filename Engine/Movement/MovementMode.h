#pragma once

// The modes of the character movement, numbered as the game compares them.

#include "Core/CoreTypes.h"

enum EMovementMode : uint8
{
	MOVE_None = 0,    // no physics: the character stays where it is
	MOVE_Walking = 1, // on a walkable floor: friction, braking, steps, floor following
	MOVE_Falling = 3, // in the air: gravity, air control, no lateral friction
};
