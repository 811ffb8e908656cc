#pragma once

// EVisibility: whether a widget takes space, is painted and receives the pointer.
//   Visible               space, painted, hit by the pointer (the default)
//   Collapsed             no space, not painted, not hit
//   Hidden                space, not painted, not hit
//   HitTestInvisible      space, painted; neither it nor its children are hit
//   SelfHitTestInvisible  space, painted; it is not hit but its children are

#include "Core/CoreTypes.h"

enum class EVisibility : uint8
{
	Visible,
	Collapsed,
	Hidden,
	HitTestInvisible,
	SelfHitTestInvisible,
};
