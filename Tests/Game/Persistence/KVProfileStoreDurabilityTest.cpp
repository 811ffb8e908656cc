#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/FileManager.h"
#include "Core/ManualClock.h"
#include "Core/PlatformTime.h"
#include "CoreUObject/GarbageCollection.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/KVModule.h"

#include "Game/Support/KVSnapshotFixture.h"
#include "Game/Support/KVStoreTestSupport.h"
#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

// What a save asks of the disk, seen through the file manager's operation observer: each flush the durability
// argument of the store needs and no other (docs/profile-store.md), the folders a first save makes, and the
// store's clock taken from the instance rather than from a process-wide override.

namespace
{
using KVStoreTestSupport::FStoreTest;

// The operations on disk under Root, one line each ("Write current.kvs.writing", "Move a > b"), paths relative to
// Root; the run report's folder is left out (a review record, never flushed).
class FOperationLog
{
public:
	explicit FOperationLog(std::string InRoot)
		: Root(std::move(InRoot))
	{
		IFileManager::Get().SetOperationObserver([this](const FFileOperation& Operation) { Record(Operation); });
	}
	~FOperationLog() { IFileManager::Get().SetOperationObserver({}); }
	FOperationLog(const FOperationLog&) = delete;
	FOperationLog& operator=(const FOperationLog&) = delete;

	const std::vector<std::string>& Lines() const { return Recorded; }
	int32 Flushes() const
	{
		int32 Count = 0;
		for (const std::string& Line : Recorded)
		{
			Count += Line.rfind("Flush", 0) == 0 ? 1 : 0;
		}
		return Count;
	}

private:
	std::string Relative(const FString& Path) const
	{
		const std::string Native = Path.ToUtf8();
		if (Native == Root)
		{
			return ".";
		}
		return Native.rfind(Root + "/", 0) == 0 ? Native.substr(Root.size() + 1) : Native;
	}
	void Record(const FFileOperation& Operation)
	{
		static const char* const Names[] = {"Write", "FlushFile", "FlushDirectory", "Move", "Delete", "MakeDirectory"};
		const std::string Path = Relative(Operation.Path);
		if (Path.find("Reports") != std::string::npos)
		{
			return;
		}
		std::string Line = std::string(Names[static_cast<int32>(Operation.Kind)]) + " ";
		Line += Operation.Kind == EFileOperation::Move ? Relative(Operation.From) + " > " + Path : Path;
		Recorded.push_back(Line);
	}

