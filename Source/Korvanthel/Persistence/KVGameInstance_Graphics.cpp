#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/PlatformTime.h"
#include "Engine/GameEngine.h"

#include "Korvanthel/Persistence/KVEngineUserSettings.h"

// The video tuple on screen and the graphics trial. Times are monotonic platform seconds, which run on while the
// game is paused, so an unconfirmed trial reverts also behind the pause menu. While no trial runs, the Video of
// Preferences (and the file) hold the confirmed tuple; the options page changes only PendingVideo.

namespace
{
constexpr double GraphicsTrialSeconds = 15.0; // long enough to judge the new mode, short enough if it is unreadable

constexpr const TCHAR* ConfirmedNotice = TEXT("Graficos confirmados y guardados.");
constexpr const TCHAR* RevertedNotice = TEXT("Restaurados los ultimos graficos confirmados.");

// Runs Action on the instance's game user settings: the test override when set, else the engine's. Nothing
// happens without either.
template <typename FunctionType>
void WithUserSettings(const UKVGameInstance& Instance, FunctionType&& Action)
{
	if (Instance.UserSettingsOverride != nullptr)
	{
		Action(*Instance.UserSettingsOverride);
		return;
	}
	UGameEngine* Engine = Instance.GetEngine();
	UGameUserSettings* Settings = Engine != nullptr ? Engine->GetGameUserSettings() : nullptr;
	if (Settings != nullptr)
	{
		FKVEngineUserSettings EngineSettings(*Settings);
		Action(EngineSettings);
	}
}
} // namespace

void UKVGameInstance::ApplyVideoSettings(const FKVVideoSettings& Video)
{
	if (!Video.IsAllowed())
	{
		return;
	}
	WithUserSettings(*this,
		[&Video](IKVUserSettings& Settings)
		{
			Settings.SetScreenResolution(Video.Width, Video.Height);
			Settings.SetFullscreenMode(Video.Mode);
			Settings.SetOverallScalabilityLevel(Video.Quality);
			Settings.SetFrameRateLimit(static_cast<float>(Video.Fps));
			// Vertical sync would hold the frame rate to the display's and hide the chosen limit.
			Settings.SetVSyncEnabled(false);
			Settings.ApplyNonResolutionSettings();
			// A refused size is logged by the engine and leaves its settings holding what is on screen.
			static_cast<void>(Settings.ApplyResolutionSettings());
		});
}

bool UKVGameInstance::StartGraphicsTrial()
{
	if (bGraphicsTrialActive || bSaveBlocked || !PendingVideo.IsAllowed())
	{
		return false;
	}
	RollbackVideo = Preferences.Video;
	bGraphicsTrialActive = true;
	GraphicsTrialDeadline = FPlatformTime::Seconds() + GraphicsTrialSeconds;
	ApplyVideoSettings(PendingVideo);
	return true;
}

bool UKVGameInstance::TickGraphicsTrial()
{
	if (!bGraphicsTrialActive || FPlatformTime::Seconds() < GraphicsTrialDeadline)
	{
		return false;
	}
	RevertGraphics();
	return true;
}

bool UKVGameInstance::ConfirmGraphics()
{
	if (!bGraphicsTrialActive)
	{
		return false;
	}
	if (FPlatformTime::Seconds() >= GraphicsTrialDeadline)
	{
		RevertGraphics();
		return false;
	}
	Preferences.Video = PendingVideo;
	if (!SavePreferences())
	{
		const FString SaveNotice = Notice;
		Preferences.Video = RollbackVideo;
		RevertGraphics();
		Notice = SaveNotice;
		return false;
	}
	bGraphicsTrialActive = false;
	GraphicsTrialDeadline = 0.0;
	WithUserSettings(*this, [](IKVUserSettings& Settings) { Settings.ConfirmVideoMode(); });
	Notice = ConfirmedNotice;
	return true;
}

void UKVGameInstance::RevertGraphics()
{
	if (!bGraphicsTrialActive)
	{
		return;
	}
	ApplyVideoSettings(RollbackVideo);
	PendingVideo = RollbackVideo;
	bGraphicsTrialActive = false;
	GraphicsTrialDeadline = 0.0;
	Notice = RevertedNotice;
}
