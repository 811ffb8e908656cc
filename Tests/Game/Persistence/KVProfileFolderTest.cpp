/*
 * Checks how the save folder and the QA and automation flags follow from the command line, the
 * local app data folder, the project's saved folder and the working directory.
 * FKVProfileFolder::Choose gets all of these in one FKVStartupEnvironment, so the table cases run
 * without touching process state. The two tests after the table cover ways to fill that struct:
 * from an argument array, and from the process itself. The last one sets global overrides and has
 * to undo them, or later tests in the same process would see them.
 */
#include "Korvanthel/Persistence/KVProfileFolder.h"

#include "Core/CommandLine.h"
#include "Core/PlatformMisc.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr const char* ProjectSaved = "/proj/Saved/";
constexpr const char* WorkingDir = "/work/cwd";

struct FFolderCase
{
	const char* Name;
	const char* CommandLine;
	const char* LocalAppData;
	const char* ExpectedSaveDir;
	// Not implied by the folder: with -KRVLAutoTest the folder is Automation, yet
	// -KRVLPlayerFixture turns this flag off.
	bool bExpectQaProfile;
	bool bExpectAutomation;
};

// The root is -KRVLSaveRoot if it has a value, else LocalAppData plus Korvanthel/Saved/SaveGames,
// else the project's saved folder plus SaveGames. The last part is Automation before QA before
// Player. So "-KRVLSaveRoot=/tmp/root" gives /tmp/root/Player with no SaveGames between, even when
// LocalAppData is set.
const FFolderCase FolderCases[] = {
	{"NoSwitch", "", "", "/proj/Saved/SaveGames/Player", false, false},
	{"QaProfile", "-QAProfile", "", "/proj/Saved/SaveGames/QA", true, false},
	{"QaProfileSlashLowerCase", "/qaprofile", "", "/proj/Saved/SaveGames/QA", true, false},
	{"AutoTest", "-KRVLAutoTest", "", "/proj/Saved/SaveGames/Automation", true, true},
	{"AutoTestPlayerFixture", "-KRVLAutoTest -KRVLPlayerFixture", "", "/proj/Saved/SaveGames/Automation", false, true},
	{"AutoTestPlayerFixtureQa", "-QAProfile -KRVLPlayerFixture -KRVLAutoTest", "", "/proj/Saved/SaveGames/Automation",
		false, true},
	{"PlayerFixtureWithoutAutoTest", "-KRVLPlayerFixture -QAProfile", "", "/proj/Saved/SaveGames/QA", true, false},
	{"AutoTestWithSuffixIsNoSwitch", "-KRVLAutoTestX", "", "/proj/Saved/SaveGames/Player", false, false},
	{"SwitchesWithValuesAreNoSwitches", "-QAProfileX -KRVLAutoTest=1", "", "/proj/Saved/SaveGames/Player", false,
		false},
	{"SwitchInsideQuotedValue", "-KRVLSaveRoot=\"/tmp/r -KRVLAutoTest\"", "", "/tmp/r -KRVLAutoTest/Player", false,
		false},
	{"LocalAppData", "", "/home/u/AppData/Local", "/home/u/AppData/Local/Korvanthel/Saved/SaveGames/Player", false,
		false},
	{"LocalAppDataTrailingSeparator", "-QAProfile", "/home/u/Local/", "/home/u/Local/Korvanthel/Saved/SaveGames/QA",
		true, false},
	{"SaveRootWinsOverLocalAppData", "-KRVLSaveRoot=/tmp/root", "/home/u/Local", "/tmp/root/Player", false, false},
	{"SaveRootAnyCase", "-krvlsaveroot=/tmp/x -krvlautotest", "", "/tmp/x/Automation", true, true},
	{"SaveRootQuotedBlanksAndCommas", "-KRVLSaveRoot=\"/tmp/a b,c\" -QAProfile", "", "/tmp/a b,c/QA", true, false},
	{"SaveRootUnquotedComma", "-KRVLSaveRoot=/tmp/a,b -KRVLAutoTest", "", "/tmp/a,b/Automation", true, true},
	{"SaveRootUnquotedStopsAtBlank", "-KRVLSaveRoot=/tmp/a b", "", "/tmp/a/Player", false, false},
	{"SaveRootRelative", "-KRVLSaveRoot=relative/dir", "", "/work/cwd/relative/dir/Player", false, false},
	{"SaveRootTrailingSeparator", "-KRVLSaveRoot=/tmp/r/", "", "/tmp/r/Player", false, false},
	{"SaveRootCollapsed", "-KRVLSaveRoot=/tmp/../tmp/./r", "", "/tmp/r/Player", false, false},
	{"SaveRootEmptyCountsAsAbsent", "-KRVLSaveRoot= -QAProfile", "", "/proj/Saved/SaveGames/QA", true, false},
	{"SaveRootEmptyQuotedCountsAsAbsent", "-KRVLSaveRoot=\"\"", "/l", "/l/Korvanthel/Saved/SaveGames/Player", false,
		false},
	{"SaveRootFirstOccurrenceWins", "-KRVLSaveRoot=/tmp/first -KRVLSaveRoot=/tmp/second", "", "/tmp/first/Player",
		false, false},
};

