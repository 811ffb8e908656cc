/*
 * Makes the engine's video settings on first request and returns that same object afterwards.
 */
#include "Engine/GameEngine.h"

#include "Engine/GameUserSettings.h"

UGameUserSettings* UGameEngine::GetGameUserSettings()
{
	if (!bStarted || bShutDown)
	{
		return nullptr;
	}
	if (GameUserSettings == nullptr)
	{
		GameUserSettings = UGameUserSettings::CreateForEngine(*this);
	}
	return GameUserSettings;
}