	std::string Root;
	std::vector<std::string> Recorded;
};

struct FFlushCase
{
	const char* Name;
	const char* StoreDir; // under the test folder; "Cases/first" does not exist before the save
	bool bUsedFolder;     // three generations saved before the recorded save
	bool bCritical;
	std::vector<std::string> Expected;
};

// Written from the durability argument, one flush per line of it.
const FFlushCase FlushCases[] = {
	{"FirstCriticalSaveOfANewCaseFolder", "Cases/first", false, true,
		{"MakeDirectory Cases", "MakeDirectory Cases/first", "FlushDirectory .", "FlushDirectory Cases",
			"Write Cases/first/current.kvs.writing", "FlushFile Cases/first/current.kvs.writing",
			"FlushDirectory Cases/first", "Write Cases/first/commit.epoch.writing",
			"FlushFile Cases/first/commit.epoch.writing",
			"Move Cases/first/commit.epoch.writing > Cases/first/commit.epoch", "FlushDirectory Cases/first",
			"Move Cases/first/current.kvs.writing > Cases/first/current.kvs", "FlushDirectory Cases/first"}},
	{"CriticalSaveInAUsedFolder", "used", true, true,
		{"Write used/current.kvs.writing", "FlushFile used/current.kvs.writing", "FlushDirectory used",
			"Write used/commit.epoch.writing", "FlushFile used/commit.epoch.writing",
			"Move used/commit.epoch.writing > used/commit.epoch", "Delete used/older.kvs",
			"Move used/previous.kvs > used/older.kvs", "Move used/current.kvs > used/previous.kvs",
			"Move used/current.kvs.writing > used/current.kvs", "FlushDirectory used"}},
	{"NonCriticalSaveInAUsedFolder", "used", true, false,
		{"Write used/current.kvs.writing", "FlushFile used/current.kvs.writing", "Delete used/older.kvs",
			"Move used/previous.kvs > used/older.kvs", "Move used/current.kvs > used/previous.kvs",
			"Move used/current.kvs.writing > used/current.kvs", "FlushDirectory used"}},
};

class FKVProfileStoreFlushTest : public FStoreTest, public testing::WithParamInterface<FFlushCase>
{
};

TEST_P(FKVProfileStoreFlushTest, EachSaveMakesExactlyTheFlushesItsDurabilityNeeds)
{
	const FFlushCase& Case = GetParam();
	const std::string StoreDir = Dir(Case.StoreDir);
	UKVGameInstance* const Store = Case.bUsedFolder ? NewThreeGenerationStore(StoreDir) : NewStoreWithProfile(StoreDir);

	std::vector<std::string> Lines;
	int32 Flushes = 0;
	{
		FOperationLog Log(Folder.NativePath());
		ASSERT_TRUE(Store->SaveProfile(Case.bCritical)) << Store->SaveError.ToUtf8();
		Lines = Log.Lines();
		Flushes = Log.Flushes();
	}
	EXPECT_EQ(Lines, Case.Expected);
	EXPECT_EQ(Flushes, Case.bCritical ? (Case.bUsedFolder ? 4 : 7) : 2);

	// A second save in the same folder makes nothing again.
	FOperationLog Again(Folder.NativePath());
	ASSERT_TRUE(Store->SaveProfile(false));
	EXPECT_EQ(Again.Flushes(), 2);
}

INSTANTIATE_TEST_SUITE_P(Table, FKVProfileStoreFlushTest, testing::ValuesIn(FlushCases),
	[](const testing::TestParamInfo<FFlushCase>& Info) { return std::string(Info.param.Name); });

// A model of what a power cut may leave of one save, replayed from the operations the save made: the data of a
// file not yet flushed may be lost or torn, and the entry changes (creations, moves, deletions) since the last
// flush of their folder may each have reached the disk or not, in any subset. Folders the save created are gone
// unless their parent was flushed after.
class FPowerCutModel
{
public:
	struct FOperation
	{
		EFileOperation Kind;
		std::string Path; // inside the store folder: the file name; else the absolute path
		std::string From;
		std::string Data;
	};

	FPowerCutModel(std::string InStoreDir, const KVStoreTestSupport::FPicture& Before, bool bInFolderExisted)
		: StoreDir(std::move(InStoreDir))
		, bFolderExisted(bInFolderExisted)
	{
		for (const auto& [Name, Bytes] : Before)
		{
			const int32 Inode = NewInode(Bytes, true);
			DurableEntries[Name] = Inode;
		}
		LiveEntries = DurableEntries;
	}

	// Applies one recorded operation to the live state.
	void Apply(const FOperation& Operation)
	{
		switch (Operation.Kind)
		{
			case EFileOperation::Write:
			{
				const auto Found = LiveEntries.find(Operation.Path);
				if (Found == LiveEntries.end())
				{
					const int32 Inode = NewInode(std::string(), true);
					Inodes[Inode].Live = Operation.Data;
					Inodes[Inode].bFlushed = Operation.Data.empty();
					LiveEntries[Operation.Path] = Inode;
					PendingEntries.push_back({EFileOperation::Write, Operation.Path, "", std::to_string(Inode)});
				}
				else
				{
					Inodes[Found->second].Live = Operation.Data;
					Inodes[Found->second].bFlushed = false;
				}
				break;
			}
			case EFileOperation::FlushFile:
			{
				FInode& Node = Inodes[LiveEntries.at(Operation.Path)];
				Node.Durable = Node.Live;
				Node.bFlushed = true;
				break;
			}
			case EFileOperation::Move:
				LiveEntries[Operation.Path] = LiveEntries.at(Operation.From);
				LiveEntries.erase(Operation.From);
				PendingEntries.push_back(Operation);
				break;
			case EFileOperation::Delete:
				LiveEntries.erase(Operation.Path);
				PendingEntries.push_back(Operation);
				break;
			case EFileOperation::FlushDirectory:
				if (Operation.Path == StoreDir)
				{
					for (const FOperation& Pending : PendingEntries)
					{
						ApplyEntry(Pending, DurableEntries);
					}
					PendingEntries.clear();
				}
				for (FCreatedFolder& Created : CreatedFolders)
				{
					if (std::filesystem::path(Created.Path).parent_path().string() == Operation.Path)
					{
						Created.bDurable = true;
					}
				}
				break;
			case EFileOperation::MakeDirectory:
				CreatedFolders.push_back({Operation.Path, false});
				break;
		}
	}

