#pragma once

// Test support for the preference, binding and graphics-trial suites: an uninitialised game instance on a fresh
// profile folder with a profile of its own, a fixed monotonic clock, no real pauses in the file manager, the
// four preference file names, and a fake of the game user settings that records every call in order.

#include "Core/FileManager.h"
#include "Core/ManualClock.h"
#include "Core/ScopedClockOverride.h"
#include "Core/String.h"
#include "CoreUObject/GarbageCollection.h"

#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVUserSettings.h"

#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace KVPreferencesTestSupport
{
constexpr const char* CurrentFile = "preferences.json";
constexpr const char* StagedFile = "preferences.json.writing";
constexpr const char* BackupFile = "preferences.previous.json";
constexpr const char* StagedBackupFile = "preferences.previous.json.writing";
constexpr int64 ProfileSequence = 7; // any saved profile; preference saves must leave it alone

// Every call on the game user settings, one line each, in the order made.
class FRecordingUserSettings final : public IKVUserSettings
{
public:
	std::vector<std::string> Calls;

	void SetScreenResolution(int32 WidthPixels, int32 HeightPixels) override
	{
		Calls.push_back("SetScreenResolution " + std::to_string(WidthPixels) + "x" + std::to_string(HeightPixels));
	}
	void SetFullscreenMode(int32 WindowMode) override
	{
		Calls.push_back("SetFullscreenMode " + std::to_string(WindowMode));
	}
	void SetOverallScalabilityLevel(int32 Level) override
	{
		Calls.push_back("SetOverallScalabilityLevel " + std::to_string(Level));
	}
	void SetFrameRateLimit(float FramesPerSecond) override
	{
		Calls.push_back("SetFrameRateLimit " + std::to_string(FramesPerSecond));
	}
	void SetVSyncEnabled(bool bEnable) override
	{
		Calls.push_back(bEnable ? "SetVSyncEnabled on" : "SetVSyncEnabled off");
	}
	void ApplyNonResolutionSettings() override { Calls.push_back("ApplyNonResolutionSettings"); }
	bool ApplyResolutionSettings() override
	{
		Calls.push_back("ApplyResolutionSettings");
		return true;
	}
	void ConfirmVideoMode() override { Calls.push_back("ConfirmVideoMode"); }
};

// The bytes of a regular file; empty for anything else (a directory in the way included).
inline std::string ReadBytes(const std::string& Path)
{
	std::error_code Ignored;
	if (!std::filesystem::is_regular_file(Path, Ignored))
	{
		return "";
	}
	std::ifstream In(Path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& Path)
{
	std::error_code Ignored;
	return std::filesystem::exists(Path, Ignored);
}

inline bool IsDirectory(const std::string& Path)
{
	std::error_code Ignored;
	return std::filesystem::is_directory(Path, Ignored);
}

// The file text the writer makes for Record, as UTF-8.
inline std::string FileTextOf(const FKVPreferences& Record)
{
	FString Text;
	EXPECT_TRUE(Record.ToJsonText(Text));
	return Text.ToUtf8();
}

class FPreferencesTest : public testing::Test
{
protected:
	void SetUp() override
	{
		KVRegisterModule();
		ASSERT_TRUE(Folder.IsValid());
		IFileManager::Get().SetSleepFunction([](int32) {});
		Clock.SetMonotonicNanoseconds(StartNanoseconds);
		Instance = NewGameInstanceObject(nullptr);
		Instance->AddToRoot();
		Instance->SaveDir = FString::FromUtf8(Dir());
		std::error_code Ignored;
		std::filesystem::create_directories(Dir(), Ignored);
		Instance->Profile = NewProfileObject(Instance);
		Instance->Profile->Sequence = ProfileSequence;
	}

	void TearDown() override
	{
		IFileManager::Get().SetSleepFunction({});
		Instance->RemoveFromRoot();
		CollectGarbage();
	}

	std::string Dir() const { return Folder.NativePath() + "/Player"; }
	std::string At(const char* File) const { return Dir() + "/" + File; }
	FString PathOf(const char* File) const { return FString::FromUtf8(At(File)); }

	// Moves the monotonic clock to StartSeconds + Seconds.
	void SetSecondsAfterStart(double Seconds)
	{
		Clock.SetMonotonicNanoseconds(StartNanoseconds + static_cast<uint64>(Seconds * 1e9 + 0.5));
	}

	static constexpr uint64 StartNanoseconds = 100'000'000'000ull; // 100 s, an arbitrary origin
	static constexpr double StartSeconds = 100.0;

	FKVTestFolder Folder;
	FManualClock Clock;
	FScopedClockOverride ClockOverride{Clock};
	UKVGameInstance* Instance = nullptr;
};
} // namespace KVPreferencesTestSupport
