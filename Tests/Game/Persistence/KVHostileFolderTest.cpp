#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/Logging.h"

#include "Korvanthel/Data/KVProfile.h"

#include "Game/Support/KVStoreTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// A profile folder that someone made hostile: a FIFO where the game opens a file, a symbolic link where it
// writes, a directory in the way, a folder without write permission. Every start must end on its own with a
// clear log line, and nothing outside the store's own files may change, link targets included. The same table
// runs against the store in this process and against the real executable.

namespace
{
using KVStoreTestSupport::FStoreTest;

constexpr const char* LockRefusedText =
	"Otro proceso esta usando este perfil, o la carpeta no permite escribir. Cierra esa instancia antes de abrir otra.";
constexpr const char* PreferencesRecoveredNotice =
	"Ajustes danados: recuperados ajustes seguros. Tu inventario y expedicion no se han modificado.";
constexpr const char* VictimBytes = "bytes of a file outside the profile folder";
constexpr int ExecutableWaitLimitSeconds = 60; // a guard against a hang, not a pace

// What a successful start or save may write in the profile folder; everything else must stay as it was.
const std::set<std::string> StoreWrittenNames = {"profile.lock", "current.kvs", "previous.kvs", "older.kvs",
	"current.kvs.writing", "commit.epoch", "commit.epoch.writing", "events.jsonl"};

// Every entry under Root, links not followed: "D" for a folder, "P" for a FIFO, "L:<target>" for a link,
// "F:<bytes>" for a file. A FIFO is never opened.
std::map<std::string, std::string> EntriesOf(const std::string& Root)
{
	std::map<std::string, std::string> Entries;
	std::error_code Error;
	for (std::filesystem::recursive_directory_iterator It(Root, Error), End; !Error && It != End; It.increment(Error))
	{
		const std::string Relative = It->path().lexically_relative(Root).string();
		const std::filesystem::file_status Status = It->symlink_status();
		if (std::filesystem::is_symlink(Status))
		{
			Entries[Relative] = "L:" + std::filesystem::read_symlink(It->path()).string();
		}
		else if (std::filesystem::is_directory(Status))
		{
			Entries[Relative] = "D";
		}
		else if (std::filesystem::is_fifo(Status))
		{
			Entries[Relative] = "P";
		}
		else
		{
			std::ifstream In(It->path(), std::ios::binary);
			Entries[Relative] =
				"F:" + std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
		}
	}
	return Entries;
}

constexpr const char* PlayerPrefix = "root/Player/";
constexpr size_t PlayerPrefixLength = 12;

// The entries outside the store's own files in root/Player/ and outside the test's own logs/.
std::map<std::string, std::string> OutsideTheStore(std::map<std::string, std::string> Entries)
{
	for (auto It = Entries.begin(); It != Entries.end();)
	{
		const std::string& Name = It->first;
		const bool bPlayer = Name.rfind(PlayerPrefix, 0) == 0;
		const bool bStoreFile = bPlayer
			&& (StoreWrittenNames.count(Name.substr(PlayerPrefixLength)) > 0
				|| Name.rfind("root/Player/Reports", 0) == 0);
		It = bStoreFile || Name.rfind("logs", 0) == 0 ? Entries.erase(It) : std::next(It);
	}
	return Entries;
}

enum class EStart
{
	Fresh,        // nothing saved yet
	SavedProfile, // an earlier start created and saved a profile
};

struct FHostileCase
{
	const char* Name;
	EStart Start;
	const char* Entry;   // inside Player/; empty for the folder itself
	char Kind;           // 'P' FIFO, 'L' link to the victim outside, 'D' directory, 'R' read-only folder
	const char* LogText; // a line of the start's log must hold it; empty when the start is clean
	const char* SaveError;
	const char* Notice;
	bool bSaveAfterStart; // the in-process run saves once more, through the hostile entry
	const char* SaveAfterError;
};

const FHostileCase HostileCases[] = {
	{"FifoLock", EStart::Fresh, "profile.lock", 'P', "it is not a regular file", LockRefusedText, "", false, ""},
	{"FifoPreferences", EStart::SavedProfile, "preferences.json", 'P', "it is not a regular file", "",
		PreferencesRecoveredNotice, true, ""},
	{"LinkLock", EStart::SavedProfile, "profile.lock", 'L', "it is a symbolic link", LockRefusedText, "", false, ""},
	{"LinkStagedSnapshot", EStart::SavedProfile, "current.kvs.writing", 'L', "it is a symbolic link", "", "", true, ""},
	{"LinkStagedEpoch", EStart::Fresh, "commit.epoch.writing", 'L', "", "", "", true, ""},
	{"LinkEpoch", EStart::SavedProfile, "commit.epoch", 'L', "it is a symbolic link",
		"No se pudo leer el registro de transaccion. Archivos preservados.", "", false, ""},
	{"DirectoryLock", EStart::Fresh, "profile.lock", 'D', "Is a directory", LockRefusedText, "", false, ""},
	{"DirectoryPreferences", EStart::SavedProfile, "preferences.json", 'D', "it is a directory", "",
		PreferencesRecoveredNotice, false, ""},
	{"DirectoryStagedSnapshot", EStart::SavedProfile, "current.kvs.writing", 'D', "it is a directory", "", "", true,
		"No se pudo escribir el nuevo guardado."},
	{"DirectoryStagedEpoch", EStart::Fresh, "commit.epoch.writing", 'D', "a directory is in the way",
		"Guardado completo en espera; no se pudo publicar su transaccion. Archivos preservados.", "", false, ""},
	{"DirectoryCurrent", EStart::Fresh, "current.kvs", 'D', "it is a directory",
		"Falta el registro de transaccion; no se arriesga un retroceso de inventario.", "", false, ""},
	{"ReadOnlyFolder", EStart::SavedProfile, "", 'R', "", "", "", false, ""},
};

class FKVHostileFolderTest : public FStoreTest, public testing::WithParamInterface<FHostileCase>
{
protected:
	void TearDown() override
	{
		if (!ReadOnlyFolder.empty())
		{
			chmod(ReadOnlyFolder.c_str(), 0755);
		}
		FStoreTest::TearDown();
	}

