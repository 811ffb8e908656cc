#pragma once

// USoundWave: a sound held as 16-bit PCM frames in memory (interleaved when stereo), loaded from a ".wav" file of
// the content folder. The audio device converts it to its own format the first time it plays it and drops that
// copy when the wave is destroyed.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Engine/SoundBase.h"

class USoundWave : public USoundBase
{
	DECLARE_CLASS(USoundWave, USoundBase)

public:
	static constexpr int32 MaxChannels = 2;
	static constexpr int32 MinSampleRate = 8000;
	static constexpr int32 MaxSampleRate = 192000;

	// Frames per second and channels (1 mono, 2 stereo); 0 before SetPCMData.
	int32 GetSampleRate() const { return SampleRate; }
	int32 GetNumChannels() const { return NumChannels; }
	// Frames (one sample per channel each).
	int32 GetNumFrames() const { return NumChannels > 0 ? PCMData.Num() / NumChannels : 0; }
	float GetDuration() const override;
	const TArray<int16>& GetPCMData() const { return PCMData; }

	// Takes the samples; false (nothing changes) for a channel count outside 1..MaxChannels, a rate outside
	// MinSampleRate..MaxSampleRate, no samples, or a sample count that is not a whole number of frames.
	[[nodiscard]] bool SetPCMData(int32 InNumChannels, int32 InSampleRate, TArray<int16>&& Samples);

	// Tells the audio device to stop this wave and release its converted copy.
	void BeginDestroy() override;

private:
	TArray<int16> PCMData;
	int32 SampleRate = 0;
	int32 NumChannels = 0;
};
