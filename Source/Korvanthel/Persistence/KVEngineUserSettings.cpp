/*
 * Forwards each call to the engine's settings object, converting only the resolution into a point
 * and the window mode number into the engine's enumeration.
 */
#include "Korvanthel/Persistence/KVEngineUserSettings.h"

#include "Core/IntPoint.h"
#include "Engine/GameUserSettings.h"

void FKVEngineUserSettings::SetScreenResolution(int32 WidthPixels, int32 HeightPixels)
{
	Settings.SetScreenResolution(FIntPoint(WidthPixels, HeightPixels));
}

void FKVEngineUserSettings::SetFullscreenMode(int32 WindowMode)
{
	Settings.SetFullscreenMode(EWindowMode::ConvertIntToWindowMode(WindowMode));
}

void FKVEngineUserSettings::SetOverallScalabilityLevel(int32 Level)
{
	Settings.SetOverallScalabilityLevel(Level);
}

void FKVEngineUserSettings::SetFrameRateLimit(float FramesPerSecond)
{
	Settings.SetFrameRateLimit(FramesPerSecond);
}

void FKVEngineUserSettings::SetVSyncEnabled(bool bEnable)
{
	Settings.SetVSyncEnabled(bEnable);
}

// The setters only record values; frame rate limit, vertical sync and scalability take effect
// here, resolution and window mode in ApplyResolutionSettings.
void FKVEngineUserSettings::ApplyNonResolutionSettings()
{
	Settings.ApplyNonResolutionSettings();
}

bool FKVEngineUserSettings::ApplyResolutionSettings()
{
	return Settings.ApplyResolutionSettings();
}

void FKVEngineUserSettings::ConfirmVideoMode()
{
	Settings.ConfirmVideoMode();
}
