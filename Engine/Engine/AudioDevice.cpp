/*
 * Keeps the list of playing sounds and applies the concurrency limits, while a derived device
 * supplies the voices. PlaySound2D checks the request, prunes finished entries, lets MakeRoom stop
 * sounds of the same group, then starts a voice and appends an entry. ActiveSounds must stay in
 * start order, since MakeRoom picks the oldest by position. The main device sits in a raw pointer
 * slot that owns it: GetMain fills the slot and SetMain is where ownership leaves it.
 */
#include "Engine/AudioDevice.h"

#include "Core/PlatformMisc.h"
#include "Engine/NullAudioDevice.h"
#include "Engine/SoundConcurrency.h"
#include "Engine/SoundWave.h"

#include "ContentLog.h"
#include "MixerAudioDevice.h"

#include <cmath>

namespace
{
// The main device lives on the heap behind this slot so that waves destroyed late at exit still find it (or
// find nullptr) instead of a destroyed static.
FAudioDevice*& MainDeviceSlot()
{
	static FAudioDevice* Slot = nullptr;
	return Slot;
}

FString PathOf(const UObject* Object)
{
	return Object != nullptr ? Object->GetPathName() : FString(TEXT("None"));
}
} // namespace

FAudioDevice& FAudioDevice::GetMain()
{
	FAudioDevice*& Slot = MainDeviceSlot();
	if (Slot == nullptr)
	{
		Slot = CreatePlatformDevice().release();
	}
	return *Slot;
}

FAudioDevice* FAudioDevice::GetMainIfCreated()
{
	return MainDeviceSlot();
}

std::unique_ptr<FAudioDevice> FAudioDevice::SetMain(std::unique_ptr<FAudioDevice> Device)
{
	FAudioDevice*& Slot = MainDeviceSlot();
	// Takes ownership back from the raw slot before it is overwritten, so the old device is
	// neither leaked nor destroyed here.
	std::unique_ptr<FAudioDevice> Previous(Slot);
	Slot = Device.release();
	return Previous;
}

void FAudioDevice::ShutdownMain()
{
	// The slot is already empty while the sounds stop, so GetMainIfCreated gives nullptr from here
	// on. Stopping happens before destruction because StopVoice needs the derived device still
	// alive.
	std::unique_ptr<FAudioDevice> Previous = SetMain(nullptr);
	if (Previous != nullptr)
	{
		Previous->StopAllSounds();
	}
}

std::unique_ptr<FAudioDevice> FAudioDevice::CreatePlatformDevice()
{
	const FString Driver = FPlatformMisc::GetEnvironmentVariable(TEXT("SDL_AUDIODRIVER"));
	if (Driver.Equals(TEXT("dummy"), ESearchCase::IgnoreCase))
	{
		UE_LOG(LogAudio, Display, TEXT("Audio: SDL_AUDIODRIVER is dummy; sounds are recorded, not played"));
		return std::make_unique<FNullAudioDevice>();
	}
	FString Reason;
	std::unique_ptr<FAudioDevice> Mixer = FMixerAudioDevice::Open(Reason);
	if (Mixer != nullptr)
	{
		UE_LOG(LogAudio, Display, TEXT("Audio: %s"), *Mixer->GetDeviceName());
		return Mixer;
	}
	UE_LOG(LogAudio, Display, TEXT("Audio: no output (%s); sounds are recorded, not played"), *Reason);
	return std::make_unique<FNullAudioDevice>();
}

EAudioPlayResult FAudioDevice::PlaySound2D(USoundBase* Sound, float Volume, USoundConcurrency* Concurrency)
{
	FAudioPlayRecord Record;
	Record.SoundPath = PathOf(Sound);
	Record.Volume = Volume;
	Record.Concurrency = Concurrency;
	USoundWave* Wave = Cast<USoundWave>(Sound);
	// The cast leaves nullptr for a sound that is not a USoundWave, so IsValid must come before
	// the frame count. NaN would pass the "<= 0" test, hence the separate finite check.
	if (!IsValid(Wave) || Wave->GetNumFrames() == 0 || !std::isfinite(Volume) || Volume <= 0.0f)
	{
		Record.Result = EAudioPlayResult::Refused;
		OnPlayResolved(Record);
		return Record.Result;
	}
	// Ended sounds must go first, or they would still count against the group's limit.
	PruneFinished();
	if (IsValid(Concurrency) && !MakeRoom(*Concurrency, Wave->Priority, Record.StoppedSounds))
	{
		Record.Result = EAudioPlayResult::Prevented;
		OnPlayResolved(Record);
		return Record.Result;
	}
	int32 VoiceId = 0;
	if (!StartVoice(*Wave, Volume, VoiceId))
	{
		Record.Result = EAudioPlayResult::NoVoice;
		OnPlayResolved(Record);
		return Record.Result;
	}
	FActiveSound& Active = ActiveSounds.AddDefaulted_GetRef();
	Active.Wave = Wave;
	Active.Concurrency = IsValid(Concurrency) ? Concurrency : nullptr;
	// Copied at start, so a later change to the wave's priority does not affect this entry.
	Active.Priority = Wave->Priority;
	Active.Serial = NextSerial++;
	Active.VoiceId = VoiceId;
	Record.Result = EAudioPlayResult::Started;
	OnPlayResolved(Record);
	return Record.Result;
}

