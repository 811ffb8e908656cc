/*
 * Tests how an audio device admits, stops, refuses and records sounds, using a null device whose
 * time moves only when a test advances a manual clock. The fixture installs that device as the
 * main one and puts the former one back afterwards. Most tests build short waves and a concurrency
 * object, play them through the device, then compare the returned result with the active sounds
 * and the play log. The last tests stand outside the fixture and cover the voice limit, the PCM
 * formats a wave refuses, and the creation of the main device on first use.
 */
#include "Engine/AudioDevice.h"

#include "Core/ManualClock.h"
#include "Core/PlatformMisc.h"
#include "Core/ScopedClockOverride.h"
#include "Engine/AssetRegistry.h"
#include "Engine/NullAudioDevice.h"
#include "Engine/SoundConcurrency.h"
#include "Engine/SoundWave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// 1000 seconds, so the clock does not start at zero.
constexpr uint64 StartNanoseconds = 1000000000000ull;
// Each row of RuleCases lists exactly this many playing priorities, so that the next sound is the
// one that meets the limit.
constexpr int32 GameConcurrencyMaxCount = 8;
constexpr float WaveSeconds = 0.5f;
constexpr int32 WaveRateHz = 48000;

// The main device is a null device on a manual clock for each test; the previous device comes back afterwards.
class FAudioDeviceTest : public testing::Test
{
protected:
	// The clock is replaced before the device exists, so the device never sees real time. The raw
	// pointer is taken before the move, because the main device slot owns the object from then on.
	void SetUp() override
	{
		Clock.SetMonotonicNanoseconds(StartNanoseconds);
		ClockOverride.emplace(Clock);
		std::unique_ptr<FNullAudioDevice> Device = std::make_unique<FNullAudioDevice>();
		Null = Device.get();
		Previous = FAudioDevice::SetMain(std::move(Device));
	}

	// Undoes SetUp in reverse. SetMain hands back the null device, which is destroyed here while
	// the manual clock is still in force; Null must not be used after that.
	void TearDown() override
	{
		FAudioDevice::SetMain(std::move(Previous));
		ClockOverride.reset();
	}

	// A mono wave of WaveSeconds at that priority.
	static USoundWave* MakeWave(float Priority, float Seconds = WaveSeconds)
	{
		// With the default length this makes 0.5 * 48000 = 24000 samples.
		USoundWave* Wave = NewObject<USoundWave>();
		TArray<int16> Samples;
		Samples.SetNum(static_cast<int32>(Seconds * WaveRateHz));
		for (int32 Index = 0; Index < Samples.Num(); ++Index)
		{
			// A sawtooth that repeats every 64 samples and runs from -8192 to 63 * 256 - 8192 =
			// 7936, well inside int16.
			Samples[Index] = static_cast<int16>((Index % 64) * 256 - 8192);
		}
		// EXPECT rather than ASSERT, because a failed ASSERT returns without a value and this
		// function has to return a wave.
		EXPECT_TRUE(Wave->SetPCMData(1, WaveRateHz, std::move(Samples)));
		Wave->Priority = Priority;
		return Wave;
	}

	static USoundConcurrency* MakeConcurrency(int32 MaxCount, EMaxConcurrentResolutionRule::Type Rule)
	{
		USoundConcurrency* Concurrency = NewObject<USoundConcurrency>();
		Concurrency->Concurrency.MaxCount = MaxCount;
		Concurrency->Concurrency.ResolutionRule = Rule;
		return Concurrency;
	}

	// Declared before ClockOverride, so it is destroyed after the override that refers to it.
	FManualClock Clock;
	std::optional<FScopedClockOverride> ClockOverride;
	// Not owned; valid from SetUp until TearDown gives the main device back.
	FNullAudioDevice* Null = nullptr;
	// Holds the former main device during a test, or null if there was none.
	std::unique_ptr<FAudioDevice> Previous;
};

