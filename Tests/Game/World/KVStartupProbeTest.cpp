/*
 * Checks the start-up probe, which turns the state of a game instance into a small JSON verdict, a
 * log line and an exit code. Most cases call it in-process on an instance whose state fields are
 * set by hand, then compare the folder tree with what should exist. Where the game binary is
 * available, two more tests start it as a process, one of them damaging a profile between two
 * runs. For a probe, exit code 0 means that a verdict was written, even a failing one, and 2 that
 * none was.
 */
#include "Korvanthel/World/KVStartupProbe.h"

#include "CoreUObject/GarbageCollection.h"

#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileStore.h"

#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
enum class EFolder
{
	Blocked,  // saving blocked at start-up
	Healthy,  // a clean start-up
	Restored, // the start-up fell back to an older snapshot
};

struct FProbeCase
{
	const char* Name;
	std::string Probe;
	EFolder Folder;
	std::string ExpectedFile; // empty: no file anywhere
	std::string ExpectedLog;
	int32 ExpectedExitCode;
};

// "Blocked", with a capital or a small b, passes when saving is blocked. The other accepted names
// pass only in the restored state: "Older" fails on a healthy start-up and on a blocked one. A
// name with a quote, slash or backslash, an empty name and one of 65 characters write nothing,
// while 64 characters are still accepted. The log line carries the name escaped, so a"b appears as
// a\"b.
const FProbeCase ProbeCases[] = {
	{"BlockedOnBlocked", "Blocked", EFolder::Blocked, R"({"pass":true,"blocked":true,"probe":"Blocked"})",
		"KRVL_PROBE Blocked: PASS", 0},
	{"LowerCaseOnBlocked", "blocked", EFolder::Blocked, R"({"pass":true,"blocked":true,"probe":"blocked"})",
		"KRVL_PROBE blocked: PASS", 0},
	{"BlockedOnHealthy", "Blocked", EFolder::Healthy, R"({"pass":false,"blocked":false,"probe":"Blocked"})",
		"KRVL_PROBE Blocked: FAIL", 0},
	{"OtherOnRestored", "Older_gen-2", EFolder::Restored, R"({"pass":true,"blocked":false,"probe":"Older_gen-2"})",
		"KRVL_PROBE Older_gen-2: PASS", 0},
	{"OtherOnHealthy", "Older", EFolder::Healthy, R"({"pass":false,"blocked":false,"probe":"Older"})",
		"KRVL_PROBE Older: FAIL", 0},
	{"OtherOnBlocked", "Older", EFolder::Blocked, R"({"pass":false,"blocked":true,"probe":"Older"})",
		"KRVL_PROBE Older: FAIL", 0},
	{"Quote", "a\"b", EFolder::Blocked, "", R"(KRVL_PROBE a\"b: FAIL)", 2},
	{"ClimbsOut", "../x", EFolder::Blocked, "", "KRVL_PROBE ../x: FAIL", 2},
	{"Slash", "x/y", EFolder::Healthy, "", "KRVL_PROBE x/y: FAIL", 2},
	{"Backslash", "x\\y", EFolder::Healthy, "", R"(KRVL_PROBE x\\y: FAIL)", 2},
	{"Empty", "", EFolder::Blocked, "", "KRVL_PROBE : FAIL", 2},
	{"Longest", std::string(64, 'n'), EFolder::Healthy,
		R"({"pass":false,"blocked":false,"probe":")" + std::string(64, 'n') + "\"}",
		"KRVL_PROBE " + std::string(64, 'n') + ": FAIL", 0},
	{"TooLong", std::string(65, 'n'), EFolder::Blocked, "", "KRVL_PROBE " + std::string(65, 'n') + ": FAIL", 2},
};

