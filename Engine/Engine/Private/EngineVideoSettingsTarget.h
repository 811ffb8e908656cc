#pragma once

// The engine's video target for its game user settings: the viewport size through the renderer (window or
// offscreen target), the frame-rate limit and vertical sync of the frame loop, and the quality level through
// the "sg." console knobs. The window mode is kept here for the renderer to read; the offscreen target and
// the null renderer have none to change.

#include "Engine/GameUserSettings.h"

class FEngineVideoSettingsTarget : public IVideoSettingsTarget
{
public:
	explicit FEngineVideoSettingsTarget(UGameEngine& InEngine);

	FVideoSettingsState GetCurrentState() const override;
	[[nodiscard]] bool ApplyVideoMode(const FIntPoint& Resolution, EWindowMode::Type Mode) override;
	void ApplyFrameRateLimit(float FramesPerSecond) override;
	void ApplyVSync(bool bEnabled) override;
	void ApplyScalabilityLevel(int32 Level) override;

private:
	UGameEngine& Engine;
	EWindowMode::Type WindowMode = EWindowMode::Windowed;
	int32 ScalabilityLevel = UGameUserSettings::MaxScalabilityLevel;
};