	std::string Root() const { return Dir("root"); }
	std::string Player() const { return Root() + "/Player"; }
	std::string Victim() const { return Dir("outside") + "/victim.bin"; }

	FKVStartupEnvironment EnvironmentOf() const
	{
		FKVStartupEnvironment Environment;
		Environment.CommandLine = FString::FromUtf8("-KRVLSaveRoot=\"" + Root() + "\"");
		Environment.ProjectSavedDir = FString::FromUtf8(Dir("project") + "/");
		return Environment;
	}

	// The folder as the row has it before the start under test.
	void Prepare(const FHostileCase& Case)
	{
		FKVTestFolder::WriteFile(Victim(), VictimBytes);
		std::filesystem::create_directories(Player());
		if (Case.Start == EStart::SavedProfile)
		{
			UKVGameInstance* const Earlier = NewStore("");
			FKVLogCapture Quiet;
			Earlier->StartUp(EnvironmentOf());
			ASSERT_FALSE(Earlier->bSaveBlocked) << Earlier->SaveError.ToUtf8();
			Earlier->Shutdown();
		}
		const std::string Entry = Player() + "/" + Case.Entry;
		std::error_code Ignored;
		if (*Case.Entry != '\0')
		{
			std::filesystem::remove(Entry, Ignored);
		}
		switch (Case.Kind)
		{
			case 'P':
				ASSERT_EQ(mkfifo(Entry.c_str(), 0644), 0);
				break;
			case 'L':
				ASSERT_EQ(symlink(Victim().c_str(), Entry.c_str()), 0);
				break;
			case 'D':
				ASSERT_EQ(mkdir(Entry.c_str(), 0755), 0);
				break;
			case 'R':
				ReadOnlyFolder = Player();
				ASSERT_EQ(chmod(Player().c_str(), 0555), 0);
				break;
			default:
				FAIL() << "unknown kind";
		}
	}

	// The hostile entry is still what it was, unless a save that went through replaced a staged path.
	void ExpectEntryKept(const FHostileCase& Case, const std::map<std::string, std::string>& After) const
	{
		if (*Case.Entry == '\0')
		{
			return;
		}
		const auto Found = After.find(PlayerPrefix + std::string(Case.Entry));
		const std::string Expected = Case.Kind == 'L' ? "L:" + Victim() : std::string(1, Case.Kind);
		if (Found != After.end() && Found->second.rfind(Expected, 0) == 0)
		{
			return;
		}
		const bool bStaged = std::string(Case.Entry).find(".writing") != std::string::npos;
		EXPECT_TRUE(bStaged && Case.Kind != 'D')
			<< "the entry at " << Case.Entry
			<< " was changed: " << (Found != After.end() ? Found->second : std::string("(gone)"));
	}

