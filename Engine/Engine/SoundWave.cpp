/*
 * Owns the samples of a wave and has an already created audio device release the sound before they
 * are replaced or the wave is destroyed.
 */
#include "Engine/SoundWave.h"

#include "CoreUObject/Reflection.h"
#include "Engine/AudioDevice.h"

BEGIN_CLASS(USoundWave, "/Script/Engine")
END_CLASS()

float USoundWave::GetDuration() const
{
	return SampleRate > 0 ? static_cast<float>(static_cast<double>(GetNumFrames()) / SampleRate) : 0.0f;
}

bool USoundWave::SetPCMData(int32 InNumChannels, int32 InSampleRate, TArray<int16>&& Samples)
{
	if (InNumChannels < 1 || InNumChannels > MaxChannels || InSampleRate < MinSampleRate || InSampleRate > MaxSampleRate
		|| Samples.IsEmpty() || Samples.Num() % InNumChannels != 0)
	{
		return false;
	}
	if (FAudioDevice* Device = FAudioDevice::GetMainIfCreated())
	{
		// Comes after validation, so a rejected call leaves the device alone, and before the new
		// format and samples are stored.
		Device->ReleaseSound(this);
	}
	NumChannels = InNumChannels;
	SampleRate = InSampleRate;
	PCMData = std::move(Samples);
	return true;
}

void USoundWave::BeginDestroy()
{
	if (FAudioDevice* Device = FAudioDevice::GetMainIfCreated())
	{
		Device->ReleaseSound(this);
	}
	Super::BeginDestroy();
}
