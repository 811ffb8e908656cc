/*
 * Runs table scenarios against the game and reports the results. DriverMain reads the options and
 * the table, passes each chosen scenario to RunScenario, and prints one line per result and, if
 * asked, a report from FormatJUnit. FScenarioRunner makes a fresh root folder and carries out the
 * steps in order up to the first failure; later steps see the files and the last output that
 * earlier ones left. A process step stamps its evidence files, starts the game, waits for an exit
 * or a marker, then judges the output, exit code and evidence.
 */
#include "DriverRun.h"

#include "DriverEvidence.h"
#include "DriverVerdict.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; it is passed to posix_spawn so that the game
// inherits the driver's environment.
extern char** environ;

namespace KVDriver
{
namespace
{
constexpr int PollIntervalMs = 10;
constexpr const char* StartupBlockedTag = "KRVL_AUTOMATION_STARTUP_BLOCKED";
constexpr const char* EvidenceFailedTag = "KRVL_EVIDENCE_FAILED";

using FClock = std::chrono::steady_clock;

// Uses the steady clock, so time-outs and durations are not moved by a change of the system time.
double SecondsSince(FClock::time_point Start)
{
	return std::chrono::duration<double>(FClock::now() - Start).count();
}

// Joins Root and a checked relative path, refusing a link anywhere on the way (a link could lead out of the
// root). The last part may be missing; a link there is refused too.
bool ResolveInRoot(const std::string& Root, const std::string& Relative, std::string& OutPath, std::string& OutError)
{
	if (!IsSafeRelativePath(Relative))
	{
		OutError = "unsafe path " + Relative;
		return false;
	}
	std::string Path = Root;
	// Each pass adds one path part and tests the prefix built so far: for "a/b.json" first Root/a,
	// then Root/a/b.json. Root itself is not tested.
	size_t Start = 0;
	while (true)
	{
		const size_t Slash = Relative.find('/', Start);
		Path += "/" + Relative.substr(Start, Slash == std::string::npos ? std::string::npos : Slash - Start);
		struct stat Info = {};
		// lstat looks at the link itself where stat would follow it. A failing lstat counts as no
		// link, which lets parts that do not exist yet pass.
		if (lstat(Path.c_str(), &Info) == 0 && S_ISLNK(Info.st_mode))
		{
			OutError = Path + " is a link";
			return false;
		}
		if (Slash == std::string::npos)
		{
			break;
		}
		Start = Slash + 1;
	}
	OutPath = Path;
	return true;
}

bool WriteWholeFile(const std::string& Path, const std::string& Bytes, std::string& OutError)
{
	// O_NOFOLLOW makes the open fail when the last part is a link. O_TRUNC empties an existing
	// file at once, so a later failure leaves it incomplete.
	const int File = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
	if (File < 0)
	{
		OutError = "cannot write " + Path + ": " + std::strerror(errno);
		return false;
	}
	size_t Done = 0;
	while (Done < Bytes.size())
	{
		const ssize_t Wrote = write(File, Bytes.data() + Done, Bytes.size() - Done);
		if (Wrote <= 0)
		{
			close(File);
			OutError = "short write to " + Path;
			return false;
		}
		Done += static_cast<size_t>(Wrote);
	}
	// Some file systems report a failed write only at close, so its result counts too.
	if (close(File) != 0)
	{
		OutError = "cannot close " + Path;
		return false;
	}
	return true;
}

// What a file looked like before a process ran, so the verdict can tell a file this process wrote from one
// an earlier process left.
struct FFileStamp
{
	bool bExists = false;
	dev_t Device = 0;
	ino_t Inode = 0;
	off_t Size = 0;
	long long ModifiedNs = 0;

	static FFileStamp Of(const std::string& Path)
	{
		FFileStamp Stamp;
		struct stat Info = {};
		if (lstat(Path.c_str(), &Info) == 0)
		{
			Stamp.bExists = true;
			Stamp.Device = Info.st_dev;
			Stamp.Inode = Info.st_ino;
			Stamp.Size = Info.st_size;
			Stamp.ModifiedNs = static_cast<long long>(Info.st_mtim.tv_sec) * 1000000000ll + Info.st_mtim.tv_nsec;
		}
		return Stamp;
	}

