#pragma once

// FSlateLayoutContext: what one layout pass hands every widget: the text measurer of the frame (the renderer's,
// or the toolkit's fixed one) and the pass number that keys the widgets' per-pass measuring caches.

#include "Core/CoreTypes.h"

class ITextMeasurer;

struct FSlateLayoutContext
{
	ITextMeasurer& Measurer;
	uint64 LayoutPass = 0;
};
