#pragma once

// FKVLabelRect: a screen rectangle of the HUD (a framed panel or a world label) in pixels, Y down.

#include "Core/Vector2D.h"

struct FKVLabelRect
{
	FVector2D Min;
	FVector2D Max;
	bool bValid = false;
};