	// A file rewritten with the same bytes still differs by its modification time, and one
	// replaced by a rename usually by its inode as well. The caller takes equal stamps to mean
	// that the process did not write the file.
	bool operator==(const FFileStamp& Other) const
	{
		return bExists == Other.bExists && Device == Other.Device && Inode == Other.Inode && Size == Other.Size
			&& ModifiedNs == Other.ModifiedNs;
	}
};

// Lets a marker file end in a newline or blanks; blanks at the start stay and count in the
// comparison.
std::string TrimEnd(std::string Text)
{
	while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t' || Text.back() == '\r' || Text.back() == '\n'))
	{
		Text.pop_back();
	}
	return Text;
}

// A marker counts only once it reads whole: a missing, torn or not yet matching file is "not yet".
bool IsMarkerReady(const std::string& Path, const FMarker& Marker)
{
	std::string Bytes;
	std::string Text;
	std::string Error;
	if (!ReadFileCapped(Path, Bytes, Error))
	{
		return false;
	}
	// With neither a text nor a member asked for, a readable file is enough, even an empty one.
	// Otherwise Text takes precedence, and Member is looked at only when Text is empty.
	if (Marker.Text.empty() && Marker.Member.empty())
	{
		return true;
	}
	if (!DecodeEvidenceText(Bytes, EEvidenceEncoding::Auto, Text, Error))
	{
		return false;
	}
	if (!Marker.Text.empty())
	{
		return TrimEnd(Text) == Marker.Text;
	}
	FJson Object;
	return ParseObject(Text, Object, Error) && Object.contains(Marker.Member) && Object[Marker.Member] == Marker.Equals;
}

// SIGKILL cannot be caught, and waiting afterwards keeps the child from staying a zombie. Only
// Child is signalled, not processes it may have started.
void KillAndReap(pid_t Child)
{
	kill(Child, SIGKILL);
	int Status = 0;
	while (waitpid(Child, &Status, 0) < 0 && errno == EINTR)
	{
	}
}

// Switches as a report shows them: separated by blanks, a switch that is empty or holds a blank, a quote or a
// backslash in double quotes with its quotes and backslashes escaped.
std::string JoinSwitches(const std::vector<std::string>& Switches)
{
	std::string Joined;
	for (const std::string& Switch : Switches)
	{
		Joined += Joined.empty() ? "" : " ";
		if (!Switch.empty() && Switch.find_first_of(" \t\"\\") == std::string::npos)
		{
			Joined += Switch;
			continue;
		}
		// Backslashes are escaped along with quotes so that the quoted form stays unambiguous; an
		// empty switch shows as a bare pair of quotes instead of vanishing.
		Joined += '"';
		for (const char Char : Switch)
		{
			Joined += (Char == '"' || Char == '\\') ? std::string("\\") + Char : std::string(1, Char);
		}
		Joined += '"';
	}
	return Joined;
}

// Expects the raw value from waitpid, which packs the exit code or the signal; the macros unpack
// it. An exit with code 3 reads "exit code 3".
std::string DescribeStatus(int Status)
{
	if (WIFEXITED(Status))
	{
		return "exit code " + std::to_string(WEXITSTATUS(Status));
	}
	if (WIFSIGNALED(Status))
	{
		return "signal " + std::to_string(WTERMSIG(Status)) + " (" + strsignal(WTERMSIG(Status)) + ")";
	}
	return "status " + std::to_string(Status);
}

// Carries one scenario from an empty folder to a verdict. It keeps references to the scenario and
// the options, so both must outlive it, and Run must come before RecordScreenshots because it sets
// Root.
class FScenarioRunner
{
public:
	FScenarioRunner(const FScenario& InScenario, const FRunOptions& InOptions)
		: Scenario(InScenario)
		, Options(InOptions)
	{
	}

	// Returns false with Message set at the first failure. Result is filled as the steps go, so
	// what was recorded before a failure stays in it.
	bool Run(FScenarioResult& Result)
	{
		Recorded = &Result;
		Folder = Options.WorkDir + "/" + Scenario.Name;
		Root = Folder + "/root";
		std::error_code Error;
		// Leftovers of an earlier run go first. create_directories returns false for a folder that
		// already exists, so a root that survived the removal is a failure as well.
		std::filesystem::remove_all(Folder, Error);
		if (Error || !std::filesystem::create_directories(Root, Error))
		{
			return Fail("cannot make a fresh root at " + Root);
		}
		int StepNumber = 0;
		for (const FStep& Step : Scenario.Steps)
		{
			Where = "step " + std::to_string(++StepNumber);
			if (!RunStep(Step, Result))
			{
				return false;
			}
		}
		// An empty list turns this test off; it does not ask for an empty root. Both lists are
		// sorted because directory order is unspecified. If the root cannot be listed, Entries
		// stays empty and the comparison fails.
		if (!Scenario.RootOnly.empty())
		{
			std::vector<std::string> Entries;
			for (const auto& Entry : std::filesystem::directory_iterator(Root, Error))
			{
				Entries.push_back(Entry.path().filename().string());
			}
			std::sort(Entries.begin(), Entries.end());
			std::vector<std::string> Expected = Scenario.RootOnly;
			std::sort(Expected.begin(), Expected.end());
			if (Entries != Expected)
			{
				std::string Listed;
				for (const std::string& Entry : Entries)
				{
					Listed += (Listed.empty() ? "" : ", ") + Entry;
				}
				Where = "after the last step";
				return Fail("the root holds " + (Listed.empty() ? std::string("nothing") : Listed));
			}
		}
		return true;
	}

