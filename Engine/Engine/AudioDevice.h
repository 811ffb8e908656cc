#pragma once

// FAudioDevice: plays sounds two-dimensionally (no position, no attenuation) at a volume, always at pitch 1 from
// their start, and applies the concurrency limits of USoundConcurrency objects. The process has one main device,
// chosen on first use: the SDL_mixer output, or the null device (NullAudioDevice.h) when SDL_AUDIODRIVER is
// "dummy" or no output opens. Everything runs on the game thread; finished sounds are noticed when the device
// is next asked to play or count.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"
#include "CoreUObject/WeakObjectPtr.h"

#include <memory>

class USoundBase;
class USoundConcurrency;
class USoundWave;

enum class EAudioPlayResult : uint8
{
	Started,
	Refused,   // no sound, a sound without PCM data, or a volume that is not a number above 0
	Prevented, // the concurrency rule kept the new sound from playing
	NoVoice,   // the device had no free voice
};

// One play request and what came of it (the null device keeps these for tests).
struct FAudioPlayRecord
{
	FString SoundPath;                             // the sound's path name, "None" for no sound
	float Volume = 0.0f;                           // as asked
	TWeakObjectPtr<USoundConcurrency> Concurrency; // the shared limit it asked for, or none
	EAudioPlayResult Result = EAudioPlayResult::Refused;
	TArray<FString> StoppedSounds; // path names of the sounds stopped to make room
};

class FAudioDevice
{
public:
	FAudioDevice() = default;
	virtual ~FAudioDevice() = default;
	FAudioDevice(const FAudioDevice&) = delete;
	FAudioDevice& operator=(const FAudioDevice&) = delete;

	// The main device, created by CreatePlatformDevice on first use.
	static FAudioDevice& GetMain();
	// The main device when one exists, else nullptr (never creates one).
	static FAudioDevice* GetMainIfCreated();
	// Installs Device as the main device and hands back the previous one; nullptr makes the next GetMain choose
	// again. Tests install a null device; the previous device stays alive in the returned pointer.
	static std::unique_ptr<FAudioDevice> SetMain(std::unique_ptr<FAudioDevice> Device);
	// Stops every sound and destroys the main device (the launcher calls it before the platform layer closes).
	static void ShutdownMain();
	// The SDL_mixer device, or a null device when SDL_AUDIODRIVER is "dummy" or no output opens (one Display
	// line either way).
	static std::unique_ptr<FAudioDevice> CreatePlatformDevice();

	// Plays Sound once at Volume (0 .. 1 is the useful range; the output clamps above 1). With a concurrency
	// object, the sounds already playing with that same object count against its limit first.
	EAudioPlayResult PlaySound2D(USoundBase* Sound, float Volume, USoundConcurrency* Concurrency = nullptr);
	// Sounds still playing, oldest first.
	TArray<USoundWave*> GetActiveSounds();
	int32 GetNumActiveSounds();
	// Sounds still playing with that concurrency object.
	int32 GetNumActiveSoundsIn(const USoundConcurrency* Concurrency);
	void StopAllSounds();
	// Stops Wave wherever it plays and drops the device's copy of its data (the wave is being destroyed or
	// replaced).
	void ReleaseSound(const USoundWave* Wave);

	// "SDL_mixer (pulseaudio, 48000 Hz, 2 channels)", "Null", ...
	virtual FString GetDeviceName() const = 0;
	// True when sound reaches an output.
	virtual bool IsAudible() const = 0;

protected:
	// Starts Wave at Volume on a free voice; false when there is none. OutVoiceId identifies it to the two
	// calls below until it has stopped.
	[[nodiscard]] virtual bool StartVoice(const USoundWave& Wave, float Volume, int32& OutVoiceId) = 0;
	virtual void StopVoice(int32 VoiceId) = 0;
	virtual bool IsVoicePlaying(int32 VoiceId) const = 0;
	// Drops whatever the device made from Wave; its voices are already stopped.
	virtual void ReleaseWaveData(const USoundWave* Wave) {}
	// Every PlaySound2D call ends here with its outcome.
	virtual void OnPlayResolved(const FAudioPlayRecord& Record) {}

private:
	struct FActiveSound
	{
		USoundWave* Wave = nullptr; // ReleaseSound removes the entry before the wave dies
		TWeakObjectPtr<USoundConcurrency> Concurrency;
		float Priority = 0.0f;
		uint64 Serial = 0; // start order
		int32 VoiceId = 0;
	};

	void PruneFinished();
	// Stops sounds of the concurrency group until one more fits; false when the rule keeps the new one out.
	bool MakeRoom(USoundConcurrency& Concurrency, float NewPriority, TArray<FString>& OutStopped);
	void StopActiveAt(int32 Index);

	TArray<FActiveSound> ActiveSounds;
	uint64 NextSerial = 1;
};
