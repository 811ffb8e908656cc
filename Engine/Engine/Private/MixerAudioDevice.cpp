/*
 * Plays waves through SDL_mixer. Open starts SDL's audio subsystem and then the mixer, reads back
 * the format the output really has and hands it to the constructor; a step that fails undoes the
 * ones before it. StartVoice gets a converted chunk from FindOrConvert, takes a free channel and
 * gives out the channel number as the voice id, which StopVoice and IsVoicePlaying pass straight
 * back to the mixer. The Converted list owns the chunks and their sample buffers until
 * ReleaseWaveData or the destructor frees them.
 */
#include "MixerAudioDevice.h"

#include "Engine/SoundWave.h"

#include "ContentLog.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace
{
// ALSA's library prints its own errors to stderr when it finds no card; the missing output is reported once,
// by us, as one Display line instead. The handler is installed in the library SDL loads (the same soname gives
// the same library), and the library is kept loaded so the handler stays in place.
extern "C" void IgnoreAlsaError(const char* File, int Line, const char* Function, int Error, const char* Format, ...) {}

void SilenceAlsaErrors()
{
	using FAlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
	using FSetAlsaErrorHandler = int (*)(FAlsaErrorHandler);
	void* Library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
	if (Library == nullptr)
	{
		return;
	}
	const auto SetHandler = reinterpret_cast<FSetAlsaErrorHandler>(dlsym(Library, "snd_lib_error_set_handler"));
	if (SetHandler != nullptr)
	{
		SetHandler(&IgnoreAlsaError);
	}
}

int VolumeToMixer(float Volume)
{
	const float Clamped = std::clamp(Volume, 0.0f, 1.0f);
	return static_cast<int>(Clamped * static_cast<float>(MIX_MAX_VOLUME) + 0.5f);
}
} // namespace

std::unique_ptr<FMixerAudioDevice> FMixerAudioDevice::Open(FString& OutReason)
{
	// Has to run before SDL starts audio, because the search for a card is what makes ALSA print.
	SilenceAlsaErrors();
	if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
	{
		OutReason = FString::Printf(TEXT("SDL audio did not start: %hs"), SDL_GetError());
		return nullptr;
	}
	if (Mix_OpenAudio(RequestedRateHz, AUDIO_S16SYS, RequestedChannels, BufferFrames) != 0)
	{
		OutReason = FString::Printf(TEXT("no output opened: %hs"), Mix_GetError());
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		return nullptr;
	}
	// The output may differ from the request, and FindOrConvert must aim at the real format, or
	// waves would play at the wrong speed or as noise.
	int RateHz = 0;
	Uint16 Format = 0;
	int Channels = 0;
	if (Mix_QuerySpec(&RateHz, &Format, &Channels) == 0)
	{
		OutReason = FString::Printf(TEXT("the output has no format: %hs"), Mix_GetError());
		Mix_CloseAudio();
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		return nullptr;
	}
	Mix_AllocateChannels(MixingChannels);
	const char* Driver = SDL_GetCurrentAudioDriver();
	const FString Name = FString::Printf(TEXT("SDL_mixer (%hs, %d Hz, %d channels)"),
		Driver != nullptr ? Driver : "unknown driver", RateHz, Channels);
	return std::unique_ptr<FMixerAudioDevice>(new FMixerAudioDevice(RateHz, Format, Channels, Name));
}

FMixerAudioDevice::FMixerAudioDevice(int32 InRateHz, uint16 InFormat, int32 InChannels, const FString& InDeviceName)
	: DeviceName(InDeviceName)
	, OutputRateHz(InRateHz)
	, OutputFormat(InFormat)
	, OutputChannels(InChannels)
{
}