	// Every PNG left under the root (links not followed), in path order: its size from the IHDR chunk as a
	// "screenshot <path>" property, and the distinct sizes as "resolution" (the size the game really captured,
	// whatever its switches asked for).
	void RecordScreenshots(FScenarioResult& Result) const
	{
		std::vector<std::string> Paths;
		std::error_code Error;
		for (auto It = std::filesystem::recursive_directory_iterator(Root, Error);
			 !Error && It != std::filesystem::recursive_directory_iterator(); It.increment(Error))
		{
			const std::string Relative = std::filesystem::relative(It->path(), Root).string();
			if (It->symlink_status().type() == std::filesystem::file_type::regular && Relative.size() > 4
				&& Relative.compare(Relative.size() - 4, 4, ".png") == 0)
			{
				Paths.push_back(Relative);
			}
		}
		std::sort(Paths.begin(), Paths.end());
		std::vector<std::string> Sizes;
		for (const std::string& Relative : Paths)
		{
			std::ifstream File(Root + "/" + Relative, std::ios::binary);
			// In a PNG, 24 bytes reach to the end of the height: 8 of signature, 8 of chunk length
			// and type, 4 of width and 4 of height. The string then shrinks to what was read, so a
			// shorter file is passed on at its true length.
			std::string Head(24, '\0');
			File.read(Head.data(), static_cast<std::streamsize>(Head.size()));
			Head.resize(static_cast<size_t>(File.gcount()));
			uint32_t Width = 0;
			uint32_t Height = 0;
			if (!ReadPngSize(Head, Width, Height))
			{
				Result.Properties.emplace_back("screenshot " + Relative, "not a PNG");
				continue;
			}
			const std::string Size = std::to_string(Width) + "x" + std::to_string(Height);
			Result.Properties.emplace_back("screenshot " + Relative, Size);
			if (std::find(Sizes.begin(), Sizes.end(), Size) == Sizes.end())
			{
				Sizes.push_back(Size);
			}
		}
		if (!Sizes.empty())
		{
			std::string Joined;
			for (const std::string& Size : Sizes)
			{
				Joined += (Joined.empty() ? "" : ", ") + Size;
			}
			Result.Properties.emplace_back("resolution", Joined);
		}
	}

	std::string Message;

private:
	// Always returns false, so that a caller can write return Fail(...) or Condition || Fail(...).
	// Where names the step in progress and is empty while the root is being made.
	bool Fail(const std::string& Text)
	{
		Message = Where.empty() ? Text : Where + ": " + Text;
		return false;
	}

	// First turns the step's path into a checked full path, from the fixtures folder or the root,
	// and then acts on the step's kind. Run and Verify skip this, as they do not use Path.
	bool RunStep(const FStep& Step, FScenarioResult& Result)
	{
		std::string Path;
		std::string To;
		std::string Error;
		std::string Bytes;
		const bool bFixtureSource =
			Step.bFromFixture && (Step.Kind == EStepKind::Copy || Step.Kind == EStepKind::CopyTree);
		if (bFixtureSource && !ResolveFixture(Step.Path, Path, Error))
		{
			return Fail(Error);
		}
		if (!bFixtureSource && Step.Kind != EStepKind::Run && Step.Kind != EStepKind::Verify
			&& !ResolveInRoot(Root, Step.Path, Path, Error))
		{
			return Fail(Error);
		}
		switch (Step.Kind)
		{
			case EStepKind::Run:
				++Result.Processes;
				return RunProcess(Step, Result.Processes);
			case EStepKind::Copy:
				// Chained so that the first call to fail has filled Error, and the target is not
				// written unless the source was read whole.
				if (!ResolveInRoot(Root, Step.To, To, Error) || !ReadFileCapped(Path, Bytes, Error)
					|| !MakeParents(To, Error) || !WriteWholeFile(To, Bytes, Error))
				{
					return Fail("copy: " + Error);
				}
				return true;
			case EStepKind::CopyTree:
				if (!ResolveInRoot(Root, Step.To, To, Error) || !CopyTree(Path, To, Error))
				{
					return Fail("copy_tree: " + Error);
				}
				return true;
			case EStepKind::MakeDirectory:
			{
				std::error_code Made;
				std::filesystem::create_directories(Path, Made);
				// The end state decides, not the error code, so a folder that already exists
				// passes.
				return std::filesystem::is_directory(Path) || Fail("make_directory: cannot make " + Step.Path);
			}
			case EStepKind::Remove:
			{
				std::error_code Removed;
				std::filesystem::remove_all(Path, Removed);
				// symlink_status does not follow links, so a dangling link would still count as
				// present. A path that was missing from the start passes.
				return (!Removed && !std::filesystem::exists(std::filesystem::symlink_status(Path)))
					|| Fail("remove: cannot remove " + Step.Path);
			}
			case EStepKind::ExpectEntries:
				return ExpectEntries(Path, Step);
			case EStepKind::Verify:
			{
				// A verdict answers with a fault text, empty for success. LastOutput holds the
				// output of the latest process, or nothing when none has run.
				const FVerdictFunction Function = FindVerdict(Step.VerdictName);
				if (Function == nullptr)
				{
					return Fail("verify: no verdict named " + Step.VerdictName);
				}
				const FVerdictContext Context{Root, Options.FixturesDir, Step.VerdictArgs, LastOutput};
				const std::string Fault = Function(Context);
				return Fault.empty() || Fail("verify " + Step.VerdictName + ": " + Fault);
			}
			case EStepKind::Overwrite:
				return WriteWholeFile(Path, Step.Text, Error) || Fail("overwrite: " + Error);
			case EStepKind::InvertByte:
			{
				if (!ReadFileCapped(Path, Bytes, Error))
				{
					return Fail("invert_byte: " + Error);
				}
				const long long Size = static_cast<long long>(Bytes.size());
				// A negative offset counts from the end: in a 100-byte file -1 becomes 99 and -100
				// becomes 0, while -101 and 100 are refused. An empty file refuses every offset.
				const long long Offset = Step.Offset < 0 ? Size + Step.Offset : Step.Offset;
				if (Offset < 0 || Offset >= Size)
				{
					return Fail("invert_byte: offset outside " + Step.Path);
				}
				// Flips all eight bits, 0x41 to 0xBE for example, so the byte is sure to change
				// while the file size stays the same.
				Bytes[static_cast<size_t>(Offset)] = static_cast<char>(~static_cast<unsigned char>(Bytes[Offset]));
				return WriteWholeFile(Path, Bytes, Error) || Fail("invert_byte: " + Error);
			}
			case EStepKind::Delete:
			{
				struct stat Info = {};
				if (lstat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode))
				{
					return Fail("delete: " + Step.Path + " is a directory");
				}
				return unlink(Path.c_str()) == 0 || errno == ENOENT || Fail("delete: cannot delete " + Step.Path);
			}
			case EStepKind::WaitUntilUtc:
				return WaitUntilUtc(Path, Step);
		}
		return Fail("unknown step");
	}

