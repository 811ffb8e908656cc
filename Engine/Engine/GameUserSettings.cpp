/*
 * Holds video settings in three stages: Settings is what setters change, the applied pair is the
 * size and mode last read from the target, and the confirmed pair is what ConfirmVideoMode last
 * accepted. The apply methods push Settings into the target and read its state back, so a
 * confirmation belongs after ApplyResolutionSettings.
 */
#include "Engine/GameUserSettings.h"

#include "CoreUObject/Reflection.h"
#include "Engine/EngineLog.h"
#include "Engine/GameEngine.h"
#include "EngineVideoSettingsTarget.h"

#include <cmath>

BEGIN_CLASS(UGameUserSettings, "/Script/Engine")
END_CLASS()

EWindowMode::Type EWindowMode::ConvertIntToWindowMode(int32 Value)
{
	switch (Value)
	{
		case Fullscreen:
			return Fullscreen;
		case WindowedFullscreen:
			return WindowedFullscreen;
		default:
			return Windowed;
	}
}

UGameUserSettings::UGameUserSettings() {}

UGameUserSettings::~UGameUserSettings() {}

UGameUserSettings* UGameUserSettings::CreateForEngine(UGameEngine& Engine)
{
	UGameUserSettings* Settings =
		NewObject<UGameUserSettings>(&Engine, UGameUserSettings::StaticClass(), FName(TEXT("GameUserSettings")));
	// The target must exist before SetTarget, which reads its state at once. Target then points
	// into OwnedTarget, so the two live equally long.
	Settings->OwnedTarget = std::make_unique<FEngineVideoSettingsTarget>(Engine);
	Settings->SetTarget(Settings->OwnedTarget.get());
	return Settings;
}

void UGameUserSettings::SetTarget(IVideoSettingsTarget* InTarget)
{
	Target = InTarget;
	if (Target == nullptr)
	{
		return;
	}
	// All three stages start from the target's state, so there is a confirmed mode to return to
	// before anything is applied.
	Settings = Target->GetCurrentState();
	AppliedResolution = Settings.Resolution;
	AppliedWindowMode = Settings.WindowMode;
	ConfirmedResolution = Settings.Resolution;
	ConfirmedWindowMode = Settings.WindowMode;
}

void UGameUserSettings::SetScreenResolution(FIntPoint Resolution)
{
	if (Resolution.X < 1 || Resolution.Y < 1)
	{
		UE_LOG(LogEngine, Warning, TEXT("Screen resolution %d x %d ignored: not a size"), Resolution.X, Resolution.Y);
		return;
	}
	Settings.Resolution = Resolution;
}

void UGameUserSettings::SetFullscreenMode(EWindowMode::Type Mode)
{
	// The enum is backed by int32, so a cast can carry any number; this setter refuses it, whereas
	// ConvertIntToWindowMode turns it into Windowed.
	if (Mode < EWindowMode::Fullscreen || Mode > EWindowMode::Windowed)
	{
		UE_LOG(LogEngine, Warning, TEXT("Window mode %d ignored: not 0, 1 or 2"), static_cast<int32>(Mode));
		return;
	}
	Settings.WindowMode = Mode;
}

void UGameUserSettings::SetOverallScalabilityLevel(int32 Level)
{
	if (Level < 0 || Level > MaxScalabilityLevel)
	{
		UE_LOG(LogEngine, Warning, TEXT("Quality level %d ignored: not 0 to %d"), Level, MaxScalabilityLevel);
		return;
	}
	Settings.ScalabilityLevel = Level;
}

void UGameUserSettings::SetFrameRateLimit(float FramesPerSecond)
{
	// The finite test is needed for NaN, which is not below 0 and would pass the second test
	// alone.
	if (!std::isfinite(FramesPerSecond) || FramesPerSecond < 0.0f)
	{
		UE_LOG(LogEngine, Warning, TEXT("Frame-rate limit %g ignored: not a finite number of at least 0"),
			static_cast<double>(FramesPerSecond));
		return;
	}
	Settings.FrameRateLimit = FramesPerSecond;
}

void UGameUserSettings::ApplyNonResolutionSettings()
{
	if (Target == nullptr)
	{
		return;
	}
	Target->ApplyScalabilityLevel(Settings.ScalabilityLevel);
	Target->ApplyFrameRateLimit(Settings.FrameRateLimit);
	Target->ApplyVSync(Settings.bVSyncEnabled);
	// Only the three values pushed above are copied back, so a resolution or window mode that is
	// set but not yet applied survives this call.
	const FVideoSettingsState Current = Target->GetCurrentState();
	Settings.ScalabilityLevel = Current.ScalabilityLevel;
	Settings.FrameRateLimit = Current.FrameRateLimit;
	Settings.bVSyncEnabled = Current.bVSyncEnabled;
}

bool UGameUserSettings::ApplyResolutionSettings()
{
	if (Target == nullptr)
	{
		// With no target to refuse it, the request itself counts as applied.
		AppliedResolution = Settings.Resolution;
		AppliedWindowMode = Settings.WindowMode;
		return true;
	}
	// Copies are kept because the read-back overwrites Settings, and the warning must still name
	// the request: with 1280 x 720 on screen, a refused 1920 x 1080 puts Settings back to 1280 x
	// 720.
	const FIntPoint Requested = Settings.Resolution;
	const EWindowMode::Type RequestedMode = Settings.WindowMode;
	const bool bApplied = Target->ApplyVideoMode(Requested, RequestedMode);
	// Read back what is on screen, whether or not the target took the request.
	const FVideoSettingsState Current = Target->GetCurrentState();
	AppliedResolution = Current.Resolution;
	AppliedWindowMode = Current.WindowMode;
	Settings.Resolution = Current.Resolution;
	Settings.WindowMode = Current.WindowMode;
	if (!bApplied)
	{
		UE_LOG(LogEngine, Warning, TEXT("Video mode %d x %d, window mode %d refused; %d x %d stays"), Requested.X,
			Requested.Y, static_cast<int32>(RequestedMode), Current.Resolution.X, Current.Resolution.Y);
	}
	return bApplied;
}

void UGameUserSettings::ConfirmVideoMode()
{
	// Copies the applied pair, not Settings, so a size that was set but never applied cannot
	// become confirmed.
	ConfirmedResolution = AppliedResolution;
	ConfirmedWindowMode = AppliedWindowMode;
}
