#include "EngineVideoSettingsTarget.h"

#include "Engine/GameEngine.h"

namespace
{
// The quality groups one overall level sets together.
constexpr const TCHAR* QualityGroups[] = {
	TEXT("sg.ViewDistanceQuality"),
	TEXT("sg.AntiAliasingQuality"),
	TEXT("sg.ShadowQuality"),
	TEXT("sg.GlobalIlluminationQuality"),
	TEXT("sg.ReflectionQuality"),
	TEXT("sg.PostProcessQuality"),
	TEXT("sg.TextureQuality"),
	TEXT("sg.EffectsQuality"),
	TEXT("sg.FoliageQuality"),
	TEXT("sg.ShadingQuality"),
};
} // namespace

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
	ScalabilityLevel = Level;
	for (const TCHAR* Group : QualityGroups)
	{
		(void)Engine.Exec(FString::Printf(TEXT("%s %d"), Group, Level));
	}
}