	// A fixture path is checked like a root path and read from the fixtures folder; links are refused there too.
	bool ResolveFixture(const std::string& Relative, std::string& OutPath, std::string& OutError) const
	{
		if (Options.FixturesDir.empty())
		{
			OutError = "no fixtures folder was given (--fixtures) for " + Relative;
			return false;
		}
		return ResolveInRoot(Options.FixturesDir, Relative, OutPath, OutError);
	}

	static bool MakeParents(const std::string& Path, std::string& OutError)
	{
		const std::filesystem::path Parent = std::filesystem::path(Path).parent_path();
		std::error_code Made;
		std::filesystem::create_directories(Parent, Made);
		if (!std::filesystem::is_directory(Parent))
		{
			OutError = "cannot make " + Parent.string();
			return false;
		}
		return true;
	}

	// Every file and folder under From, into To (made with its parents); a link anywhere in From is refused.
	static bool CopyTree(const std::string& From, const std::string& To, std::string& OutError)
	{
		std::error_code Error;
		if (!std::filesystem::is_directory(std::filesystem::symlink_status(From)))
		{
			OutError = From + " is not a folder";
			return false;
		}
		std::filesystem::create_directories(To, Error);
		for (auto It = std::filesystem::recursive_directory_iterator(From, Error);
			 !Error && It != std::filesystem::recursive_directory_iterator(); It.increment(Error))
		{
			const std::filesystem::file_status Status = It->symlink_status();
			const std::string Target = To + "/" + std::filesystem::relative(It->path(), From).string();
			std::string Bytes;
			if (std::filesystem::is_symlink(Status))
			{
				OutError = It->path().string() + " is a link";
				return false;
			}
			// The walk meets a folder before its contents, so the folder for a file's copy is due
			// before the file itself comes up.
			if (std::filesystem::is_directory(Status))
			{
				std::filesystem::create_directories(Target, Error);
			}
			else if (!ReadFileCapped(It->path().string(), Bytes, OutError) || !WriteWholeFile(Target, Bytes, OutError))
			{
				return false;
			}
		}
		if (Error)
		{
			OutError = "cannot walk " + From + ": " + Error.message();
			return false;
		}
		return true;
	}

	// Compares names in one folder, not below it. bHasExactly is a flag of its own so that an
	// empty Exactly can demand an empty folder; Present and Absent are tested either way.
	bool ExpectEntries(const std::string& Folder, const FStep& Step)
	{
		if (Step.bHasExactly)
		{
			std::vector<std::string> Entries;
			std::error_code Error;
			for (const auto& Entry : std::filesystem::directory_iterator(Folder, Error))
			{
				Entries.push_back(Entry.path().filename().string());
			}
			if (Error)
			{
				return Fail("expect_entries: cannot list " + Step.Path);
			}
			std::sort(Entries.begin(), Entries.end());
			std::vector<std::string> Expected = Step.Exactly;
			std::sort(Expected.begin(), Expected.end());
			if (Entries != Expected)
			{
				std::string Listed;
				for (const std::string& Entry : Entries)
				{
					Listed += (Listed.empty() ? "" : ", ") + Entry;
				}
				return Fail(
					"expect_entries: " + Step.Path + " holds " + (Listed.empty() ? std::string("nothing") : Listed));
			}
		}
		for (const std::string& Entry : Step.Present)
		{
			if (!std::filesystem::exists(std::filesystem::symlink_status(Folder + "/" + Entry)))
			{
				return Fail("expect_entries: " + Step.Path + "/" + Entry + " is missing");
			}
		}
		for (const std::string& Entry : Step.Absent)
		{
			if (std::filesystem::exists(std::filesystem::symlink_status(Folder + "/" + Entry)))
			{
				return Fail("expect_entries: " + Step.Path + "/" + Entry + " exists");
			}
		}
		return true;
	}

