/*
 * Passes video settings on to the engine and reads most of them back from it, while the window
 * mode and quality level are remembered in this object.
 */
#include "EngineVideoSettingsTarget.h"

#include "Engine/GameEngine.h"

#include "QualityKnobs.h"

FEngineVideoSettingsTarget::FEngineVideoSettingsTarget(UGameEngine& InEngine)
	: Engine(InEngine)
{
}

FVideoSettingsState FEngineVideoSettingsTarget::GetCurrentState() const
{
	FVideoSettingsState State;
	const FViewportSize Size = Engine.GetViewportSize();
	State.Resolution = FIntPoint(Size.Width, Size.Height);
	State.WindowMode = WindowMode;
	State.ScalabilityLevel = ScalabilityLevel;
	State.FrameRateLimit = Engine.GetMaxFPS();
	State.bVSyncEnabled = Engine.IsVSyncEnabled();
	return State;
}

bool FEngineVideoSettingsTarget::ApplyVideoMode(const FIntPoint& Resolution, EWindowMode::Type Mode)
{
	if (!Engine.SetViewportSize(FViewportSize{Resolution.X, Resolution.Y}))
	{
		return false;
	}
	// Reached only once the engine has accepted the size, so a refused resolution leaves the
	// recorded mode unchanged.
	WindowMode = Mode;
	return true;
}

void FEngineVideoSettingsTarget::ApplyFrameRateLimit(float FramesPerSecond)
{
	Engine.SetMaxFPS(FramesPerSecond);
}

void FEngineVideoSettingsTarget::ApplyVSync(bool bEnabled)
{
	Engine.SetVSyncEnabled(bEnabled);
}

void FEngineVideoSettingsTarget::ApplyScalabilityLevel(int32 Level)
{
	// GetCurrentState reports this stored number, so a knob changed elsewhere does not show there.
	ScalabilityLevel = Level;
	for (const TCHAR* Group : QualityKnobNames)
	{
		(void)Engine.Exec(FString::Printf(TEXT("%s %d"), Group, Level));
	}
}
