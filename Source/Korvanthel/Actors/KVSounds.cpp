/*
 * Turns a sound name into an asset path and plays it in two dimensions. PlaySoundByName settles
 * the gain first, then the folder, then loads the asset and hands it to the main audio device. One
 * flag picks both the folder and the concurrency object, so prototype sounds play without the
 * shared limit.
 */
#include "Korvanthel/Actors/KVSounds.h"

#include "CoreUObject/WeakObjectPtr.h"
#include "Engine/AssetRegistry.h"
#include "Engine/AudioDevice.h"
#include "Engine/SoundBase.h"
#include "Engine/SoundConcurrency.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVShapes.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

namespace
{
constexpr int32 TechnicalSampleMaxCount = 8;
} // namespace

USoundConcurrency* GetTechnicalSampleConcurrency()
{
	// Held weakly so that a restarted object system (tests) gets a fresh one; rooted, so it lives otherwise.
	static TWeakObjectPtr<USoundConcurrency> Shared;
	if (USoundConcurrency* Existing = Shared.Get())
	{
		return Existing;
	}
	USoundConcurrency* Made = NewObject<USoundConcurrency>(nullptr, nullptr,
		FName(TEXT("KVTechnicalSampleConcurrency")), EObjectFlags::RootSet);
	Made->Concurrency.MaxCount = TechnicalSampleMaxCount;
	Made->Concurrency.ResolutionRule = EMaxConcurrentResolutionRule::StopLowestPriority;
	Shared = Made;
	return Made;
}

void PlaySoundByName(const UObject* Context, const FString& Name, float Volume)
{
	const UWorld* World = FindWorldOfContext(Context);
	const UKVGameInstance* GI = World != nullptr ? Cast<UKVGameInstance>(World->GetGameInstance()) : nullptr;
	const float Gain = GI != nullptr ? GI->EffectGain(Volume) : Volume;
	// The negated test also stops a gain that is NaN, which a plain Gain <= 0 would let through.
	if (!(Gain > 0.0f))
	{
		return;
	}
	const bool bTechnicalSamples = UseTechnicalSamples(Context);
	const TCHAR* const Folder = bTechnicalSamples ? TEXT("Consolidation") : TEXT("Prototype");
	// For example, the name "Hit" in the prototype set gives /Game/Prototype/S_Hit.S_Hit.
	const FString Path = FString::Printf(TEXT("/Game/%s/S_%s.S_%s"), Folder, *Name, *Name);
	USoundBase* Sound = LoadObject<USoundBase>(nullptr, Path);
	if (Sound == nullptr)
	{
		return;
	}
	FAudioDevice::GetMain().PlaySound2D(Sound, Gain, bTechnicalSamples ? GetTechnicalSampleConcurrency() : nullptr);
}
