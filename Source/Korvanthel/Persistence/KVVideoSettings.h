#pragma once

// FKVVideoSettings: one video tuple of the preferences: the resolution in pixels, the engine's window mode
// (0 fullscreen, 1 borderless, 2 windowed), its overall quality level and the frame-rate limit.

#include "Core/CoreTypes.h"

struct FKVVideoSettings
{
	int32 Width = 1280; // pixels
	int32 Height = 720; // pixels
	int32 Mode = 2;     // window mode 0..2
	int32 Quality = 1;  // overall quality level 0..3
	int32 Fps = 60;     // frame-rate limit in frames per second, 0 for no limit

	// True only for 1280 x 720, 1600 x 900 or 1920 x 1080 with Mode 0..2, Quality 0..3 (negatives fail) and Fps
	// one of 0, 30, 60, 120, 144, 240: the tuples the options page offers.
	bool IsAllowed() const;

	friend bool operator==(const FKVVideoSettings& A, const FKVVideoSettings& B) = default;
};