// One row of the rule table: a full group, a newcomer, and what should become of both.
struct FRuleCase
{
	const char* Name;
	EMaxConcurrentResolutionRule::Type Rule;
	std::vector<float> PlayingPriorities; // started in this order, filling the group
	float NewPriority;
	EAudioPlayResult ExpectedResult;
	int32 ExpectedStoppedIndex; // into PlayingPriorities; -1 when nothing stops
};

// In the first row the 0.5 at index 2 is the lowest, so it stops and the 0.7 at index 5 plays on.
// In the third row the newcomer ties with two sounds at 0.5, and the older one, at index 3, gives
// way.
const FRuleCase RuleCases[] = {
	{"LowestPriorityStops", EMaxConcurrentResolutionRule::StopLowestPriority, {1, 1, 0.5f, 1, 1, 0.7f, 1, 1}, 1.0f,
		EAudioPlayResult::Started, 2},
	{"LowestPriorityTieStopsTheOldest", EMaxConcurrentResolutionRule::StopLowestPriority, {1, 1, 1, 1, 1, 1, 1, 1},
		1.0f, EAudioPlayResult::Started, 0},
	{"NewSoundEqualToTheLowestStillPlays", EMaxConcurrentResolutionRule::StopLowestPriority,
		{1, 1, 1, 0.5f, 1, 1, 1, 0.5f}, 0.5f, EAudioPlayResult::Started, 3},
	{"NewSoundBelowAllIsPrevented", EMaxConcurrentResolutionRule::StopLowestPriority, {1, 1, 1, 1, 1, 1, 1, 1}, 0.2f,
		EAudioPlayResult::Prevented, -1},
	{"OldestStopsWhateverItsPriority", EMaxConcurrentResolutionRule::StopOldest, {2, 1, 1, 1, 1, 0.1f, 1, 1}, 0.1f,
		EAudioPlayResult::Started, 0},
	{"PreventNewKeepsThePlayingOnes", EMaxConcurrentResolutionRule::PreventNew, {1, 1, 1, 1, 1, 1, 1, 1}, 5.0f,
		EAudioPlayResult::Prevented, -1},
};

// Failure messages name the row instead of dumping its bytes.
void PrintTo(const FRuleCase& Case, std::ostream* Out)
{
	*Out << Case.Name;
}

// Joins the fixture to the table, so every row runs with its own device and clock.
class FConcurrencyRule : public FAudioDeviceTest, public testing::WithParamInterface<FRuleCase>
{
};

TEST_P(FConcurrencyRule, ResolvesTheNinthSoundOfAGroupOfEight)
{
	const FRuleCase& Case = GetParam();
	USoundConcurrency* Concurrency = MakeConcurrency(GameConcurrencyMaxCount, Case.Rule);
	std::vector<USoundWave*> Playing;
	for (const float Priority : Case.PlayingPriorities)
	{
		Playing.push_back(MakeWave(Priority));
		ASSERT_EQ(Null->PlaySound2D(Playing.back(), 0.35f, Concurrency), EAudioPlayResult::Started);
		// Gives each sound its own start time, which makes the oldest one definite. Eight steps
		// take 80 ms, far less than the 500 ms of a wave, so the whole group is still playing when
		// the newcomer arrives.
		Clock.AdvanceMilliseconds(10);
	}
	USoundWave* Newcomer = MakeWave(Case.NewPriority);
	EXPECT_EQ(Null->PlaySound2D(Newcomer, 0.35f, Concurrency), Case.ExpectedResult);

	// The group stays full either way: one sound leaves as the newcomer enters, or the newcomer is
	// turned away.
	EXPECT_EQ(Null->GetNumActiveSoundsIn(Concurrency), GameConcurrencyMaxCount);
	const TArray<USoundWave*> Active = Null->GetActiveSounds();
	for (int32 Index = 0; Index < static_cast<int32>(Playing.size()); ++Index)
	{
		// An expected index of -1 matches no sound, so all eight must then still be active.
		EXPECT_EQ(Active.Contains(Playing[Index]), Index != Case.ExpectedStoppedIndex) << "sound " << Index;
	}
	EXPECT_EQ(Active.Contains(Newcomer), Case.ExpectedResult == EAudioPlayResult::Started);
	const FAudioPlayRecord& Record = Null->GetPlays().Last();
	EXPECT_EQ(Record.Result, Case.ExpectedResult);
	if (Case.ExpectedStoppedIndex >= 0)
	{
		// ASSERT ends the test here if the list is empty, before its first element is read.
		ASSERT_EQ(Record.StoppedSounds.Num(), 1);
		EXPECT_EQ(Record.StoppedSounds[0], Playing[static_cast<size_t>(Case.ExpectedStoppedIndex)]->GetPathName());
	}
	else
	{
		EXPECT_TRUE(Record.StoppedSounds.IsEmpty());
	}
}