bool FAudioDevice::MakeRoom(USoundConcurrency& Concurrency, float NewPriority, TArray<FString>& OutStopped)
{
	const FSoundConcurrencySettings& Settings = Concurrency.Concurrency;
	// A limit of at least 1 means that reaching it implies at least one member, so Victim is a
	// valid index below.
	const int32 MaxCount = Settings.MaxCount < 1 ? 1 : Settings.MaxCount;
	// Each pass recounts, because removal shifts the indexes. With MaxCount 2 and three members
	// playing, a rule that stops the oldest goes from 3 to 2 to 1 and then returns true.
	for (;;)
	{
		// The group's members, and among them the one the rule would stop.
		int32 Count = 0;
		int32 Victim = INDEX_NONE;
		for (int32 Index = 0; Index < ActiveSounds.Num(); ++Index)
		{
			const FActiveSound& Active = ActiveSounds[Index];
			if (Active.Concurrency.Get() != &Concurrency)
			{
				continue;
			}
			++Count;
			if (Victim == INDEX_NONE)
			{
				Victim = Index;
				continue;
			}
			// Entries are kept in start order, so the first of equal candidates is the oldest.
			if (Settings.ResolutionRule == EMaxConcurrentResolutionRule::StopLowestPriority
				&& Active.Priority < ActiveSounds[Victim].Priority)
			{
				Victim = Index;
			}
		}
		if (Count < MaxCount)
		{
			return true;
		}
		if (Settings.ResolutionRule == EMaxConcurrentResolutionRule::PreventNew)
		{
			return false;
		}
		// Only a strictly lower priority loses: against a lowest of 1.0, a new 0.5 is kept out,
		// while a new 1.0 replaces the oldest sound at 1.0.
		if (Settings.ResolutionRule == EMaxConcurrentResolutionRule::StopLowestPriority
			&& NewPriority < ActiveSounds[Victim].Priority)
		{
			return false;
		}
		// The path is read before the removal, after which Victim no longer refers to this entry.
		OutStopped.Add(PathOf(ActiveSounds[Victim].Wave));
		StopActiveAt(Victim);
	}
}

void FAudioDevice::StopActiveAt(int32 Index)
{
	StopVoice(ActiveSounds[Index].VoiceId);
	ActiveSounds.RemoveAt(Index);
}

void FAudioDevice::PruneFinished()
{
	// Runs backwards so that a removal shifts only entries already checked.
	for (int32 Index = ActiveSounds.Num() - 1; Index >= 0; --Index)
	{
		if (!IsVoicePlaying(ActiveSounds[Index].VoiceId))
		{
			ActiveSounds.RemoveAt(Index);
		}
	}
}

TArray<USoundWave*> FAudioDevice::GetActiveSounds()
{
	PruneFinished();
	TArray<USoundWave*> Result;
	for (const FActiveSound& Active : ActiveSounds)
	{
		Result.Add(Active.Wave);
	}
	return Result;
}

int32 FAudioDevice::GetNumActiveSounds()
{
	PruneFinished();
	return ActiveSounds.Num();
}

int32 FAudioDevice::GetNumActiveSoundsIn(const USoundConcurrency* Concurrency)
{
	PruneFinished();
	int32 Count = 0;
	for (const FActiveSound& Active : ActiveSounds)
	{
		// Without the null check, nullptr would match the sounds that play with no concurrency
		// object.
		if (Concurrency != nullptr && Active.Concurrency.Get() == Concurrency)
		{
			++Count;
		}
	}
	return Count;
}

void FAudioDevice::StopAllSounds()
{
	while (!ActiveSounds.IsEmpty())
	{
		StopActiveAt(ActiveSounds.Num() - 1);
	}
}

void FAudioDevice::ReleaseSound(const USoundWave* Wave)
{
	if (Wave == nullptr)
	{
		return;
	}
	for (int32 Index = ActiveSounds.Num() - 1; Index >= 0; --Index)
	{
		if (ActiveSounds[Index].Wave == Wave)
		{
			StopActiveAt(Index);
		}
	}
	// Comes after the loop because the device expects the wave's voices to be stopped, and runs
	// even when the wave was not playing.
	ReleaseWaveData(Wave);
}
