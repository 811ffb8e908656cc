#pragma once

// IKVUserSettings: the calls the game makes on the engine's game user settings to show a video tuple, in the
// engine's vocabulary. The running game goes through FKVEngineUserSettings; tests record the calls instead.

#include "Core/CoreTypes.h"

class IKVUserSettings
{
public:
	virtual ~IKVUserSettings() = default;

	virtual void SetScreenResolution(int32 WidthPixels, int32 HeightPixels) = 0;
	virtual void SetFullscreenMode(int32 WindowMode) = 0;      // 0 fullscreen, 1 borderless, 2 windowed
	virtual void SetOverallScalabilityLevel(int32 Level) = 0;  // 0..3
	virtual void SetFrameRateLimit(float FramesPerSecond) = 0; // 0 for no limit
	virtual void SetVSyncEnabled(bool bEnable) = 0;
	virtual void ApplyNonResolutionSettings() = 0;
	// Applies size and mode; false when the viewport refused them (the settings then hold what is on screen).
	virtual bool ApplyResolutionSettings() = 0;
	// The size and mode in effect become the confirmed ones. No settings file is written.
	virtual void ConfirmVideoMode() = 0;
};
