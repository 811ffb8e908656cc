#pragma once

// The driver's scenario table: one JSON file listing every check scenario as data (format in docs/driver.md).
// A table is checked whole before anything runs; one bad row refuses the table. Every path in it is relative to
// the scenario's fresh save root and made of plain name parts ([A-Za-z0-9_.-], never "." or ".."). Times are
// seconds.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace KVDriver
{
using FJson = nlohmann::ordered_json;

// The time-outs a run step may name instead of a number of seconds.
inline constexpr double OneFrameTimeoutSeconds = 60.0;  // "frame": a one-shot check ends within a few frames
inline constexpr double PhasedTimeoutSeconds = 180.0;   // "phased": a check that steps through phases
inline constexpr double MarkerTimeoutSeconds = 120.0;   // waiting for a kill marker
inline constexpr double MaxUtcWaitSeconds = 900.0;      // the longest wait for a receipt's UTC time
inline constexpr double MaxStepTimeoutSeconds = 1800.0; // the longest time-out a row may give (a paced soak)

enum class EEvidenceEncoding
{
	Auto, // 8-bit text when every character is below 128, else FF FE and UTF-16LE
	Utf8, // valid UTF-8 without byte-order mark
};

enum class ELineEnds
{
	CrLf, // every line end is CR LF
	Any,  // not examined
};

// One evidence file a run step must leave behind.
struct FEvidenceCheck
{
	std::string Path; // relative to the save root
	EEvidenceEncoding Encoding = EEvidenceEncoding::Auto;
	ELineEnds LineEnds = ELineEnds::CrLf;
	bool bCaseRecord = true;        // a case record; false: a plain object compared by Members
	std::vector<std::string> Cases; // the case names in order (empty: CasePattern and CaseCount)
	std::string CasePattern;        // every name matches this regular expression (whole name)
	int CaseCount = -1;             // with CasePattern: exactly this many cases
	std::vector<std::pair<std::string, std::string>> DetailPatterns; // case name ("*": every case) -> regex searched
	std::vector<std::string> MustFail; // cases that must be recorded and fail (a negative control); the rest pass
	FJson Members = FJson::object();   // plain object: each member must be present and equal
};

// What a process must publish before the driver kills it.
struct FMarker
{
	std::string Path;   // relative to the save root
	std::string Text;   // non-empty: the decoded text, trailing blanks and line ends dropped, equals it
	std::string Member; // non-empty: the file is a JSON object whose member equals Equals
	FJson Equals;
	double TimeoutSeconds = MarkerTimeoutSeconds;
};

enum class EStepKind
{
	Run,           // start the game and wait for its exit, or kill it at a marker
	Copy,          // copy a file (From to To), replacing To
	Overwrite,     // write Text (UTF-8 bytes) over a file
	InvertByte,    // complement one byte of a file (Offset from the start, or from the end when negative)
	Delete,        // delete a file (a missing file counts as deleted)
	WaitUntilUtc,  // sleep until the UTC Unix time in a JSON receipt's member, plus PlusSeconds
	MakeDirectory, // make a folder with its parents
	Remove,        // remove a file or a whole folder tree (a missing one counts as removed)
	CopyTree,      // copy a folder's files and sub-folders into To (files there replaced)
	ExpectEntries, // a folder's entries: exactly a list, or paths that must or must not exist
	Verify,        // a check's own verdict over the root (a registered function, DriverVerdict.h)
};

struct FStep
{
	EStepKind Kind = EStepKind::Run;
	// Run
	std::vector<std::string> Args; // the row's own switches, after the driver's fixed ones
	double TimeoutSeconds = OneFrameTimeoutSeconds;
	int ExpectExit = 0;
	bool bPaced = false; // the game runs at its own pace: no -Unpaced (wall-clock checks such as the soak)
	bool bKillAtMarker = false;
	FMarker Marker;
	std::vector<FEvidenceCheck> Evidence;
	std::vector<std::string> LogContains; // texts the process's output must contain
	// The process must report a blocked start-up (its profile could not be opened) instead of running a check:
	// the output holds "KRVL_AUTOMATION_STARTUP_BLOCKED: " followed by StartupBlockedReason (any reason when
	// empty) and no "KRVL_TEST" line; no evidence is expected of it.
	bool bExpectStartupBlocked = false;
	std::string StartupBlockedReason;
	// File steps
	std::string Path;          // the file or folder of a file step; the receipt of WaitUntilUtc; Copy's source
	std::string To;            // Copy's and CopyTree's target
	bool bFromFixture = false; // Copy, CopyTree: Path is under the fixtures folder, not the root
	std::string Text;          // Overwrite
	long long Offset = -1;
	std::string Member;                  // WaitUntilUtc
	double PlusSeconds = 0.0;            // WaitUntilUtc
	bool bHasExactly = false;            // ExpectEntries: Exactly is given
	std::vector<std::string> Exactly;    // ExpectEntries: the folder's entry names, in any order
	std::vector<std::string> Present;    // ExpectEntries: paths under the folder that must exist
	std::vector<std::string> Absent;     // ExpectEntries: paths under the folder that must not exist
	std::string VerdictName;             // Verify
	FJson VerdictArgs = FJson::object(); // Verify: handed to the function as written
};

enum class ERenderMode
{
	NoRender,  // -NoRender
	Offscreen, // -Offscreen
};

struct FScenario
{
	std::string Name;
	ERenderMode Render = ERenderMode::NoRender;
	std::vector<FStep> Steps;
	std::vector<std::string> RootOnly; // non-empty: after the last step the root holds exactly these entries
	std::string Label;                 // an extra ctest label ("slow": run only when slow checks are asked for)
};

struct FTable
{
	std::vector<FScenario> Scenarios;
	const FScenario* Find(const std::string& Name) const;
};

// A plain name: 1 to 128 characters of [A-Za-z0-9_.-], not "." or "..".
bool IsSafeName(const std::string& Name);
// A relative path of safe names separated by "/" (no leading, trailing or doubled "/").
bool IsSafeRelativePath(const std::string& Path);

// Parses and checks a whole table. False, with OutError naming the row and the fault, when anything is wrong.
[[nodiscard]] bool ParseTable(const std::string& Text, FTable& OutTable, std::string& OutError);
} // namespace KVDriver