	// Sleeps until a moment read from a JSON file: with a member of 1000, PlusSeconds 5 and the
	// clock at 1002, the target is 1005 and the wait 3 s. A target already past returns at once.
	// The file is parsed each time the step runs.
	bool WaitUntilUtc(const std::string& Path, const FStep& Step)
	{
		std::string Bytes;
		std::string Text;
		std::string Error;
		FJson Object;
		if (!ReadFileCapped(Path, Bytes, Error) || !DecodeEvidenceText(Bytes, EEvidenceEncoding::Auto, Text, Error)
			|| !ParseObject(Text, Object, Error))
		{
			return Fail("wait_until_utc: " + Error);
		}
		if (!Object.contains(Step.Member) || !Object[Step.Member].is_number())
		{
			return Fail("wait_until_utc: " + Step.Path + " has no number \"" + Step.Member + "\"");
		}
		const double Target = Object[Step.Member].get<double>() + Step.PlusSeconds;
		const double Now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
		// Written as a negated comparison so that a NaN is refused too. The limit keeps a far-off
		// value in the file from stalling the driver.
		if (!(Target - Now <= MaxUtcWaitSeconds))
		{
			return Fail("wait_until_utc: the receipt's time lies more than 900 s ahead");
		}
		if (Target > Now)
		{
			std::this_thread::sleep_for(std::chrono::duration<double>(Target - Now));
		}
		return true;
	}