// Binary mode keeps the comparison byte for byte, so even a trailing line end would not match. A
// missing file reads as an empty string.
std::string ReadBytes(const std::string& Path)
{
	std::ifstream In(Path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

class FKVStartupProbeTest : public testing::Test
{
protected:
	void SetUp() override
	{
		KVRegisterModule();
		ASSERT_TRUE(Root.IsValid());
		ProfileDir = Root.NativePath() + "/Automation";
		std::filesystem::create_directories(ProfileDir);
		Instance = NewGameInstanceObject(nullptr);
		// Rooting keeps the garbage collector from taking the instance while a test uses it.
		// TearDown undoes this before it shuts the object system down.
		Instance->AddToRoot();
		Instance->SaveDir = FString::FromUtf8(ProfileDir);
		Instance->bAutomation = true;
	}
	void TearDown() override
	{
		Instance->RemoveFromRoot();
		ShutdownObjectSystem();
	}

	// Sets the state by hand, without a real start-up. Restored leaves saving unblocked and
	// differs from Healthy only by the notice text.
	void Prepare(EFolder Folder)
	{
		Instance->bSaveBlocked = Folder == EFolder::Blocked;
		Instance->Notice = Folder == EFolder::Restored ? FString(FKVProfileStore::RecoveredNotice) : FString();
	}

	FKVTestFolder Root;
	std::string ProfileDir;
	UKVGameInstance* Instance = nullptr;
};

class FKVStartupProbeTableTest : public FKVStartupProbeTest, public testing::WithParamInterface<FProbeCase>
{
};

TEST_P(FKVStartupProbeTableTest, WritesTheVerdictOrNothing)
{
	const FProbeCase& Case = GetParam();
	Prepare(Case.Folder);
	const FKVProbeOutcome Outcome = RunStartupProbe(*Instance, FString::FromUtf8(Case.Probe));
	EXPECT_EQ(Outcome.LogLine.ToUtf8(), Case.ExpectedLog);
	EXPECT_EQ(Outcome.ExitCode, Case.ExpectedExitCode);
	EXPECT_EQ(Outcome.bWritten, !Case.ExpectedFile.empty());
	const auto Picture = ReadFolderPicture(Root.NativePath());
	if (Case.ExpectedFile.empty())
	{
		// Nothing anywhere under the root, not even the Evidence folder.
		EXPECT_EQ(Picture.size(), 1u);
		EXPECT_EQ(Picture.count("Automation/"), 1u);
		return;
	}
	const std::string Path = ProfileDir + "/Evidence/probe-" + Case.Probe + ".json";
	EXPECT_EQ(Outcome.FilePath.ToUtf8(), Path);
	EXPECT_EQ(ReadBytes(Path), Case.ExpectedFile);
	EXPECT_EQ(Picture.size(), 3u); // Automation/, Automation/Evidence/ and the verdict
}

INSTANTIATE_TEST_SUITE_P(Table, FKVStartupProbeTableTest, testing::ValuesIn(ProbeCases),
	[](const testing::TestParamInfo<FProbeCase>& Info) { return std::string(Info.param.Name); });

// The name is valid and the state would pass, but a folder sits where the verdict file belongs, so
// the write can't succeed. That has to give exit code 2 and a FAIL line, and the folder must still
// be there afterwards.
TEST_F(FKVStartupProbeTest, ADirectoryAtTheProbePathFailsWithoutAVerdict)
{
	Prepare(EFolder::Blocked);
	const std::string Path = ProfileDir + "/Evidence/probe-Blocked.json";
	std::filesystem::create_directories(Path);
	const FKVProbeOutcome Outcome = RunStartupProbe(*Instance, TEXT("Blocked"));
	EXPECT_FALSE(Outcome.bWritten);
	EXPECT_EQ(Outcome.ExitCode, 2);
	EXPECT_EQ(Outcome.LogLine, FString(TEXT("KRVL_PROBE Blocked: FAIL")));
	EXPECT_TRUE(std::filesystem::is_directory(Path));
}

TEST_F(FKVStartupProbeTest, AnInstanceWithoutAFolderWritesNothing)
{
	// With no folder to write to, the probe must not fall back to another place: the root still
	// holds only the folder made in SetUp.
	Instance->SaveDir = FString();
	Prepare(EFolder::Blocked);
	const FKVProbeOutcome Outcome = RunStartupProbe(*Instance, TEXT("Blocked"));
	EXPECT_FALSE(Outcome.bWritten);
	EXPECT_EQ(Outcome.ExitCode, 2);
	EXPECT_EQ(ReadFolderPicture(Root.NativePath()).size(), 1u);
}

#ifdef KV_GAME_BINARY
// The real executable, headless, on a profile root of its own.
class FKVStartupProbeProcessTest : public testing::Test
{
protected:
	// Paths are quoted for the shell, but Switches is pasted in unquoted so that it can hold
	// several switches; the shell interprets whatever it contains. Each run replaces out.txt. When
	// the command did not exit normally the result is -1, which no exit code can equal.
	int RunGame(const std::string& Switches)
	{
		const std::string Command = std::string("SDL_AUDIODRIVER=dummy '") + KV_GAME_BINARY
			+ "' -KRVLAutoTest -NoRender -Unpaced -KRVLSaveRoot='" + Root.NativePath() + "' " + Switches + " >'"
			+ Root.NativePath() + "/out.txt' 2>&1";
		const int Status = std::system(Command.c_str());
		return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
	}
	std::string Output() const { return ReadBytes(Root.NativePath() + "/out.txt"); }

	FKVTestFolder Root;
};

TEST_F(FKVStartupProbeProcessTest, ADamagedEpochBlocksAndTheProbeSaysSo)
{
	ASSERT_TRUE(Root.IsValid());
	// This run lays down a real profile, so that there is a commit.epoch to damage.
	ASSERT_EQ(RunGame("-ExitAfterFrames=3"), 0) << Output();
	const std::string Epoch = Root.NativePath() + "/Automation/commit.epoch";
	ASSERT_TRUE(std::filesystem::exists(Epoch));
	FKVTestFolder::WriteFile(Epoch, "not an epoch");

	EXPECT_EQ(RunGame("-KRVLProbe=Blocked -ExitAfterFrames=600"), 0) << Output();
	EXPECT_EQ(ReadBytes(Root.NativePath() + "/Automation/Evidence/probe-Blocked.json"),
		R"({"pass":true,"blocked":true,"probe":"Blocked"})");
	EXPECT_NE(Output().find("KRVL_PROBE Blocked: PASS"), std::string::npos) << Output();
	// The frame limit only stops a probe that doesn't end the game. The absence of its message
	// shows that the probe ended the run first.
	EXPECT_EQ(Output().find("Exit after 600 frames"), std::string::npos) << Output();
}

TEST_F(FKVStartupProbeProcessTest, AnUnsafeNameExitsNonZeroAndWritesNoVerdict)
{
	ASSERT_TRUE(Root.IsValid());
	EXPECT_EQ(RunGame("-KRVLProbe=../x -ExitAfterFrames=600"), 2) << Output();
	EXPECT_FALSE(std::filesystem::exists(Root.NativePath() + "/Automation/Evidence"));
	EXPECT_FALSE(std::filesystem::exists(Root.NativePath() + "/Automation/x.json"));
	EXPECT_FALSE(std::filesystem::exists(Root.NativePath() + "/x.json"));
	EXPECT_NE(Output().find("KRVL_PROBE ../x: FAIL"), std::string::npos) << Output();
}
#endif
} // namespace
