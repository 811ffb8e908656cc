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

#include <string>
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
			"Move Cases/first/commit.epoch.writing > Cases/first/commit.epoch",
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
	EXPECT_EQ(Flushes, Case.bCritical ? (Case.bUsedFolder ? 4 : 6) : 2);

	// A second save in the same folder makes nothing again.
	FOperationLog Again(Folder.NativePath());
	ASSERT_TRUE(Store->SaveProfile(false));
	EXPECT_EQ(Again.Flushes(), 2);
}

INSTANTIATE_TEST_SUITE_P(Table, FKVProfileStoreFlushTest, testing::ValuesIn(FlushCases),
	[](const testing::TestParamInfo<FFlushCase>& Info) { return std::string(Info.param.Name); });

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
