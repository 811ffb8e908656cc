/*
 * Drives PlaySoundByName from a spawned mech and judges the outcome by what a null audio device
 * recorded. Each test starts with that device installed as the main one, so a request passes
 * through the volume preferences and the run's sample switch and ends as a play record with path,
 * volume, concurrency and stopped sounds. The fixture holds the previous main device and puts it
 * back at the end.
 */
#include "Korvanthel/Actors/KVSounds.h"

#include "Engine/AssetRegistry.h"
#include "Engine/AudioDevice.h"
#include "Engine/NullAudioDevice.h"
#include "Engine/SoundConcurrency.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Game/Support/KVPlayFieldFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The game's sounds through a null device that records every request.
class FKVSoundsTest : public FKVPlayFieldFixture
{
protected:
	void SetUp() override
	{
		FKVPlayFieldFixture::SetUp();
		auto Device = std::make_unique<FNullAudioDevice>();
		// The raw pointer is taken before the move gives up ownership; use it only until TearDown
		// swaps the device out.
		Null = Device.get();
		Previous = FAudioDevice::SetMain(std::move(Device));
		Mech = SpawnMech(FVector::ZeroVector);
	}

	void TearDown() override
	{
		FAudioDevice::SetMain(std::move(Previous));
		FKVPlayFieldFixture::TearDown();
	}

	FNullAudioDevice* Null = nullptr;
	std::unique_ptr<FAudioDevice> Previous;
	AKVPawn* Mech = nullptr;
};

TEST_F(FKVSoundsTest, SilentGainLoadsNothingAndAMissingSoundPlaysNothing)
{
	Instance->Preferences.EffectsVolume = 0.0f;
	const int32 Loaded = FAssetRegistry::Get().GetNumAssetsLoaded();
	PlaySoundByName(Mech, TEXT("Servo"), 0.1f);
	EXPECT_EQ(Null->GetNumPlaysTotal(), 0);
	EXPECT_EQ(FAssetRegistry::Get().GetNumAssetsLoaded(), Loaded) << "a silent sound is not even loaded";

	Instance->Preferences.EffectsVolume = 1.0f;
	Instance->Preferences.MasterVolume = 0.5f;
	PlaySoundByName(Mech, TEXT("NoSuchSound"), 1.0f);
	EXPECT_EQ(Null->GetNumPlaysTotal(), 0);
	PlaySoundByName(Mech, TEXT("Shot"), 0.35f);
	ASSERT_EQ(Null->GetPlays().Num(), 1);
	EXPECT_TRUE(Null->GetPlays()[0].SoundPath.Contains(TEXT("/Game/Prototype/S_Shot")));
	// Effects 1.0 times master 0.5 times the requested 0.35 gives 0.175.
	EXPECT_FLOAT_EQ(Null->GetPlays()[0].Volume, 0.175f);
	EXPECT_EQ(Null->GetPlays()[0].Concurrency.Get(), nullptr);
}

TEST_F(FKVSoundsTest, SampleSoundsShareOneLimitOfEightAndPrototypeSoundsHaveNone)
{
	StartRun();
	Run().TechnicalSamples = true;
	for (int32 Index = 0; Index < 9; ++Index)
	{
		PlaySoundByName(Mech, TEXT("Dash"), 1.0f);
	}
	ASSERT_EQ(Null->GetPlays().Num(), 9);
	USoundConcurrency* Shared = GetTechnicalSampleConcurrency();
	for (const FAudioPlayRecord& Play : Null->GetPlays())
	{
		EXPECT_TRUE(Play.SoundPath.Contains(TEXT("/Game/Consolidation/S_Dash")));
		EXPECT_EQ(Play.Concurrency.Get(), Shared);
		EXPECT_EQ(Play.Result, EAudioPlayResult::Started);
	}
	// Index 7 is the eighth play: it fills the limit, so nothing has to stop yet.
	EXPECT_EQ(Null->GetPlays()[7].StoppedSounds.Num(), 0);
	EXPECT_EQ(Null->GetPlays()[8].StoppedSounds.Num(), 1) << "the ninth stops one to make room";
	EXPECT_EQ(Null->GetNumActiveSoundsIn(Shared), 8);

	Run().TechnicalSamples = false;
	// Drops the nine sample records, so the loop below sees just the prototype plays.
	Null->ClearPlays();
	for (int32 Index = 0; Index < 9; ++Index)
	{
		PlaySoundByName(Mech, TEXT("Step"), 1.0f);
	}
	for (const FAudioPlayRecord& Play : Null->GetPlays())
	{
		EXPECT_EQ(Play.Concurrency.Get(), nullptr);
		EXPECT_EQ(Play.StoppedSounds.Num(), 0);
	}
}
} // namespace