class FKVProfileFolderChoose : public testing::TestWithParam<FFolderCase>
{
};

TEST_P(FKVProfileFolderChoose, PicksFlagsRootAndFolder)
{
	const FFolderCase& Case = GetParam();
	FKVStartupEnvironment Environment;
	Environment.CommandLine = FString::FromUtf8(Case.CommandLine);
	Environment.LocalAppData = FString::FromUtf8(Case.LocalAppData);
	Environment.ProjectSavedDir = FString::FromUtf8(ProjectSaved);
	Environment.WorkingDir = FString::FromUtf8(WorkingDir);

	const FKVProfileFolder Folder = FKVProfileFolder::Choose(Environment);
	EXPECT_EQ(Folder.SaveDir.ToUtf8(), Case.ExpectedSaveDir);
	EXPECT_EQ(Folder.bQaProfile, Case.bExpectQaProfile);
	EXPECT_EQ(Folder.bAutomation, Case.bExpectAutomation);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FKVProfileFolderChoose, testing::ValuesIn(FolderCases),
	[](const testing::TestParamInfo<FFolderCase>& Info) { return std::string(Info.param.Name); });

// The way the game really receives a root with blanks and commas: one argument, joined into the engine's line.
TEST(FKVProfileFolder, RootFromOneArgumentWithBlanksAndCommasSurvivesTheCommandLine)
{
	// The second argument carries no quotes. BuildFromArgV has to keep it together, or the root
	// would end at the first blank, as in SaveRootUnquotedStopsAtBlank.
	const char* const Arguments[] = {"Korvanthel", "-KRVLSaveRoot=/tmp/my saves, v2", "-QAProfile"};
	FKVStartupEnvironment Environment;
	Environment.CommandLine = FCommandLine::BuildFromArgV(3, Arguments);
	Environment.ProjectSavedDir = TEXT("/proj/Saved/");

	const FKVProfileFolder Folder = FKVProfileFolder::Choose(Environment);
	EXPECT_EQ(Folder.SaveDir.ToUtf8(), "/tmp/my saves, v2/QA");
	EXPECT_TRUE(Folder.bQaProfile);
}

TEST(FKVProfileFolder, FromProcessReadsTheEngineCommandLineAndLocalAppData)
{
	FCommandLine::Set(TEXT("-KRVLAutoTest"));
	FPlatformMisc::SetEnvironmentVariableOverride(TEXT("LOCALAPPDATA"), TEXT("/home/kv/Local"));
	const FKVStartupEnvironment Environment = FKVStartupEnvironment::FromProcess();
	// Under a null override the variable must read as empty, which the second snapshot checks.
	FPlatformMisc::SetEnvironmentVariableOverride(TEXT("LOCALAPPDATA"), nullptr);
	const FKVStartupEnvironment Unset = FKVStartupEnvironment::FromProcess();
	// Both globals are restored before the first check, which is possible because the checks below
	// use only the two snapshots.
	FPlatformMisc::ClearEnvironmentVariableOverrides();
	FCommandLine::Reset();

	EXPECT_EQ(Environment.CommandLine, FString(TEXT("-KRVLAutoTest")));
	EXPECT_EQ(Environment.LocalAppData, FString(TEXT("/home/kv/Local")));
	// The real folder depends on where the test runs, so only its presence is checked.
	EXPECT_FALSE(Environment.ProjectSavedDir.IsEmpty());
	EXPECT_TRUE(Unset.LocalAppData.IsEmpty());
	EXPECT_EQ(FKVProfileFolder::Choose(Environment).SaveDir.ToUtf8(),
		"/home/kv/Local/Korvanthel/Saved/SaveGames/Automation");
}
} // namespace
