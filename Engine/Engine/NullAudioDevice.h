#pragma once

// FNullAudioDevice: an audio device without output. A voice "plays" for its wave's duration on the monotonic
// clock (FPlatformTime::Seconds, so a test's clock override drives it), and every play request is recorded with
// its sound, volume, concurrency object and outcome, so tests and headless runs can see what the game played.

#include "Core/Array.h"
#include "Core/String.h"
#include "Engine/AudioDevice.h"

class FNullAudioDevice final : public FAudioDevice
{
public:
	// The most records kept; older ones are dropped first (GetNumPlaysTotal still counts them).
	static constexpr int32 MaxRecords = 16384;
	static constexpr int32 DefaultMaxVoices = 32;

	// MaxVoices: voices at once (at least 1), as an output's channel count would limit them.
	explicit FNullAudioDevice(int32 InMaxVoices = DefaultMaxVoices);

	// Play requests in order, oldest first (at most MaxRecords).
	const TArray<FAudioPlayRecord>& GetPlays() const { return Plays; }
	// Every request since creation or the last ClearPlays.
	int64 GetNumPlaysTotal() const { return NumPlaysTotal; }
	void ClearPlays();

	FString GetDeviceName() const override { return TEXT("Null"); }
	bool IsAudible() const override { return false; }

protected:
	bool StartVoice(const USoundWave& Wave, float Volume, int32& OutVoiceId) override;
	void StopVoice(int32 VoiceId) override;
	bool IsVoicePlaying(int32 VoiceId) const override;
	void OnPlayResolved(const FAudioPlayRecord& Record) override;

private:
	struct FVoice
	{
		int32 Id = 0;
		double EndSeconds = 0.0; // monotonic time when the wave has played out
	};

	TArray<FVoice> Voices;
	TArray<FAudioPlayRecord> Plays;
	int64 NumPlaysTotal = 0;
	int32 MaxVoices = DefaultMaxVoices;
	int32 NextVoiceId = 1;
};
