#pragma once

// How a widget sits in the space its slot gives it. Fill stretches it over the whole space; the others keep its
// desired size (never more than the space) and place it.

#include "Core/CoreTypes.h"

enum EHorizontalAlignment : uint8
{
	HAlign_Fill,
	HAlign_Left,
	HAlign_Center,
	HAlign_Right,
};

enum EVerticalAlignment : uint8
{
	VAlign_Fill,
	VAlign_Top,
	VAlign_Center,
	VAlign_Bottom,
};