	// Every state a power cut now may leave in the store folder (nullopt: the folder itself is gone).
	std::vector<std::optional<KVStoreTestSupport::FPicture>> CrashStates() const
	{
		std::vector<std::optional<KVStoreTestSupport::FPicture>> States;
		const bool bFolderMayVanish = !bFolderExisted
			&& (CreatedFolders.empty()
				|| std::any_of(CreatedFolders.begin(), CreatedFolders.end(),
					[](const FCreatedFolder& Created) { return !Created.bDurable; }));
		if (bFolderMayVanish)
		{
			States.push_back(std::nullopt);
		}
		const size_t Subsets = size_t{1} << PendingEntries.size();
		for (size_t Mask = 0; Mask < Subsets; ++Mask)
		{
			std::map<std::string, int32> Entries = DurableEntries;
			for (size_t Index = 0; Index < PendingEntries.size(); ++Index)
			{
				if ((Mask >> Index) & 1)
				{
					ApplyEntry(PendingEntries[Index], Entries);
				}
			}
			AddDataVariants(Entries, States);
		}
		return States;
	}

private:
	struct FInode
	{
		std::string Durable;
		std::string Live;
		bool bFlushed = true;
	};
	struct FCreatedFolder
	{
		std::string Path;
		bool bDurable = false;
	};

	int32 NewInode(const std::string& Bytes, bool bFlushed)
	{
		Inodes.push_back({Bytes, Bytes, bFlushed});
		return static_cast<int32>(Inodes.size()) - 1;
	}

	static void ApplyEntry(const FOperation& Entry, std::map<std::string, int32>& Entries)
	{
		switch (Entry.Kind)
		{
			case EFileOperation::Write: // a creation: Data holds the inode
				Entries[Entry.Path] = std::stoi(Entry.Data);
				break;
			case EFileOperation::Move:
			{
				const auto Found = Entries.find(Entry.From);
				if (Found != Entries.end())
				{
					const int32 Inode = Found->second;
					Entries.erase(Found);
					Entries[Entry.Path] = Inode;
				}
				break;
			}
			case EFileOperation::Delete:
				Entries.erase(Entry.Path);
				break;
			default:
				break;
		}
	}

	// Each file whose data is not flushed is kept whole, lost (the durable bytes) or torn (half of the new ones).
	void AddDataVariants(const std::map<std::string, int32>& Entries,
		std::vector<std::optional<KVStoreTestSupport::FPicture>>& States) const
	{
		std::vector<int32> Unflushed;
		for (const auto& [Name, Inode] : Entries)
		{
			if (!Inodes[Inode].bFlushed && std::find(Unflushed.begin(), Unflushed.end(), Inode) == Unflushed.end())
			{
				Unflushed.push_back(Inode);
			}
		}
		size_t Variants = 1;
		for (size_t Index = 0; Index < Unflushed.size(); ++Index)
		{
			Variants *= 3;
		}
		for (size_t Variant = 0; Variant < Variants; ++Variant)
		{
			std::map<int32, std::string> Data;
			size_t Rest = Variant;
			for (const int32 Inode : Unflushed)
			{
				const FInode& Node = Inodes[Inode];
				const size_t Choice = Rest % 3;
				Rest /= 3;
				Data[Inode] =
					Choice == 0 ? Node.Live : (Choice == 1 ? Node.Durable : Node.Live.substr(0, Node.Live.size() / 2));
			}
			KVStoreTestSupport::FPicture Picture;
			for (const auto& [Name, Inode] : Entries)
			{
				const auto Chosen = Data.find(Inode);
				Picture[Name] = Chosen != Data.end() ? Chosen->second : Inodes[Inode].Durable;
			}
			States.push_back(Picture);
		}
	}

