#pragma once

// FMixerAudioDevice: the audio output through SDL_mixer: 48 kHz 16-bit stereo asked for (the output's own format
// is taken as given), 32 mixing channels, one channel per playing sound with the volume set on that channel.
// Each wave is converted to the output format the first time it plays and kept until it is released.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"
#include "Engine/AudioDevice.h"

#include <memory>

struct Mix_Chunk;

class FMixerAudioDevice final : public FAudioDevice
{
public:
	static constexpr int32 RequestedRateHz = 48000;
	static constexpr int32 RequestedChannels = 2;
	static constexpr int32 BufferFrames = 1024; // about 21 ms at 48 kHz: short enough for effects
	static constexpr int32 MixingChannels = 32;

	// Opens the default output; nullptr with OutReason (one English phrase) when there is none.
	static std::unique_ptr<FMixerAudioDevice> Open(FString& OutReason);
	// Halts every channel, frees every converted wave and closes the output.
	~FMixerAudioDevice() override;

	FString GetDeviceName() const override { return DeviceName; }
	bool IsAudible() const override { return true; }

protected:
	bool StartVoice(const USoundWave& Wave, float Volume, int32& OutVoiceId) override;
	void StopVoice(int32 VoiceId) override;
	bool IsVoicePlaying(int32 VoiceId) const override;
	void ReleaseWaveData(const USoundWave* Wave) override;

private:
	struct FConvertedWave
	{
		const USoundWave* Wave = nullptr;
		Mix_Chunk* Chunk = nullptr;
		uint8* Buffer = nullptr; // SDL_malloc'd samples the chunk points into
	};

	FMixerAudioDevice(int32 InRateHz, uint16 InFormat, int32 InChannels, const FString& InDeviceName);
	Mix_Chunk* FindOrConvert(const USoundWave& Wave);

	TArray<FConvertedWave> Converted;
	FString DeviceName;
	int32 OutputRateHz = 0;
	uint16 OutputFormat = 0;
	int32 OutputChannels = 0;
};