// Test names are built from the row names, so these must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FConcurrencyRule, testing::ValuesIn(RuleCases),
	[](const testing::TestParamInfo<FRuleCase>& Info) { return std::string(Info.param.Name); });

TEST_F(FAudioDeviceTest, NinthConsolidationSoundStopsTheLowestPriorityOne)
{
	// The game's situation: its eight technical-sample sounds at their volumes share one limit of eight.
	struct FGameSound
	{
		const TCHAR* Path;
		float Volume;
	};
	const FGameSound GameSounds[] = {
		{TEXT("/Game/Consolidation/S_Step.S_Step"), 0.22f},
		{TEXT("/Game/Consolidation/S_Servo.S_Servo"), 0.1f},
		{TEXT("/Game/Consolidation/S_Shot.S_Shot"), 0.35f},
		{TEXT("/Game/Consolidation/S_Heat.S_Heat"), 0.5f},
		{TEXT("/Game/Consolidation/S_Dash.S_Dash"), 0.35f},
		{TEXT("/Game/Consolidation/S_Melee.S_Melee"), 0.3f},
		{TEXT("/Game/Consolidation/S_Impact.S_Impact"), 0.35f},
		{TEXT("/Game/Consolidation/S_Land.S_Land"), 0.45f},
	};
	USoundConcurrency* Concurrency =
		MakeConcurrency(GameConcurrencyMaxCount, EMaxConcurrentResolutionRule::StopLowestPriority);
	USoundWave* Lowest = nullptr;
	USoundWave* Highest = nullptr;
	for (const FGameSound& Sound : GameSounds)
	{
		USoundWave* Wave = LoadObject<USoundWave>(nullptr, Sound.Path);
		ASSERT_NE(Wave, nullptr);
		ASSERT_EQ(Null->PlaySound2D(Wave, Sound.Volume, Concurrency), EAudioPlayResult::Started);
		// The strict comparison keeps the first of several equal waves. The clock stands still in
		// this test, so on a tie the expected victim is the one started first.
		Lowest = Lowest == nullptr || Wave->Priority < Lowest->Priority ? Wave : Lowest;
		Highest = Highest == nullptr || Wave->Priority > Highest->Priority ? Wave : Highest;
	}
	// With equal priorities throughout, the steps below would show nothing about choosing by
	// priority.
	ASSERT_LT(Lowest->Priority, Highest->Priority);
	// The newcomer is a wave that is already playing, so the same wave counts twice towards the
	// limit.
	EXPECT_EQ(Null->PlaySound2D(Highest, 0.35f, Concurrency), EAudioPlayResult::Started);
	EXPECT_EQ(Null->GetNumActiveSoundsIn(Concurrency), GameConcurrencyMaxCount);
	EXPECT_FALSE(Null->GetActiveSounds().Contains(Lowest));
	ASSERT_EQ(Null->GetPlays().Last().StoppedSounds.Num(), 1);
	EXPECT_EQ(Null->GetPlays().Last().StoppedSounds[0], Lowest->GetPathName());
	// The log keeps the order of the calls, so its first eight records line up with the table; the
	// ninth play comes after them.
	for (int32 Index = 0; Index < static_cast<int32>(std::size(GameSounds)); ++Index)
	{
		EXPECT_EQ(Null->GetPlays()[Index].SoundPath, FString(GameSounds[Index].Path));
		EXPECT_FLOAT_EQ(Null->GetPlays()[Index].Volume, GameSounds[Index].Volume);
	}
}

