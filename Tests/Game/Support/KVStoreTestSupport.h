#pragma once

// Test support for the profile store suites: a base fixture with a fresh folder, a fixed clock, no real pauses in
// the file manager's retrying move, and rooted game-instance stores; pictures of a profile folder (every file's
// bytes, the Evidence and Reports folders left out) that can be compared or restored elsewhere; and small file
// helpers.

#include "Core/FileManager.h"
#include "Core/ManualClock.h"
#include "Core/ScopedClockOverride.h"
#include "CoreUObject/GarbageCollection.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Game/Support/KVSnapshotFixture.h"
#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace KVStoreTestSupport
{
using FPicture = std::map<std::string, std::string>;

constexpr int64 FixedUtcMilliseconds = 1750000000000ll; // 2025-06-15, far from the fixture's order times

// Every file of Dir with its bytes ("<dir>/" for folders), without the fault checkpoint's Evidence folder and the
// run report's Reports folder, which are not part of the snapshot store.
inline FPicture PictureOf(const std::string& Dir)
{
	FPicture Picture = ReadFolderPicture(Dir);
	for (auto It = Picture.begin(); It != Picture.end();)
	{
		const bool bOutsideStore = It->first.rfind("Evidence", 0) == 0 || It->first.rfind("Reports", 0) == 0;
		It = bOutsideStore ? Picture.erase(It) : std::next(It);
	}
	return Picture;
}

// The names in a picture, folders with their "/".
inline std::set<std::string> NamesOf(const FPicture& Picture)
{
	std::set<std::string> Names;
	for (const auto& [Name, Bytes] : Picture)
	{
		Names.insert(Name);
	}
	return Names;
}

inline void Restore(const FPicture& Picture, const std::string& Dir)
{
	std::error_code Ignored;
	std::filesystem::create_directories(Dir, Ignored);
	for (const auto& [Name, Bytes] : Picture)
	{
		if (!Name.empty() && Name.back() == '/')
		{
			std::filesystem::create_directories(Dir + "/" + Name, Ignored);
		}
		else
		{
			FKVTestFolder::WriteFile(Dir + "/" + Name, Bytes);
		}
	}
}

inline std::string ReadBytes(const std::string& Path)
{
	std::ifstream In(Path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Replaces whatever is at Path by an empty directory (the checks' way of making a file unwritable).
inline bool Obstruct(const std::string& Path)
{
	std::error_code Ignored;
	std::filesystem::remove(Path, Ignored);
	return mkdir(Path.c_str(), 0755) == 0;
}

inline bool RemoveObstruction(const std::string& Path)
{
	return rmdir(Path.c_str()) == 0;
}

inline bool MovePath(const std::string& From, const std::string& To)
{
	return std::rename(From.c_str(), To.c_str()) == 0;
}

// Snapshot file name -> the Sequence of the snapshot in it ("-1" when it does not decode); "commit.epoch" -> its text.
using FGenerations = std::map<std::string, std::string>;

// The generations in the folder Dir, each snapshot decoded by an uninitialised store of its own.
inline FGenerations GenerationsOf(const std::string& Dir)
{
	FGenerations Result;
	UKVGameInstance* const Reader = NewGameInstanceObject(nullptr);
	for (const auto& Entry : std::filesystem::directory_iterator(Dir))
	{
		const std::string Name = Entry.path().filename().string();
		if (Name == "commit.epoch")
		{
			Result[Name] = ReadBytes(Entry.path().string());
			continue;
		}
		UKVProfile* Profile = nullptr;
		FString Reason;
		const bool bDecoded = Reader->DecodeProfileFile(FString::FromUtf8(Entry.path().string()), Profile, Reason);
		Result[Name] = bDecoded ? std::to_string(Profile->Sequence) : std::string("-1");
	}
	return Result;
}

class FStoreTest : public testing::Test
{
protected:
	void SetUp() override
	{
		KVRegisterModule();
		ASSERT_TRUE(Folder.IsValid());
		IFileManager::Get().SetSleepFunction([](int32) {});
	}
	void TearDown() override
	{
		IFileManager::Get().SetSleepFunction({});
		for (UKVGameInstance* Store : Stores)
		{
			Store->RemoveFromRoot();
		}
		CollectGarbage();
	}

	std::string Dir(const char* Name = "store") const { return Folder.NativePath() + "/" + Name; }
	static std::string At(const std::string& StoreDir, const char* File) { return StoreDir + "/" + File; }

	// An uninitialised store on StoreDir, as the checks make them, kept alive until the test ends.
	UKVGameInstance* NewStore(const std::string& StoreDir)
	{
		UKVGameInstance* const Store = NewGameInstanceObject(nullptr);
		Store->AddToRoot();
		Stores.push_back(Store);
		Store->SaveDir = FString::FromUtf8(StoreDir);
		return Store;
	}

	// A store holding the sound fixture profile with both counters at 0.
	UKVGameInstance* NewStoreWithProfile(const std::string& StoreDir)
	{
		UKVGameInstance* const Store = NewStore(StoreDir);
		Store->Profile = KVSnapshotFixture::NewStoreProfile(Store);
		return Store;
	}

	// Saves in the order given (true for a critical save); every save must succeed.
	static void SaveSeries(UKVGameInstance& Store, std::initializer_list<bool> Criticals)
	{
		for (const bool bCritical : Criticals)
		{
			ASSERT_TRUE(Store.SaveProfile(bCritical)) << Store.SaveError.ToUtf8();
		}
	}

	// The three generations of the checks' fixtures: older = save 1 (critical), previous = save 2, current = save 3,
	// commit.epoch naming epoch 1.
	UKVGameInstance* NewThreeGenerationStore(const std::string& StoreDir)
	{
		UKVGameInstance* const Store = NewStoreWithProfile(StoreDir);
		SaveSeries(*Store, {true, false, false});
		return Store;
	}

	// A fresh store that loads StoreDir; OutLoaded gets LoadProfile's result.
	UKVGameInstance* LoadFresh(const std::string& StoreDir, bool& bOutLoaded)
	{
		UKVGameInstance* const Store = NewStore(StoreDir);
		bOutLoaded = Store->LoadProfile();
		return Store;
	}

	// Sequence and CriticalEpoch of the snapshot at Path; -1 and -1 when it does not decode.
	std::pair<int64, int64> CountersOf(const std::string& Path)
	{
		UKVGameInstance* const Reader = NewStore(Folder.NativePath());
		UKVProfile* Decoded = nullptr;
		FString Reason;
		if (!Reader->DecodeProfileFile(FString::FromUtf8(Path), Decoded, Reason))
		{
			return {-1, -1};
		}
		return {Decoded->Sequence, Decoded->CriticalEpoch};
	}

	static int32 MarksOf(const UKVProfile* Profile) { return Profile != nullptr ? Profile->Resources[5] : -1; }

	FKVTestFolder Folder;
	FManualClock Clock{FixedUtcMilliseconds};
	FScopedClockOverride ClockOverride{Clock};
	std::vector<UKVGameInstance*> Stores;
};
} // namespace KVStoreTestSupport
