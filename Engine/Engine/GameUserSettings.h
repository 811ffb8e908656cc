#pragma once

// UGameUserSettings: the video settings of the process: resolution, window mode, overall quality level,
// frame-rate limit and vertical sync. Setters change the settings; ApplyResolutionSettings and
// ApplyNonResolutionSettings push them into the video target (the engine's viewport, frame limiter and quality
// knobs); ConfirmVideoMode records the size and mode now in effect as confirmed. Getters read the settings,
// which after an apply are exactly what is in effect: a size or mode the target refuses is put back to the
// one still on screen. Nothing is read from or written to a settings file.

#include "Core/IntPoint.h"
#include "CoreUObject/Object.h"

#include <memory>

class UGameEngine;

namespace EWindowMode
{
enum Type : int32
{
	Fullscreen = 0,
	WindowedFullscreen = 1, // borderless, the size of the display
	Windowed = 2,
};
// The mode of a stored number; anything outside 0..2 gives Windowed.
Type ConvertIntToWindowMode(int32 Value);
} // namespace EWindowMode

// The video state a target has in effect.
struct FVideoSettingsState
{
	FIntPoint Resolution; // pixels
	EWindowMode::Type WindowMode = EWindowMode::Windowed;
	int32 ScalabilityLevel = 3;  // 0 low .. 3 epic
	float FrameRateLimit = 0.0f; // frames per second, 0 = unlimited
	bool bVSyncEnabled = false;
};

// What applying drives. The engine's target resizes its window or offscreen target, sets its frame-rate
// limit, vertical sync and quality knobs; tests supply their own.
class IVideoSettingsTarget
{
public:
	virtual ~IVideoSettingsTarget() = default;

	virtual FVideoSettingsState GetCurrentState() const = 0;
	// Puts the viewport into Resolution and Mode; false when refused (size and mode stay as they were).
	[[nodiscard]] virtual bool ApplyVideoMode(const FIntPoint& Resolution, EWindowMode::Type Mode) = 0;
	virtual void ApplyFrameRateLimit(float FramesPerSecond) = 0;
	virtual void ApplyVSync(bool bEnabled) = 0;
	virtual void ApplyScalabilityLevel(int32 Level) = 0;
};

class UGameUserSettings : public UObject
{
	DECLARE_CLASS(UGameUserSettings, UObject)

public:
	static constexpr int32 MaxScalabilityLevel = 3;

	UGameUserSettings();
	~UGameUserSettings() override;

	// Settings that drive Engine's viewport, frame limiter and quality knobs (the engine makes its own with
	// this; game code reaches it through UGameEngine::GetGameUserSettings).
	static UGameUserSettings* CreateForEngine(UGameEngine& Engine);
	// Drives Target from now on (not owned; must outlive this object or be replaced) and takes its current
	// state as the settings, applied and confirmed. nullptr: applying changes only the settings themselves.
	void SetTarget(IVideoSettingsTarget* InTarget);

	// Each setter ignores a value outside its range (logged) and leaves the setting as it was.
	void SetScreenResolution(FIntPoint Resolution); // both sides at least 1 pixel
	FIntPoint GetScreenResolution() const { return Settings.Resolution; }
	void SetFullscreenMode(EWindowMode::Type Mode); // 0 .. 2
	EWindowMode::Type GetFullscreenMode() const { return Settings.WindowMode; }
	void SetOverallScalabilityLevel(int32 Level); // 0 .. 3
	int32 GetOverallScalabilityLevel() const { return Settings.ScalabilityLevel; }
	void SetFrameRateLimit(float FramesPerSecond); // finite, >= 0; 0 = unlimited
	float GetFrameRateLimit() const { return Settings.FrameRateLimit; }
	void SetVSyncEnabled(bool bEnable) { Settings.bVSyncEnabled = bEnable; }
	bool IsVSyncEnabled() const { return Settings.bVSyncEnabled; }

	// Applies quality level, frame-rate limit and vertical sync; these are never refused.
	void ApplyNonResolutionSettings();
	// Applies resolution and window mode. False when the target refused them: the settings then hold the size
	// and mode still in effect. Command-line sizes are start sizes only and never override this.
	[[nodiscard]] bool ApplyResolutionSettings();
	// The size and mode now in effect become the confirmed ones.
	void ConfirmVideoMode();
	FIntPoint GetLastConfirmedScreenResolution() const { return ConfirmedResolution; }
	EWindowMode::Type GetLastConfirmedFullscreenMode() const { return ConfirmedWindowMode; }

private:
	FVideoSettingsState Settings;
	FIntPoint AppliedResolution;
	EWindowMode::Type AppliedWindowMode = EWindowMode::Windowed;
	FIntPoint ConfirmedResolution;
	EWindowMode::Type ConfirmedWindowMode = EWindowMode::Windowed;
	IVideoSettingsTarget* Target = nullptr;
	std::unique_ptr<IVideoSettingsTarget> OwnedTarget; // the engine target made by CreateForEngine
};