TEST_F(FAudioDeviceTest, FinishedSoundsLeaveTheirGroup)
{
	USoundConcurrency* Concurrency =
		MakeConcurrency(GameConcurrencyMaxCount, EMaxConcurrentResolutionRule::StopLowestPriority);
	for (int32 Index = 0; Index < GameConcurrencyMaxCount; ++Index)
	{
		ASSERT_EQ(Null->PlaySound2D(MakeWave(1.0f), 0.5f, Concurrency), EAudioPlayResult::Started);
	}
	// The waves last 500 ms: at 499 ms all eight still count, and at 501 ms none does.
	Clock.AdvanceMilliseconds(499);
	EXPECT_EQ(Null->GetNumActiveSoundsIn(Concurrency), GameConcurrencyMaxCount);
	Clock.AdvanceMilliseconds(2);
	EXPECT_EQ(Null->GetNumActiveSoundsIn(Concurrency), 0);
	// A priority of 0.1 would lose against the earlier sounds at 1.0. It starts and stops nothing
	// because their places are free.
	EXPECT_EQ(Null->PlaySound2D(MakeWave(0.1f), 0.5f, Concurrency), EAudioPlayResult::Started);
	EXPECT_TRUE(Null->GetPlays().Last().StoppedSounds.IsEmpty());
}

TEST_F(FAudioDeviceTest, ConcurrencyObjectsKeepSeparateLimitsAndSoundsWithoutOneHaveNone)
{
	USoundConcurrency* First = MakeConcurrency(1, EMaxConcurrentResolutionRule::StopOldest);
	USoundConcurrency* Second = MakeConcurrency(1, EMaxConcurrentResolutionRule::StopOldest);
	USoundWave* A = MakeWave(1.0f);
	USoundWave* B = MakeWave(1.0f);
	EXPECT_EQ(Null->PlaySound2D(A, 0.5f, First), EAudioPlayResult::Started);
	EXPECT_EQ(Null->PlaySound2D(B, 0.5f, Second), EAudioPlayResult::Started);
	// Twelve sounds without a concurrency object exceed both limits of one and the game's eight,
	// yet all start. With A and B that makes 14.
	for (int32 Index = 0; Index < 12; ++Index)
	{
		EXPECT_EQ(Null->PlaySound2D(MakeWave(1.0f), 0.5f), EAudioPlayResult::Started);
	}
	EXPECT_EQ(Null->GetNumActiveSounds(), 14);
	USoundWave* C = MakeWave(1.0f);
	// First is full with A, so A stops. B has the same priority but belongs to Second and is left
	// alone.
	EXPECT_EQ(Null->PlaySound2D(C, 0.5f, First), EAudioPlayResult::Started);
	const TArray<USoundWave*> Active = Null->GetActiveSounds();
	EXPECT_FALSE(Active.Contains(A));
	EXPECT_TRUE(Active.Contains(B));
	EXPECT_TRUE(Active.Contains(C));
}

