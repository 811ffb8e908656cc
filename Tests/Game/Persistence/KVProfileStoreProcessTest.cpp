#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/JsonObject.h"
#include "Core/JsonSerializer.h"

#include "Korvanthel/Data/KVProfile.h"

#include "Game/Support/KVStoreTestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

// The real multi-process version of a few crash points: a child process runs the critical save with the fault
// checkpoint armed and no override, so it writes the ready file and holds; the parent kills it with SIGKILL as
// soon as the ready file is closed, then a fresh store loads what the dead process left.

namespace
{
using KVStoreTestSupport::FStoreTest;
using KVStoreTestSupport::NamesOf;
using KVStoreTestSupport::PictureOf;

constexpr int ReadyWaitLimitMs = 30000; // a guard against a child that never reaches its checkpoint, not a pace
constexpr int ChildReturnedExitCode = 3;

const std::set<std::string> ThreeGenerations = {"commit.epoch", "current.kvs", "older.kvs", "previous.kvs"};

struct FProcessCase
{
	const char* Phase;
	bool bNewStateLoads;
};

const FProcessCase ProcessCases[] = {
	{"publication", false},
	{"publication-partial", false},
	{"staged", true},
	{"marker", true},
	{"rotated", true},
	{"reported", true},
};

// Waits until Name is closed after writing in the watched folder, or the child's end of the pipe closes (it
// died before its checkpoint). True for the ready file.
bool WaitForReadyFile(int WatchFd, int ChildPipeFd, const char* Name)
{
	pollfd Fds[2] = {{WatchFd, POLLIN, 0}, {ChildPipeFd, POLLIN, 0}};
	for (;;)
	{
		if (poll(Fds, 2, ReadyWaitLimitMs) <= 0 || (Fds[1].revents & (POLLHUP | POLLIN)) != 0)
		{
			return false;
		}
		alignas(inotify_event) char Buffer[4096];
		const ssize_t Read = read(WatchFd, Buffer, sizeof(Buffer));
		for (ssize_t Offset = 0; Offset < Read;)
		{
			const inotify_event* const Event = reinterpret_cast<const inotify_event*>(Buffer + Offset);
			if (Event->len > 0 && std::strcmp(Event->name, Name) == 0)
			{
				return true;
			}
			Offset += static_cast<ssize_t>(sizeof(inotify_event) + Event->len);
		}
	}
}

class FKVProfileStoreProcessTest : public FStoreTest, public testing::WithParamInterface<FProcessCase>
{
};

TEST_P(FKVProfileStoreProcessTest, ProcessKilledAtTheReadyFileLeavesTheGuaranteedState)
{
	const FProcessCase& Case = GetParam();
	const std::string StoreDir = Dir();
	UKVGameInstance* const Store = NewThreeGenerationStore(StoreDir);
	const int32 Marks = MarksOf(Store->Profile);
	Store->Profile->Resources[5] += 17;
	Store->bAutomation = true;
	Store->FaultPhase = FString::FromUtf8(Case.Phase);

	const std::string Evidence = StoreDir + "/Evidence";
	ASSERT_EQ(mkdir(Evidence.c_str(), 0755), 0);
	const int WatchFd = inotify_init1(IN_CLOEXEC);
	ASSERT_GE(WatchFd, 0);
	ASSERT_GE(inotify_add_watch(WatchFd, Evidence.c_str(), IN_CLOSE_WRITE), 0);
	int Pipe[2] = {-1, -1};
	ASSERT_EQ(pipe(Pipe), 0);

	const pid_t Child = fork();
	ASSERT_GE(Child, 0);
	if (Child == 0)
	{
		close(Pipe[0]);
		// Holds in the checkpoint until killed; returning means the phase was never reached.
		static_cast<void>(Store->SaveProfile(true));
		_exit(ChildReturnedExitCode);
	}
	close(Pipe[1]);
	const bool bReady = WaitForReadyFile(WatchFd, Pipe[0], "save-checkpoint.ready.json");
	kill(Child, SIGKILL);
	int Status = 0;
	ASSERT_EQ(waitpid(Child, &Status, 0), Child);
	close(Pipe[0]);
	close(WatchFd);
	ASSERT_TRUE(bReady) << "the child ended without reaching " << Case.Phase;
	ASSERT_TRUE(WIFSIGNALED(Status));
	EXPECT_EQ(WTERMSIG(Status), SIGKILL);

	// The ready line names the phase and the new counters (the child had advanced them before any phase after
	// validation).
	TSharedPtr<FJsonObject> Ready;
	ASSERT_TRUE(FJsonSerializer::DeserializeObjectUtf8(
		KVStoreTestSupport::ReadBytes(Evidence + "/save-checkpoint.ready.json"), Ready));
	EXPECT_EQ(Ready->GetStringField(TEXT("phase")).ToUtf8(), Case.Phase);
	EXPECT_EQ(Ready->GetNumberField(TEXT("sequence")), 4.0);
	EXPECT_EQ(Ready->GetNumberField(TEXT("epoch")), 2.0);

	bool bLoaded = false;
	const UKVGameInstance* const Loader = LoadFresh(StoreDir, bLoaded);
	ASSERT_TRUE(bLoaded) << Loader->SaveError.ToUtf8();
	EXPECT_FALSE(Loader->bSaveBlocked);
	EXPECT_EQ(Loader->Profile->Sequence, Case.bNewStateLoads ? 4 : 3);
	EXPECT_EQ(Loader->Profile->CriticalEpoch, Case.bNewStateLoads ? 2 : 1);
	EXPECT_EQ(MarksOf(Loader->Profile), Case.bNewStateLoads ? Marks + 17 : Marks);
	std::set<std::string> Expected = ThreeGenerations;
	if (std::string(Case.Phase) == "publication-partial")
	{
		Expected.insert("current.kvs.writing");
	}
	EXPECT_EQ(NamesOf(PictureOf(StoreDir)), Expected);
	EXPECT_EQ(CountersOf(StoreDir + "/current.kvs").first, Case.bNewStateLoads ? 4 : 3);
}

INSTANTIATE_TEST_SUITE_P(Phases, FKVProfileStoreProcessTest, testing::ValuesIn(ProcessCases),
	[](const testing::TestParamInfo<FProcessCase>& Info)
	{
		std::string Name = Info.param.Phase;
		for (char& Unit : Name)
		{
			Unit = Unit == '-' ? '_' : Unit;
		}
		return Name;
	});
} // namespace