	bool RunProcess(const FStep& Step, int Number)
	{
		// The output file lies beside the root, not in it, so it does not show up in checks of the
		// root's contents.
		const std::string OutputPath = Folder + "/process-" + std::to_string(Number) + ".out";
		std::vector<std::string> Argv = {Options.GamePath, AutoTestSwitch,
			Scenario.Render == ERenderMode::NoRender ? "-NoRender" : "-Offscreen"};
		if (!Step.bPaced)
		{
			Argv.push_back(UnpacedSwitch);
		}
		// The report shows the switches as the table writes them: "{root}" stays a token.
		std::vector<std::string> Shown(Argv.begin() + 1, Argv.end());
		Shown.push_back(std::string(SaveRootSwitch) + RootToken);
		Shown.insert(Shown.end(), Step.Args.begin(), Step.Args.end());
		Recorded->Properties.emplace_back("switches " + std::to_string(Number), JoinSwitches(Shown));
		Argv.push_back(std::string(SaveRootSwitch) + Root);
		// "{root}" in a switch stands for the scenario's save root, so a switch can name a file the row put there.
		for (std::string Arg : Step.Args)
		{
			// The search resumes after the inserted root, so a root path that itself contains the
			// token cannot make the loop run forever.
			for (size_t At = Arg.find(RootToken); At != std::string::npos; At = Arg.find(RootToken, At + Root.size()))
			{
				Arg.replace(At, std::strlen(RootToken), Root);
			}
			Argv.push_back(std::move(Arg));
		}

		// Stamps must be taken before the start, or a file left by an earlier process could not be
		// told from a new one. Before keeps the order of Step.Evidence and is read by the same
		// index later.
		std::vector<std::pair<std::string, FFileStamp>> Before;
		std::string Error;
		for (const FEvidenceCheck& Check : Step.Evidence)
		{
			std::string Path;
			if (!ResolveInRoot(Root, Check.Path, Path, Error))
			{
				return Fail(Error);
			}
			Before.emplace_back(Path, FFileStamp::Of(Path));
		}
		std::string MarkerPath;
		if (Step.bKillAtMarker && !ResolveInRoot(Root, Step.Marker.Path, MarkerPath, Error))
		{
			return Fail(Error);
		}

		// posix_spawn wants mutable pointers ended by a null. They point into the strings of Argv,
		// so Argv must not change from here until the start.
		std::vector<char*> RawArgv;
		for (std::string& Arg : Argv)
		{
			RawArgv.push_back(Arg.data());
		}
		RawArgv.push_back(nullptr);
		posix_spawn_file_actions_t Actions;
		posix_spawn_file_actions_init(&Actions);
		// The actions run in the child in the order added: input from /dev/null, output to the
		// file, then errors onto that same open file, so both streams share one position and do
		// not overwrite each other.
		posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_addopen(&Actions, 1, OutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		posix_spawn_file_actions_adddup2(&Actions, 1, 2);
		pid_t Child = 0;
		// posix_spawn takes the path as given, without a search of PATH, and returns the error
		// number instead of setting errno.
		const int SpawnError =
			posix_spawn(&Child, Options.GamePath.c_str(), &Actions, nullptr, RawArgv.data(), environ);
		posix_spawn_file_actions_destroy(&Actions);
		if (SpawnError != 0)
		{
			return Fail("cannot start " + Options.GamePath + ": " + std::strerror(SpawnError));
		}

		const FClock::time_point Start = FClock::now();
		const double Limit = Step.bKillAtMarker ? Step.Marker.TimeoutSeconds : Step.TimeoutSeconds;
		int Status = 0;
		bool bExited = false;
		bool bKilledAtMarker = false;
		// Each round looks for an exit first, then the marker, then the time limit, so a process
		// found to have ended is not taken for a kill at the marker or a time-out.
		while (true)
		{
			const pid_t Waited = waitpid(Child, &Status, WNOHANG);
			if (Waited == Child)
			{
				bExited = true;
				break;
			}
			// Zero means still running, and after EINTR the next round simply asks again; other
			// errors end the step.
			if (Waited < 0 && errno != EINTR)
			{
				return Fail("lost the process: " + std::string(std::strerror(errno)));
			}
			if (Step.bKillAtMarker && IsMarkerReady(MarkerPath, Step.Marker))
			{
				KillAndReap(Child);
				bKilledAtMarker = true;
				break;
			}
			if (SecondsSince(Start) > Limit)
			{
				KillAndReap(Child);
				return Fail(std::string(Step.bKillAtMarker ? "no marker " + Step.Marker.Path : "no exit") + " within "
					+ std::to_string(static_cast<int>(Limit)) + " s; killed (output: " + OutputPath + ")");
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(PollIntervalMs));
		}

		std::string Output;
		if (!ReadFileCapped(OutputPath, Output, Error))
		{
			return Fail("process output: " + Error);
		}
		LastOutput = Output;
		if (Step.bExpectStartupBlocked)
		{
			// Tag and reason must stand together, so a start-up blocked for another reason does
			// not pass.
			const std::string Line = std::string(StartupBlockedTag) + ": " + Step.StartupBlockedReason;
			if (Output.find(Line) == std::string::npos)
			{
				return Fail("the output lacks \"" + Line
					+ "\": the start-up was not blocked as expected (output: " + OutputPath + ")");
			}
			if (!ParseLoggedCases(Output).empty())
			{
				return Fail("a check recorded cases although the start-up was blocked (output: " + OutputPath + ")");
			}
		}
		else if (Output.find(StartupBlockedTag) != std::string::npos)
		{
			return Fail("the game reported KRVL_AUTOMATION_STARTUP_BLOCKED (output: " + OutputPath + ")");
		}
		if (Output.find(EvidenceFailedTag) != std::string::npos)
		{
			return Fail("the game reported KRVL_EVIDENCE_FAILED (output: " + OutputPath + ")");
		}
		// Ending before the marker was seen is a failure even with the expected exit code. A
		// process killed at its marker has no exit code, so the next test leaves it out.
		if (Step.bKillAtMarker && bExited)
		{
			return Fail("the process ended with " + DescribeStatus(Status) + " before the marker " + Step.Marker.Path
				+ " (output: " + OutputPath + ")");
		}
		if (!bKilledAtMarker && !(WIFEXITED(Status) && WEXITSTATUS(Status) == Step.ExpectExit))
		{
			return Fail("the process ended with " + DescribeStatus(Status) + ", expected exit code "
				+ std::to_string(Step.ExpectExit) + " (output: " + OutputPath + ")");
		}
		for (const std::string& Expected : Step.LogContains)
		{
			if (Output.find(Expected) == std::string::npos)
			{
				return Fail("the output lacks \"" + Expected + "\" (output: " + OutputPath + ")");
			}
		}
		// Files are judged in table order and the first bad one ends the step. Existence is tested
		// before the stamp, because a file missing both before and after has equal stamps and
		// would get the wrong message.
		for (size_t Index = 0; Index < Step.Evidence.size(); ++Index)
		{
			const FEvidenceCheck& Check = Step.Evidence[Index];
			const auto& [Path, Stamp] = Before[Index];
			const FFileStamp After = FFileStamp::Of(Path);
			if (!After.bExists)
			{
				return Fail("missing evidence " + Check.Path);
			}
			if (After == Stamp)
			{
				return Fail("evidence " + Check.Path + " was not written by this process");
			}
			std::string Bytes;
			std::vector<FCase> Cases;
			const bool bRead = ReadFileCapped(Path, Bytes, Error);
			const bool bPassed = bRead && CheckEvidence(Check, Bytes, Output, Error, &Cases);
			// The cases go into the result before the verdict is acted on, so the report shows
			// them even when the file fails. Cases stays empty when the file could not be read or
			// decoded.
			for (const FCase& Case : Cases)
			{
				const bool bMustFail =
					std::find(Check.MustFail.begin(), Check.MustFail.end(), Case.Name) != Check.MustFail.end();
				Recorded->Cases.push_back({Check.Path, Case.Name, Case.bPass, bMustFail, Case.Detail});
			}
			if (!bPassed)
			{
				return Fail(Error);
			}
		}
		return true;
	}

	const FScenario& Scenario;
	const FRunOptions& Options;
	std::string Folder;
	std::string Root;
	std::string Where;
	std::string LastOutput;              // the output of the last process, for verdicts
	FScenarioResult* Recorded = nullptr; // the result being filled: properties and recorded cases
};
} // namespace

// Screenshots are collected whether or not the run passed, and the time this takes counts towards
// Seconds.
FScenarioResult RunScenario(const FScenario& Scenario, const FRunOptions& Options)
{
	FScenarioResult Result;
	Result.Name = Scenario.Name;
	const FClock::time_point Start = FClock::now();
	FScenarioRunner Runner(Scenario, Options);
	Result.bPass = Runner.Run(Result);
	Result.Message = Runner.Message;
	Runner.RecordScreenshots(Result);
	Result.Seconds = SecondsSince(Start);
	return Result;
}

// Makes Text fit for both attribute values and element content. Bytes from 0x80 up pass unchanged,
// so the input has to be UTF-8 for the document to be well formed.
std::string EscapeXml(const std::string& Text)
{
	std::string Out;
	for (const char Char : Text)
	{
		const unsigned char Byte = static_cast<unsigned char>(Char);
		switch (Char)
		{
			case '&':
				Out += "&amp;";
				break;
			case '<':
				Out += "&lt;";
				break;
			case '>':
				Out += "&gt;";
				break;
			case '"':
				Out += "&quot;";
				break;
			case '\'':
				Out += "&apos;";
				break;
			// As references, so that an attribute keeps its tabs and line ends and a CR survives line-end
			// normalisation.
			case '\t':
				Out += "&#9;";
				break;
			case '\n':
				Out += "&#10;";
				break;
			case '\r':
				Out += "&#13;";
				break;
			default:
				// The remaining control characters cannot appear in XML 1.0 even as references, so
				// a question mark takes their place. Byte is unsigned because a signed char from
				// 0x80 up would be negative and fall below 0x20.
				Out += Byte < 0x20 ? '?' : Char;
				break;
		}
	}
	return Out;
}

// Builds one suite per scenario, with the scenario itself as the first test and its recorded cases
// after it, so 3 cases make 4 tests. The inner text is collected first because the counts stand in
// the opening tags.
std::string FormatJUnit(const std::vector<FScenarioResult>& Results)
{
	const auto Seconds = [](double Value)
	{
		char Number[64];
		std::snprintf(Number, sizeof(Number), "%.3f", Value);
		return std::string(Number);
	};
	const auto Failure = [](const std::string& Message, const std::string& Text)
	{ return "<failure message=\"" + EscapeXml(Message) + "\">" + EscapeXml(Text) + "</failure>\n"; };
	size_t AllTests = 0;
	int AllFailures = 0;
	double AllSeconds = 0.0;
	std::string Suites;
	for (const FScenarioResult& Result : Results)
	{
		int Failures = Result.bPass ? 0 : 1;
		std::string Cases = "<testcase classname=\"KVDriver\" name=\"" + EscapeXml(Result.Name) + "\" time=\""
			+ Seconds(Result.Seconds) + "\"";
		Cases += Result.bPass ? "/>\n" : ">\n" + Failure(Result.Message, Result.Message) + "</testcase>\n";
		for (const FRecordedCase& Case : Result.Cases)
		{
			Cases += "<testcase classname=\"" + EscapeXml(Result.Name + "/" + Case.File) + "\" name=\""
				+ EscapeXml(Case.Name) + "\">\n";
			// Equal flags mean a wrong result: passed though it must fail, or failed though it
			// must pass. A must-fail case that failed is a success and keeps its detail as plain
			// output.
			if (Case.bPass == Case.bMustFail)
			{
				++Failures;
				Cases += Case.bPass ? Failure("passed, but this negative control must see it fail", Case.Detail)
									: Failure("failed: " + Case.Detail, Case.Detail);
			}
			else
			{
				Cases += "<system-out>"
					+ EscapeXml(
						Case.bMustFail ? "failed as this negative control requires: " + Case.Detail : Case.Detail)
					+ "</system-out>\n";
			}
			Cases += "</testcase>\n";
		}
		std::string Properties;
		for (const auto& [Name, Value] : Result.Properties)
		{
			Properties += "<property name=\"" + EscapeXml(Name) + "\" value=\"" + EscapeXml(Value) + "\"/>\n";
		}
		const size_t Tests = 1 + Result.Cases.size();
		Suites += "<testsuite name=\"" + EscapeXml(Result.Name) + "\" tests=\"" + std::to_string(Tests)
			+ "\" failures=\"" + std::to_string(Failures) + "\" time=\"" + Seconds(Result.Seconds) + "\">\n"
			+ (Properties.empty() ? "" : "<properties>\n" + Properties + "</properties>\n") + Cases + "</testsuite>\n";
		AllTests += Tests;
		AllFailures += Failures;
		AllSeconds += Result.Seconds;
	}
	return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"KVDriver\" tests=\""
		+ std::to_string(AllTests) + "\" failures=\"" + std::to_string(AllFailures) + "\" time=\"" + Seconds(AllSeconds)
		+ "\">\n" + Suites + "</testsuites>\n";
}

// Checks the options, executable, table, scenario names and work folder before the first scenario
// runs, so a bad call returns ExitBadInvocation without clearing an old scenario folder.
int DriverMain(const std::vector<std::string>& Args)
{
	static const char* Usage =
		"usage: KVDriver --table <file> --game <exe> --work <dir> [--fixtures <dir>] [--scenario <name>]... "
		"[--junit <file>]";
	std::string TablePath;
	FRunOptions Options;
	std::vector<std::string> Selected;
	for (size_t Index = 0; Index < Args.size(); ++Index)
	{
		const std::string& Arg = Args[Index];
		// Every option takes one value, so a last argument with nothing after it is an error
		// whatever its name.
		if (Index + 1 >= Args.size())
		{
			std::fprintf(stderr, "KVDriver: %s needs a value\n%s\n", Arg.c_str(), Usage);
			return ExitBadInvocation;
		}
		const std::string& Value = Args[++Index];
		if (Arg == "--table")
		{
			TablePath = Value;
		}
		else if (Arg == "--game")
		{
			Options.GamePath = Value;
		}
		else if (Arg == "--work")
		{
			Options.WorkDir = Value;
		}
		else if (Arg == "--fixtures")
		{
			Options.FixturesDir = Value;
		}
		else if (Arg == "--junit")
		{
			Options.JUnitPath = Value;
		}
		else if (Arg == "--scenario")
		{
			Selected.push_back(Value);
		}
		else
		{
			std::fprintf(stderr, "KVDriver: unknown option %s\n%s\n", Arg.c_str(), Usage);
			return ExitBadInvocation;
		}
	}
	if (TablePath.empty() || Options.GamePath.empty() || Options.WorkDir.empty())
	{
		std::fprintf(stderr, "%s\n", Usage);
		return ExitBadInvocation;
	}
	if (access(Options.GamePath.c_str(), X_OK) != 0)
	{
		std::fprintf(stderr, "KVDriver: %s is not an executable\n", Options.GamePath.c_str());
		return ExitBadInvocation;
	}
	std::string Text;
	std::string Error;
	FTable Table;
	if (!ReadFileCapped(TablePath, Text, Error) || !ParseTable(Text, Table, Error))
	{
		std::fprintf(stderr, "KVDriver: bad table %s: %s\n", TablePath.c_str(), Error.c_str());
		return ExitBadInvocation;
	}
	// Points into Table.Scenarios, so Table must stay unchanged while these are used. Selected
	// names keep the order of the command line; with none selected, the rows are taken in table
	// order.
	std::vector<const FScenario*> Scenarios;
	for (const std::string& Name : Selected)
	{
		const FScenario* Scenario = Table.Find(Name);
		if (Scenario == nullptr)
		{
			std::fprintf(stderr, "KVDriver: no scenario \"%s\" in %s\n", Name.c_str(), TablePath.c_str());
			return ExitBadInvocation;
		}
		Scenarios.push_back(Scenario);
	}
	if (Selected.empty())
	{
		for (const FScenario& Scenario : Table.Scenarios)
		{
			Scenarios.push_back(&Scenario);
		}
	}
	std::error_code FolderError;
	std::filesystem::create_directories(Options.WorkDir, FolderError);
	if (!std::filesystem::is_directory(Options.WorkDir))
	{
		std::fprintf(stderr, "KVDriver: cannot use %s as the work folder\n", Options.WorkDir.c_str());
		return ExitBadInvocation;
	}

	// A slow row (a 15-minute soak) is skipped unless asked for, so that a plain ctest run stays short.
	const char* SlowChecks = std::getenv(SlowChecksVariable);
	// Only the exact value 1 turns slow rows on; without it a slow row is skipped even when named
	// with --scenario.
	const bool bRunSlow = SlowChecks != nullptr && std::string(SlowChecks) == "1";
	size_t Skipped = 0;
	std::vector<FScenarioResult> Results;
	bool bAllPassed = true;
	for (const FScenario* Scenario : Scenarios)
	{
		if (Scenario->Label == "slow" && !bRunSlow)
		{
			std::printf("KVDriver %s: SKIP, a slow row (set %s=1 to run it)\n", Scenario->Name.c_str(),
				SlowChecksVariable);
			++Skipped;
			continue;
		}
		Results.push_back(RunScenario(*Scenario, Options));
		// This reference is good only until the next push_back, which may move the results.
		const FScenarioResult& Result = Results.back();
		bAllPassed = bAllPassed && Result.bPass;
		std::printf("KVDriver %s: %s in %.1f s, %d process%s%s%s\n", Result.Name.c_str(),
			Result.bPass ? "PASS" : "FAIL", Result.Seconds, Result.Processes, Result.Processes == 1 ? "" : "es",
			Result.bPass ? "" : ": ", Result.Message.c_str());
		std::fflush(stdout);
	}
	// The report is written before the exit code is chosen, also when rows failed or were skipped;
	// failing to write it turns even a full pass into ExitScenarioFailed.
	if (!Options.JUnitPath.empty() && !WriteWholeFile(Options.JUnitPath, FormatJUnit(Results), Error))
	{
		std::fprintf(stderr, "KVDriver: %s\n", Error.c_str());
		return ExitScenarioFailed;
	}
	// ExitSkipped is for a run of nothing but skips; once a row has run, the outcome of the rows
	// that ran decides.
	if (Results.empty() && Skipped > 0)
	{
		return ExitSkipped;
	}
	return bAllPassed ? ExitAllPassed : ExitScenarioFailed;
}
} // namespace KVDriver