TEST_F(FAudioDeviceTest, NullDeviceRecordsEveryPlayWithItsVolumeConcurrencyAndOutcome)
{
	USoundConcurrency* Concurrency = MakeConcurrency(8, EMaxConcurrentResolutionRule::StopLowestPriority);
	USoundWave* Wave = MakeWave(1.0f);
	const FString WavePath = Wave->GetPathName();
	EXPECT_EQ(Null->PlaySound2D(Wave, 0.35f, Concurrency), EAudioPlayResult::Started);
	EXPECT_EQ(Null->PlaySound2D(Wave, 0.22f), EAudioPlayResult::Started);
	// From here on each call is refused for its own reason: no sound, zero volume, negative
	// volume, a volume that is not a number, and a wave without data.
	EXPECT_EQ(Null->PlaySound2D(nullptr, 0.5f), EAudioPlayResult::Refused);
	EXPECT_EQ(Null->PlaySound2D(Wave, 0.0f), EAudioPlayResult::Refused);
	EXPECT_EQ(Null->PlaySound2D(Wave, -0.5f, Concurrency), EAudioPlayResult::Refused);
	EXPECT_EQ(Null->PlaySound2D(Wave, std::nanf("")), EAudioPlayResult::Refused);
	EXPECT_EQ(Null->PlaySound2D(NewObject<USoundWave>(), 0.5f), EAudioPlayResult::Refused);

	struct FExpectedPlay
	{
		FString SoundPath;
		float Volume;
		USoundConcurrency* Concurrency;
		EAudioPlayResult Result;
	};
	// Covers the first six plays in call order. The seventh, the wave without data, is checked by
	// its returned result and by the count.
	const FExpectedPlay Expected[] = {
		{WavePath, 0.35f, Concurrency, EAudioPlayResult::Started},
		{WavePath, 0.22f, nullptr, EAudioPlayResult::Started},
		{TEXT("None"), 0.5f, nullptr, EAudioPlayResult::Refused},
		{WavePath, 0.0f, nullptr, EAudioPlayResult::Refused},
		{WavePath, -0.5f, Concurrency, EAudioPlayResult::Refused},
		{WavePath, std::nanf(""), nullptr, EAudioPlayResult::Refused},
	};
	const TArray<FAudioPlayRecord>& Plays = Null->GetPlays();
	ASSERT_EQ(Plays.Num(), 7);
	EXPECT_EQ(Null->GetNumPlaysTotal(), 7);
	for (int32 Index = 0; Index < static_cast<int32>(std::size(Expected)); ++Index)
	{
		SCOPED_TRACE(Index);
		EXPECT_EQ(Plays[Index].SoundPath, Expected[Index].SoundPath);
		// NaN compares unequal even to itself, so EXPECT_FLOAT_EQ would fail on a correctly
		// recorded volume.
		if (std::isnan(Expected[Index].Volume))
		{
			EXPECT_TRUE(std::isnan(Plays[Index].Volume));
		}
		else
		{
			EXPECT_FLOAT_EQ(Plays[Index].Volume, Expected[Index].Volume);
		}
		EXPECT_EQ(Plays[Index].Concurrency.Get(), Expected[Index].Concurrency);
		EXPECT_EQ(Plays[Index].Result, Expected[Index].Result);
	}
	// Only the first two plays started, and both use the same wave.
	EXPECT_EQ(Null->GetNumActiveSounds(), 2);
	// Clearing the log leaves the sounds playing, so the active count stays at two.
	Null->ClearPlays();
	EXPECT_TRUE(Null->GetPlays().IsEmpty());
	EXPECT_EQ(Null->GetNumActiveSounds(), 2);
}

TEST_F(FAudioDeviceTest, ReleasedWaveStopsAndFreesItsPlace)
{
	USoundConcurrency* Concurrency = MakeConcurrency(1, EMaxConcurrentResolutionRule::PreventNew);
	USoundWave* Wave = MakeWave(1.0f);
	// SetPCMData is given no device, and the test expects it to stop the sound on Null, so Null
	// has to be the main device.
	ASSERT_EQ(FAudioDevice::GetMainIfCreated(), Null);
	EXPECT_EQ(Null->PlaySound2D(Wave, 0.5f, Concurrency), EAudioPlayResult::Started);
	EXPECT_EQ(Null->PlaySound2D(MakeWave(1.0f), 0.5f, Concurrency), EAudioPlayResult::Prevented);
	// New data for the wave stops what was playing of the old data.
	TArray<int16> Samples;
	// 480 samples are 10 ms of new data. The clock does not move, so no sound in this test ends by
	// running out.
	Samples.SetNum(480);
	ASSERT_TRUE(Wave->SetPCMData(1, WaveRateHz, std::move(Samples)));
	EXPECT_EQ(Null->GetNumActiveSounds(), 0);
	// Under PreventNew with a limit of one, this start succeeds only because the new data freed
	// the place.
	EXPECT_EQ(Null->PlaySound2D(Wave, 0.5f, Concurrency), EAudioPlayResult::Started);
	Null->ReleaseSound(Wave);
	EXPECT_EQ(Null->GetNumActiveSoundsIn(Concurrency), 0);
}