	std::string StoreDir;
	bool bFolderExisted = false;
	std::vector<FInode> Inodes;
	std::map<std::string, int32> DurableEntries;
	std::map<std::string, int32> LiveEntries;
	std::vector<FOperation> PendingEntries;
	std::vector<FCreatedFolder> CreatedFolders;
};

struct FPowerCutCase
{
	const char* Name;
	bool bUsedFolder; // three generations before the save; else a new case folder
	bool bCritical;
};

const FPowerCutCase PowerCutCases[] = {
	{"FirstSaveOfANewFolder", false, true},
	{"CriticalSaveInAUsedFolder", true, true},
	{"NonCriticalSaveInAUsedFolder", true, false},
};

class FKVProfileStorePowerCutTest : public FStoreTest, public testing::WithParamInterface<FPowerCutCase>
{
};

TEST_P(FKVProfileStorePowerCutTest, EveryStateAPowerCutLeavesLoadsTheLastAcknowledgedSaveOrTheOneInFlight)
{
	const FPowerCutCase& Case = GetParam();
	const std::string StoreDir = Dir(Case.bUsedFolder ? "used" : "Cases/new");
	UKVGameInstance* const Store = Case.bUsedFolder ? NewThreeGenerationStore(StoreDir) : NewStoreWithProfile(StoreDir);
	const int64 AcknowledgedSequence = Store->Profile->Sequence; // 0: nothing acknowledged yet
	const KVStoreTestSupport::FPicture Before =
		Case.bUsedFolder ? KVStoreTestSupport::PictureOf(StoreDir) : KVStoreTestSupport::FPicture();

	std::vector<FPowerCutModel::FOperation> Operations;
	IFileManager::Get().SetOperationObserver(
		[&](const FFileOperation& Operation)
		{
			const std::string Path = Operation.Path.ToUtf8();
			const bool bInside = std::filesystem::path(Path).parent_path().string() == StoreDir;
			if (Path.find("/Reports") != std::string::npos || Path.find("/Evidence") != std::string::npos)
			{
				return;
			}
			const auto Name = [&](const std::string& Full)
			{ return bInside ? std::filesystem::path(Full).filename().string() : Full; };
			FPowerCutModel::FOperation Recorded{Operation.Kind, Name(Path), Name(Operation.From.ToUtf8()), ""};
			if (Operation.Kind == EFileOperation::Write)
			{
				Recorded.Data.assign(reinterpret_cast<const char*>(Operation.Data),
					static_cast<size_t>(Operation.NumBytes));
			}
			Operations.push_back(Recorded);
		});
	const bool bSaved = Store->SaveProfile(Case.bCritical);
	IFileManager::Get().SetOperationObserver({});
	ASSERT_TRUE(bSaved) << Store->SaveError.ToUtf8();
	ASSERT_FALSE(Operations.empty());

	FPowerCutModel Model(StoreDir, Before, Case.bUsedFolder);
	std::set<std::optional<KVStoreTestSupport::FPicture>> Seen;
	int32 Checked = 0;
	for (size_t Prefix = 0; Prefix <= Operations.size(); ++Prefix)
	{
		if (Prefix > 0)
		{
			Model.Apply(Operations[Prefix - 1]);
		}
		const bool bAcknowledged = Prefix == Operations.size();
		for (const std::optional<KVStoreTestSupport::FPicture>& State : Model.CrashStates())
		{
			if (!Seen.insert(State).second)
			{
				continue;
			}
			const std::string CrashDir = Dir("crash");
			std::error_code Ignored;
			std::filesystem::remove_all(CrashDir, Ignored);
			if (State.has_value())
			{
				KVStoreTestSupport::Restore(*State, CrashDir);
			}
			UKVGameInstance* const Loader = NewGameInstanceObject(nullptr);
			Loader->AddToRoot();
			Loader->SaveDir = FString::FromUtf8(CrashDir);
			bool bLoaded = false;
			{
				FKVLogCapture Quiet;
				bLoaded = Loader->LoadProfile();
			}
			const int64 Loaded = bLoaded ? Loader->Profile->Sequence : 0;
			SCOPED_TRACE("after " + std::to_string(Prefix) + " operations");
			std::string Names;
			if (State.has_value())
			{
				for (const auto& [Name, Bytes] : *State)
				{
					Names += " " + Name + "(" + std::to_string(Bytes.size()) + ")";
				}
			}
			EXPECT_FALSE(Loader->bSaveBlocked) << Loader->SaveError.ToUtf8() << " with" << Names;
			if (bAcknowledged)
			{
				EXPECT_EQ(Loaded, AcknowledgedSequence + 1);
			}
			else
			{
				EXPECT_TRUE(Loaded == AcknowledgedSequence || Loaded == AcknowledgedSequence + 1) << Loaded;
			}
			Loader->RemoveFromRoot();
			if (++Checked % 64 == 0)
			{
				CollectGarbage();
			}
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Table, FKVProfileStorePowerCutTest, testing::ValuesIn(PowerCutCases),
	[](const testing::TestParamInfo<FPowerCutCase>& Info) { return std::string(Info.param.Name); });

// No process-wide clock override here: the instance's own clock must reach every reading of the store.
class FKVStoreClockTest : public testing::Test
{
protected:
	void SetUp() override
	{
		KVRegisterModule();
		ASSERT_TRUE(Folder.IsValid());
		Store = NewGameInstanceObject(nullptr);
		Store->AddToRoot();
		Store->SaveDir = FString::FromUtf8(Folder.NativePath() + "/Cases/clock");
		Store->Profile = KVSnapshotFixture::NewStoreProfile(Store);
	}
	void TearDown() override
	{
		Store->RemoveFromRoot();
		CollectGarbage();
	}

	FKVTestFolder Folder;
	UKVGameInstance* Store = nullptr;
};

TEST_F(FKVStoreClockTest, ASaveOnAManualClockReadsItWithoutAnyGlobalOverride)
{
	constexpr int64 ClockUtcMs = 1900000000250ll; // 2030-03-17, far from the process clock
	FManualClock Clock(ClockUtcMs);
	Clock.SetMonotonicNanoseconds(5000000000ull);
	Store->SetClock(&Clock);
	ASSERT_EQ(&FPlatformTime::GetClock() == &Clock, false);
	Store->Profile->MaxObservedUtc = 0.0;
	Store->Profile->QaClockOffset = 60.0;
	Store->bAutomation = true;
	Store->FaultPhase = TEXT("report");
	Store->FaultHoldOverride = [&Clock](const FString&) { Clock.AdvanceMilliseconds(7); };

	ASSERT_TRUE(Store->SaveProfile(true)) << Store->SaveError.ToUtf8();
	EXPECT_EQ(Store->Profile->MaxObservedUtc, 1900000060.25);
	EXPECT_DOUBLE_EQ(Store->GetProfileClock(), 1900000060.257);
	// The held phase cost 7 ms of the manual monotonic clock and nothing else did.
	constexpr double Tolerance = 1e-6;
	EXPECT_NEAR(Store->LastReportMs, 7.0, Tolerance);
	EXPECT_NEAR(Store->LastSaveMs, 7.0, Tolerance);
	EXPECT_EQ(Store->LastPublicationMs, 0.0);

	const std::string Report = KVStoreTestSupport::ReadBytes(
		Folder.NativePath() + "/Cases/clock/Reports/" + Store->Profile->Run.Id.ToString().ToUtf8() + ".json");
	// Written after the held phase.
	EXPECT_NE(Report.find("\"utc\":\"2030-03-17T17:46:40.257Z\""), std::string::npos) << Report;

	Store->LogEvent(TEXT("clock"), TEXT(""));
	const std::string Events = KVStoreTestSupport::ReadBytes(Folder.NativePath() + "/Cases/clock/events.jsonl");
	EXPECT_EQ(Events.rfind("{\"utc\":\"2030-03-17T17:46:40.257Z\"", 0), 0u) << Events;
	Store->SetClock(nullptr);
}

// The orders go back and the name wire goes off on every way out of the serialisation, also when it refuses.
TEST_F(FKVStoreClockTest, ARefusedSerialisationPutsTheOrdersBackAndTheNameWireOff)
{
	FKVLogCapture Quiet;
	constexpr int32 RecipeCount = 8400000; // 4 bytes each in the blob: a file above the 32 MiB a load accepts
	Store->Profile->Recipes.Init(0, RecipeCount);
	const TArray<FKVOrder> Orders = Store->Profile->Orders;
	EXPECT_FALSE(Store->SaveProfile(true));
	EXPECT_EQ(Store->SaveError.ToUtf8(), "Error al serializar el perfil.");
	EXPECT_EQ(Store->Profile->Orders, Orders);
	EXPECT_FALSE(Store->Profile->bNameWireActive);
}
} // namespace
