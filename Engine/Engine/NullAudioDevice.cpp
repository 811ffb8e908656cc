/*
 * Simulates voices by storing an end time for each. An expired voice stays listed until StartVoice
 * sweeps it out or StopVoice removes it, so IsVoicePlaying compares times as well as ids.
 */
#include "Engine/NullAudioDevice.h"

#include "Core/PlatformTime.h"
#include "Engine/SoundWave.h"

FNullAudioDevice::FNullAudioDevice(int32 InMaxVoices)
	: MaxVoices(InMaxVoices < 1 ? 1 : InMaxVoices)
{
}

void FNullAudioDevice::ClearPlays()
{
	Plays.Empty();
	NumPlaysTotal = 0;
}

bool FNullAudioDevice::StartVoice(const USoundWave& Wave, float Volume, int32& OutVoiceId)
{
	const double NowSeconds = FPlatformTime::Seconds();
	// Runs backwards so that RemoveAt shifts only entries already checked, and before the limit
	// test so that finished voices free their places.
	for (int32 Index = Voices.Num() - 1; Index >= 0; --Index)
	{
		if (Voices[Index].EndSeconds <= NowSeconds)
		{
			Voices.RemoveAt(Index);
		}
	}
	if (Voices.Num() >= MaxVoices)
	{
		return false;
	}
	FVoice& Voice = Voices.AddDefaulted_GetRef();
	Voice.Id = NextVoiceId++;
	// A 2 s wave started at 10 s ends at 12 s, and at exactly 12 s it already counts as finished.
	Voice.EndSeconds = NowSeconds + Wave.GetDuration();
	OutVoiceId = Voice.Id;
	return true;
}

void FNullAudioDevice::StopVoice(int32 VoiceId)
{
	for (int32 Index = 0; Index < Voices.Num(); ++Index)
	{
		if (Voices[Index].Id == VoiceId)
		{
			Voices.RemoveAt(Index);
			return;
		}
	}
}

bool FNullAudioDevice::IsVoicePlaying(int32 VoiceId) const
{
	const double NowSeconds = FPlatformTime::Seconds();
	for (const FVoice& Voice : Voices)
	{
		if (Voice.Id == VoiceId)
		{
			return Voice.EndSeconds > NowSeconds;
		}
	}
	return false;
}

void FNullAudioDevice::OnPlayResolved(const FAudioPlayRecord& Record)
{
	++NumPlaysTotal;
	if (Plays.Num() >= MaxRecords)
	{
		Plays.RemoveAt(0);
	}
	Plays.Add(Record);
}