TEST(FNullAudioDevice, RunsOutOfVoicesLikeAnOutput)
{
	FManualClock Clock;
	Clock.SetMonotonicNanoseconds(StartNanoseconds);
	// Declared between the clock and the device, so destruction runs device, override, clock.
	FScopedClockOverride ClockOverride(Clock);
	// Two voices. This device is used directly and is never made the main one.
	FNullAudioDevice Device(2);
	USoundWave* Wave = NewObject<USoundWave>();
	TArray<int16> Samples;
	// One second of sound, so advancing 1001 ms below ends both playing sounds and frees their
	// voices.
	Samples.SetNum(WaveRateHz);
	ASSERT_TRUE(Wave->SetPCMData(1, WaveRateHz, std::move(Samples)));
	EXPECT_EQ(Device.PlaySound2D(Wave, 1.0f), EAudioPlayResult::Started);
	EXPECT_EQ(Device.PlaySound2D(Wave, 1.0f), EAudioPlayResult::Started);
	// No concurrency object is involved: the shortage of voices alone turns the third sound away,
	// and the log keeps it at index 2.
	EXPECT_EQ(Device.PlaySound2D(Wave, 1.0f), EAudioPlayResult::NoVoice);
	Clock.AdvanceMilliseconds(1001);
	EXPECT_EQ(Device.PlaySound2D(Wave, 1.0f), EAudioPlayResult::Started);
	EXPECT_EQ(Device.GetPlays()[2].Result, EAudioPlayResult::NoVoice);
}

TEST(FSoundWave, RefusesDataOutsideItsFormat)
{
	struct FDataCase
	{
		const char* Name;
		int32 Channels;
		int32 Rate;
		int32 Samples;
	};
	// Each row breaks one rule and keeps the others: nine samples divide evenly into three
	// channels, so only the channel count is wrong there, while five samples leave half a stereo
	// frame. The two rates lie just outside 8000 to 192000.
	const FDataCase Cases[] = {
		{"NoChannels", 0, 48000, 10},
		{"ThreeChannels", 3, 48000, 9},
		{"RateTooLow", 1, 7999, 10},
		{"RateTooHigh", 1, 192001, 10},
		{"NoSamples", 1, 48000, 0},
		{"HalfStereoFrame", 2, 48000, 5},
	};
	for (const FDataCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		USoundWave* Wave = NewObject<USoundWave>();
		TArray<int16> Samples;
		Samples.SetNum(Case.Samples);
		EXPECT_FALSE(Wave->SetPCMData(Case.Channels, Case.Rate, std::move(Samples)));
		// A refused call leaves the new wave empty, with no channels and no duration.
		EXPECT_EQ(Wave->GetNumChannels(), 0);
		EXPECT_EQ(Wave->GetDuration(), 0.0f);
	}
}

TEST(FAudioDevicePlatform, DummyDriverGivesTheSilentNullDeviceChosenOnFirstUse)
{
	// Set before GetMain, which picks the device when it is first asked for one.
	FPlatformMisc::SetEnvironmentVariableOverride(TEXT("SDL_AUDIODRIVER"), TEXT("dummy"));
	// Empties the main slot and keeps its device for later. GetMainIfCreated then returns null
	// instead of creating one, which GetMain does.
	std::unique_ptr<FAudioDevice> Previous = FAudioDevice::SetMain(nullptr);
	EXPECT_EQ(FAudioDevice::GetMainIfCreated(), nullptr);
	FAudioDevice& Main = FAudioDevice::GetMain();
	EXPECT_FALSE(Main.IsAudible());
	EXPECT_EQ(Main.GetDeviceName(), FString(TEXT("Null")));
	EXPECT_EQ(FAudioDevice::GetMainIfCreated(), &Main);
	// Destroys the device, so the reference Main must not be used below this point.
	FAudioDevice::ShutdownMain();
	EXPECT_EQ(FAudioDevice::GetMainIfCreated(), nullptr);
	FAudioDevice::SetMain(std::move(Previous));
	FPlatformMisc::ClearEnvironmentVariableOverrides();
}
} // namespace