	std::string ReadOnlyFolder;
};

TEST_P(FKVHostileFolderTest, TheStoreEndsItsStartClearlyAndWritesNothingOutsideItsFiles)
{
	const FHostileCase& Case = GetParam();
	Prepare(Case);
	const std::map<std::string, std::string> Before = EntriesOf(Dir(""));

	UKVGameInstance* const Game = NewStore("");
	FKVLogCapture Log;
	Game->StartUp(EnvironmentOf());
	if (*Case.LogText != '\0')
	{
		EXPECT_NE(Log.AllText().find(Case.LogText), std::string::npos) << Log.AllText();
	}
	EXPECT_EQ(Game->SaveError.ToUtf8(), Case.SaveError);
	EXPECT_EQ(Game->bSaveBlocked, *Case.SaveError != '\0');
	EXPECT_EQ(Game->Notice.ToUtf8(), Case.Notice);
	ASSERT_NE(Game->Profile, nullptr);
	if (Case.bSaveAfterStart)
	{
		EXPECT_EQ(Game->SaveProfile(false), *Case.SaveAfterError == '\0');
		EXPECT_EQ(Game->SaveError.ToUtf8(), Case.SaveAfterError);
	}
	Game->Shutdown();

	const std::map<std::string, std::string> After = EntriesOf(Dir(""));
	EXPECT_EQ(OutsideTheStore(After), OutsideTheStore(Before));
	ExpectEntryKept(Case, After);
}

// Runs the game executable on the row's folder; false when it had to be killed.
bool RunGame(const std::string& Root, const std::string& OutputPath, int& OutExitCode)
{
	const std::string SaveRoot = "-KRVLSaveRoot=" + Root;
	const char* const Arguments[] = {KV_GAME_EXECUTABLE, "-NoRender", "-Unpaced", "-ExitAfterFrames=30",
		SaveRoot.c_str(), nullptr};
	posix_spawn_file_actions_t Actions;
	posix_spawn_file_actions_init(&Actions);
	posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, OutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	posix_spawn_file_actions_adddup2(&Actions, STDOUT_FILENO, STDERR_FILENO);
	pid_t Child = -1;
	const int Spawned =
		posix_spawn(&Child, KV_GAME_EXECUTABLE, &Actions, nullptr, const_cast<char* const*>(Arguments), environ);
	posix_spawn_file_actions_destroy(&Actions);
	if (Spawned != 0)
	{
		return false;
	}
	const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ExecutableWaitLimitSeconds);
	int Status = 0;
	while (waitpid(Child, &Status, WNOHANG) == 0)
	{
		if (std::chrono::steady_clock::now() > Deadline)
		{
			kill(Child, SIGKILL);
			waitpid(Child, &Status, 0);
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	OutExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
	return true;
}

TEST_P(FKVHostileFolderTest, TheGameEndsWithinItsFramesAndWritesNothingOutsideItsFiles)
{
	const FHostileCase& Case = GetParam();
	Prepare(Case);
	std::filesystem::create_directories(Dir("logs"));
	const std::string Output = Dir("logs") + "/game-output.txt";
	const std::map<std::string, std::string> Before = EntriesOf(Dir(""));

	int ExitCode = -1;
	ASSERT_TRUE(RunGame(Root(), Output, ExitCode)) << "the game did not end within its frames";
	EXPECT_EQ(ExitCode, 0);
	std::ifstream In(Output);
	const std::string Log((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
	EXPECT_NE(Log.find("Engine shutting down after 30 frames"), std::string::npos) << Log;
	if (*Case.LogText != '\0')
	{
		EXPECT_NE(Log.find(Case.LogText), std::string::npos) << Log;
	}
	if (*Case.SaveError != '\0' && std::string(Case.SaveError) == LockRefusedText)
	{
		EXPECT_NE(Log.find("KRVL profile lock refused"), std::string::npos) << Log;
	}

	const std::map<std::string, std::string> After = EntriesOf(Dir(""));
	EXPECT_EQ(OutsideTheStore(After), OutsideTheStore(Before));
	EXPECT_EQ(KVStoreTestSupport::ReadBytes(Victim()), VictimBytes);
	ExpectEntryKept(Case, After);
}

INSTANTIATE_TEST_SUITE_P(Table, FKVHostileFolderTest, testing::ValuesIn(HostileCases),
	[](const testing::TestParamInfo<FHostileCase>& Info) { return std::string(Info.param.Name); });
} // namespace