FMixerAudioDevice::~FMixerAudioDevice()
{
	// The mixer reads the buffers on SDL's audio thread, so playback stops before they are freed.
	// The mixer and then the subsystem close last, the reverse of the order in Open.
	StopAllSounds();
	Mix_HaltChannel(-1);
	for (const FConvertedWave& Entry : Converted)
	{
		Mix_FreeChunk(Entry.Chunk);
		SDL_free(Entry.Buffer);
	}
	Converted.Empty();
	Mix_CloseAudio();
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* FMixerAudioDevice::FindOrConvert(const USoundWave& Wave)
{
	for (const FConvertedWave& Entry : Converted)
	{
		// Waves are matched by address, so an entry must be released before its wave dies; a new
		// wave at the same address would otherwise play the old samples.
		if (Entry.Wave == &Wave)
		{
			return Entry.Chunk;
		}
	}
	SDL_AudioCVT Conversion;
	const int Built = SDL_BuildAudioCVT(&Conversion, AUDIO_S16SYS, static_cast<Uint8>(Wave.GetNumChannels()),
		Wave.GetSampleRate(), OutputFormat, static_cast<Uint8>(OutputChannels), OutputRateHz);
	if (Built < 0)
	{
		UE_LOG(LogAudio, Warning, TEXT("Cannot convert '%s' for the output: %hs"), *Wave.GetPathName(), SDL_GetError());
		return nullptr;
	}
	const int SourceBytes = Wave.GetPCMData().Num() * static_cast<int>(sizeof(int16));
	Conversion.len = SourceBytes;
	// SDL converts in place and may need len_mult times the source size on the way: 2000 source
	// bytes with a len_mult of 4 take 8000. The minimum of 1 keeps room for the copy below.
	const size_t BufferBytes = static_cast<size_t>(SourceBytes) * static_cast<size_t>(std::max(1, Conversion.len_mult));
	uint8* Buffer = static_cast<uint8*>(SDL_malloc(BufferBytes));
	if (Buffer == nullptr)
	{
		UE_LOG(LogAudio, Warning, TEXT("Cannot convert '%s' for the output: out of memory"), *Wave.GetPathName());
		return nullptr;
	}
	std::memcpy(Buffer, Wave.GetPCMData().GetData(), static_cast<size_t>(SourceBytes));
	Conversion.buf = Buffer;
	Uint32 OutputBytes = static_cast<Uint32>(SourceBytes);
	// Zero means the wave already has the output's format, and the copied samples are used as they
	// are.
	if (Built > 0)
	{
		if (SDL_ConvertAudio(&Conversion) != 0)
		{
			UE_LOG(LogAudio, Warning, TEXT("Cannot convert '%s' for the output: %hs"), *Wave.GetPathName(),
				SDL_GetError());
			SDL_free(Buffer);
			return nullptr;
		}
		OutputBytes = static_cast<Uint32>(Conversion.len_cvt);
	}
	Mix_Chunk* Chunk = Mix_QuickLoad_RAW(Buffer, OutputBytes);
	if (Chunk == nullptr)
	{
		UE_LOG(LogAudio, Warning, TEXT("Cannot prepare '%s' for the mixer: %hs"), *Wave.GetPathName(), Mix_GetError());
		SDL_free(Buffer);
		return nullptr;
	}
	// The chunk only points at Buffer, so both are stored: freeing the chunk does not free the
	// samples.
	Converted.Add(FConvertedWave{&Wave, Chunk, Buffer});
	return Chunk;
}

bool FMixerAudioDevice::StartVoice(const USoundWave& Wave, float Volume, int32& OutVoiceId)
{
	Mix_Chunk* Chunk = FindOrConvert(Wave);
	if (Chunk == nullptr)
	{
		return false;
	}
	// The volume goes on the channel before it starts, so no sample is mixed at a previous sound's volume.
	const int Channel = Mix_GroupAvailable(-1);
	// A sound that finds all channels busy is refused; one already playing is not cut off.
	if (Channel < 0)
	{
		return false;
	}
	Mix_Volume(Channel, VolumeToMixer(Volume));
	if (Mix_PlayChannel(Channel, Chunk, 0) < 0)
	{
		return false;
	}
	OutVoiceId = Channel;
	return true;
}

void FMixerAudioDevice::StopVoice(int32 VoiceId)
{
	Mix_HaltChannel(VoiceId);
}

bool FMixerAudioDevice::IsVoicePlaying(int32 VoiceId) const
{
	return Mix_Playing(VoiceId) != 0;
}

void FMixerAudioDevice::ReleaseWaveData(const USoundWave* Wave)
{
	for (int32 Index = 0; Index < Converted.Num(); ++Index)
	{
		if (Converted[Index].Wave == Wave)
		{
			// Freeing the chunk halts any channel still playing it.
			Mix_FreeChunk(Converted[Index].Chunk);
			// Comes after the chunk is freed, when no channel reads these samples any more.
			SDL_free(Converted[Index].Buffer);
			Converted.RemoveAt(Index);
			return;
		}
	}
}
