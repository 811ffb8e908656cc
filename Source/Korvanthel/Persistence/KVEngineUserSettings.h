/*
 * Lets code written against IKVUserSettings drive the engine's settings, with a forward
 * declaration in place of the engine header.
 */
#pragma once

// FKVEngineUserSettings: IKVUserSettings over the engine's UGameUserSettings (not owned; it must outlive this).

#include "Korvanthel/Persistence/KVUserSettings.h"

class UGameUserSettings;

class FKVEngineUserSettings final : public IKVUserSettings
{
public:
	explicit FKVEngineUserSettings(UGameUserSettings& InSettings)
		: Settings(InSettings)
	{
	}

	void SetScreenResolution(int32 WidthPixels, int32 HeightPixels) override;
	void SetFullscreenMode(int32 WindowMode) override;
	void SetOverallScalabilityLevel(int32 Level) override;
	void SetFrameRateLimit(float FramesPerSecond) override;
	void SetVSyncEnabled(bool bEnable) override;
	void ApplyNonResolutionSettings() override;
	bool ApplyResolutionSettings() override;
	void ConfirmVideoMode() override;

private:
	// Being a reference, it needs an existing settings object at construction and cannot be
	// pointed at another one later.
	UGameUserSettings& Settings;
};
