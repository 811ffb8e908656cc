#pragma once

// Runs scenarios of the table: a fresh save root per scenario, the game started with argv only (never a
// shell), its output kept in files, waits with time-outs, kills at markers (SIGKILL, then waitpid, so that the
// next process finds profile.lock free), file preparation inside the root, evidence verdicts, a JUnit report
// and one summary line per scenario. Exit codes of the program: 0 every scenario passed, 1 one failed, 2 a bad
// invocation or table (nothing ran), 77 every selected scenario is a slow row and slow checks were not asked for.

#include "DriverTable.h"

#include <string>
#include <vector>

namespace KVDriver
{
inline constexpr int ExitAllPassed = 0;
inline constexpr int ExitScenarioFailed = 1;
inline constexpr int ExitBadInvocation = 2;
inline constexpr int ExitSkipped = 77; // ctest's SKIP_RETURN_CODE of the slow rows

// A row labelled "slow" runs only when this variable is "1"; otherwise the driver skips it.
inline constexpr const char* SlowChecksVariable = "KV_SLOW_CHECKS";

// The fixed switches of every game process, before the row's own.
inline constexpr const char* AutoTestSwitch = "-KRVLAutoTest";
inline constexpr const char* UnpacedSwitch = "-Unpaced";
// Stands for the scenario's save root (absolute) wherever it appears in a row's switch.
inline constexpr const char* RootToken = "{root}";
inline constexpr const char* SaveRootSwitch = "-KRVLSaveRoot=";

struct FRunOptions
{
	std::string GamePath;    // the executable started for every run step
	std::string WorkDir;     // scenario folders go here: <WorkDir>/<scenario>/root and the output files
	std::string JUnitPath;   // empty: no JUnit file
	std::string FixturesDir; // the checked-in fixtures (Tests/Fixtures) that copy steps may read; empty: none
};

// One case of an evidence file the scenario read, as the JUnit report shows it.
struct FRecordedCase
{
	std::string File; // the evidence file, relative to the root
	std::string Name;
	bool bPass = false;     // the flag the game recorded
	bool bMustFail = false; // a negative control's case: failing is what the row asks of it
	std::string Detail;
};

struct FScenarioResult
{
	std::string Name;
	bool bPass = false;
	std::string Message; // the first fault, empty on success
	double Seconds = 0.0;
	int Processes = 0;
	std::vector<FRecordedCase> Cases; // every case of every case record read, in reading order
	// Facts recorded beside the verdict, in order: "switches N" (process N's switches as written, "{root}" for the
	// root), "screenshot <path>" (a PNG's size in its IHDR, "1280x720") and "resolution" (the screenshots' sizes).
	std::vector<std::pair<std::string, std::string>> Properties;
};

// Runs one scenario from a fresh root (the scenario's folder is emptied first).
FScenarioResult RunScenario(const FScenario& Scenario, const FRunOptions& Options);

// The JUnit XML of a set of results: one test suite per scenario with its properties, the scenario's own verdict
// as a test case and one test case per recorded case (failed when its flag is not the one the row asks for);
// every text escaped.
std::string FormatJUnit(const std::vector<FScenarioResult>& Results);
// XML character escaping; characters XML 1.0 cannot hold become '?'.
std::string EscapeXml(const std::string& Text);

// The whole program: KVDriver --table <file> --game <exe> --work <dir> [--fixtures <dir>] [--scenario <name>]...
// [--junit <file>].
int DriverMain(const std::vector<std::string>& Args);
} // namespace KVDriver
