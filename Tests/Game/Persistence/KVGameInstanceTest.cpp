/*
 * Checks the game instance from construction to shutdown: its default values, its reflected class,
 * how it builds paths inside the profile folder, and how start-up takes the folder's lock. The
 * fixture registers the module and points start-up at a temporary folder, so the files under test
 * stay inside it. StartUp sets the folder, lock and profile, and Shutdown gives the lock back.
 * When the lock cannot be had, saving is blocked and a placeholder profile stands in, which is
 * tried once with an unusable root and once with a forked second process.
 */
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "CoreUObject/Class.h"
#include "CoreUObject/Reflection.h"
#include "Engine/ModuleStartup.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/KVModule.h"

#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// Written out from the start-up rules, not taken from the code.
constexpr const char* ExpectedLockText =
	"Otro proceso esta usando este perfil, o la carpeta no permite escribir. Cierra esa instancia antes de abrir otra.";

class FKVGameInstanceTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// Runs before each test in the same process, so registration has to tolerate being
		// repeated. The class and package lookups by path below depend on it.
		KVRegisterModule();
		ASSERT_TRUE(Folder.IsValid());
	}

	// Builds the start-up input from the test's own folder. Equal switches give the same profile
	// folder, which is how two instances are made to compete for one lock; with -QAProfile it is
	// root/QA. The quotes keep a folder path with spaces together as one value.
	FKVStartupEnvironment EnvironmentFor(const std::string& ExtraSwitches) const
	{
		FKVStartupEnvironment Environment;
		Environment.CommandLine =
			FString::FromUtf8("-KRVLSaveRoot=\"" + Folder.NativePath() + "/root\" " + ExtraSwitches);
		Environment.ProjectSavedDir = Folder.Path() + TEXT("/project/Saved/");
		return Environment;
	}

	// The placeholder that stands in while saving is blocked: six zero resources, 25 slots showing their own index.
	static void ExpectPlaceholder(const UKVProfile* Profile)
	{
		ASSERT_NE(Profile, nullptr);
		EXPECT_EQ(Profile->Resources, (TArray<int32>{0, 0, 0, 0, 0, 0}));
		// The loop below indexes up to this count, so a wrong length has to stop the helper here.
		ASSERT_EQ(Profile->Loadout.Slots.Num(), EKVBodySlot::Num);
		for (int32 Index = 0; Index < EKVBodySlot::Num; ++Index)
		{
			// A slot array that was merely zeroed would pass for slot 0 and fail from slot 1 on.
			EXPECT_EQ(Profile->Loadout.Slots[Index].Part, Index);
			EXPECT_FALSE(Profile->Loadout.Slots[Index].PieceId.IsValid());
			EXPECT_TRUE(Profile->Loadout.Slots[Index].Mods.IsEmpty());
		}
		EXPECT_TRUE(Profile->Pieces.IsEmpty());
		EXPECT_FALSE(Profile->InitialGranted);
		EXPECT_EQ(Profile->Sequence, 0);
	}

	FKVTestFolder Folder;
};

// The defaults later code relies on: an uninitialised instance owns no profile or folder and saves nothing
// (every check's case store starts from one), the menu opens on MISION with the right hand selected, feedback
// starts at the middle score, and the video settings start from the shipped windowed 1280 x 720 at 60 fps.
struct FDefaultRow
{
	// Printed when the check fails, since the rows run in one loop and would otherwise look alike.
	const char* What;
	std::function<bool(const UKVGameInstance&)> Holds;
};

TEST_F(FKVGameInstanceTest, ConstructorSetsTheDefaultsLaterCodeReliesOn)
{
	const UKVGameInstance* Instance = NewGameInstanceObject(nullptr);
	ASSERT_NE(Instance, nullptr);
	const FKVVideoSettings Shipped{1280, 720, 2, 1, 60};
	// One row captures Shipped by reference, so Shipped has to be declared before the rows and
	// outlive them.
	const std::vector<FDefaultRow> Rows = {
		{"the game's class", [](const UKVGameInstance& I) { return I.GetClass() == UKVGameInstance::StaticClass(); }},
		{"no profile", [](const UKVGameInstance& I) { return I.Profile == nullptr; }},
		{"no folder", [](const UKVGameInstance& I) { return I.SaveDir.IsEmpty() && !I.HasProfileFolder(); }},
		{"no lock and not read-only",
			[](const UKVGameInstance& I) { return !I.HoldsProfileLock() && !I.IsProfileFolderReadOnly(); }},
		{"neither QA nor automation", [](const UKVGameInstance& I) { return !I.bQaProfile && !I.bAutomation; }},
		{"saving not blocked, no error",
			[](const UKVGameInstance& I) { return !I.bSaveBlocked && I.SaveError.IsEmpty() && I.Notice.IsEmpty(); }},
		{"nothing saved yet", [](const UKVGameInstance& I) { return I.SaveCount == 0 && I.FaultPhase.IsEmpty(); }},
		{"menu on MISION", [](const UKVGameInstance& I) { return I.MenuPage == FString(TEXT("MISION")); }},
		{"right hand selected in the hands group",
			[](const UKVGameInstance& I) { return I.SelectedSlot == 19 && I.SlotGroup == 3; }},
		{"feedback at score 3, first category, empty note",
			[](const UKVGameInstance& I)
			{ return I.FeedbackScore == 3 && I.FeedbackCategory == 0 && I.FeedbackNote.IsEmpty(); }},
		{"shipped video settings everywhere",
			[&Shipped](const UKVGameInstance& I)
			{ return I.PendingVideo == Shipped && I.RollbackVideo == Shipped && I.Preferences.Video == Shipped; }},
		{"default preferences, confirmed",
			[](const UKVGameInstance& I)
			{ return I.Preferences == FKVPreferences::Defaults() && I.Preferences == I.ConfirmedPreferences; }},
		{"no graphics trial", [](const UKVGameInstance& I) { return !I.bGraphicsTrialActive; }},
		{"report caches empty, nothing built",
			[](const UKVGameInstance& I)
			{
				return I.ReportLoadoutJson.IsEmpty() && I.ReportRouteJson.IsEmpty() && I.ReportEncountersJson.IsEmpty()
					&& I.ReportLoadoutBuilds + I.ReportRouteBuilds + I.ReportEncountersBuilds + I.ReportOrdersBuilds
					== 0;
			}},
	};
	for (const FDefaultRow& Row : Rows)
	{
		// EXPECT rather than ASSERT lets the loop go on, so one run reports each default that has
		// changed.
		EXPECT_TRUE(Row.Holds(*Instance)) << Row.What;
	}
}

// The executable's start-up hook makes this class the engine's game instance, with the package registered.
TEST_F(FKVGameInstanceTest, StartUpHookNamesTheGameInstanceClass)
{
	FEngineModuleStartup Startup;
	RegisterPrimaryGameModule(Startup);
	EXPECT_EQ(Startup.GameInstanceClass, UKVGameInstance::StaticClass());
	EXPECT_TRUE(IsScriptPackageRegistered(TEXT("/Script/Korvanthel")));
	EXPECT_EQ(UClass::FindByPath(TEXT("/Script/Korvanthel.KVGameInstance")), UKVGameInstance::StaticClass());
}

TEST_F(FKVGameInstanceTest, OnlyProfileIsReflectedAndItIsNotSaved)
{
	const UClass* Class = UKVGameInstance::StaticClass();
	EXPECT_EQ(Class->GetPathName(), FString(TEXT("/Script/Korvanthel.KVGameInstance")));
	EXPECT_EQ(Class->GetSuperClass(), UGameInstance::StaticClass());
	// The parent's properties are subtracted so that the count covers what this class adds.
	// Reflecting another member makes it 2 and fails the test, which forces a decision about that
	// member.
	const int32 Own = Class->GetProperties().Num() - UGameInstance::StaticClass()->GetProperties().Num();
	EXPECT_EQ(Own, 1);
	const FProperty* Profile = Class->FindPropertyByName(FName(TEXT("Profile")));
	ASSERT_NE(Profile, nullptr);
	EXPECT_EQ(Profile->GetKind(), EPropertyKind::Object);
	EXPECT_FALSE(Profile->bSaveGame);
}

// One path request: the folder set on the instance, the name asked for inside it, and the full
// path or refusal expected.
struct FPathCase
{
	const char* Name;
	const char* SaveDir;
	const char* RelativePath;
	const char* ExpectedPath; // nullptr: refused
};

// Slashes and backslashes both count as separators in the refused names. "Reports/../../x" goes
// down one level and up two, so from /p/QA it would end at /p/x, outside the folder. A folder that
// already ends in a separator must not produce a double one, and an empty folder refuses even a
// plain file name.
const FPathCase PathCases[] = {
	{"File", "/p/QA", "current.kvs", "/p/QA/current.kvs"},
	{"NestedFile", "/p/QA", "Reports/0123.json", "/p/QA/Reports/0123.json"},
	{"SaveDirWithSeparator", "/p/QA/", "profile.lock", "/p/QA/profile.lock"},
	{"EmptySaveDir", "", "current.kvs", nullptr},
	{"EmptySaveDirNested", "", "Evidence/x.json", nullptr},
	{"EmptyName", "/p/QA", "", nullptr},
	{"AbsoluteName", "/p/QA", "/etc/passwd", nullptr},
	{"BackslashAbsoluteName", "/p/QA", "\\etc", nullptr},
	{"ClimbsOut", "/p/QA", "../Player/current.kvs", nullptr},
	{"ClimbsOutInside", "/p/QA", "Reports/../../x", nullptr},
	{"ClimbsOutBackslash", "/p/QA", "Reports\\..\\..\\x", nullptr},
	{"OnlySeparators", "/p/QA", "//", nullptr},
};

TEST_F(FKVGameInstanceTest, ProfilePathsStayInsideAFolderThatIsSet)
{
	UKVGameInstance* Instance = NewGameInstanceObject(nullptr);
	for (const FPathCase& Case : PathCases)
	{
		SCOPED_TRACE(Case.Name);
		Instance->SaveDir = FString::FromUtf8(Case.SaveDir);
		// The marker shows that a refused request leaves the output path alone instead of clearing
		// it or filling in part of it.
		FString Path = TEXT("untouched");
		const bool bMade = Instance->MakeProfilePath(FString::FromUtf8(Case.RelativePath), Path);
		EXPECT_EQ(bMade, Case.ExpectedPath != nullptr);
		EXPECT_EQ(Path.ToUtf8(), Case.ExpectedPath != nullptr ? Case.ExpectedPath : "untouched");
	}
}

// Follows one folder through a whole cycle: start-up creates it and takes the lock, shutdown
// releases the lock, and a second instance then takes over the same folder.
TEST_F(FKVGameInstanceTest, StartUpOnAFreshFolderHoldsTheLockAndLogsTheFolderOnce)
{
	UKVGameInstance* Instance = NewGameInstanceObject(nullptr);
	std::vector<std::string> Lines;
	{
		FKVLogCapture Capture;
		Instance->StartUp(EnvironmentFor("-QAProfile"));
		// The lines are copied out before the capture goes out of scope.
		Lines = Capture.Lines();
	}
	const std::string ExpectedDir = Folder.NativePath() + "/root/QA";
	EXPECT_EQ(Instance->SaveDir.ToUtf8(), ExpectedDir);
	EXPECT_TRUE(Instance->bQaProfile);
	EXPECT_FALSE(Instance->bAutomation);
	EXPECT_FALSE(Instance->bSaveBlocked);
	EXPECT_TRUE(Instance->SaveError.IsEmpty());
	EXPECT_FALSE(Instance->IsProfileFolderReadOnly());
	EXPECT_TRUE(Instance->HoldsProfileLock());
	ASSERT_NE(Instance->Profile, nullptr);
	EXPECT_EQ(Instance->Profile->GetOuter(), Instance);

	const std::map<std::string, std::string> Picture = ReadFolderPicture(ExpectedDir);
	// Stops the test if the lock file is missing, because at() on the next line would throw.
	ASSERT_EQ(Picture.count("profile.lock"), 1u);
	EXPECT_EQ(Picture.at("profile.lock"), "");
	// Comparing the whole list also fails on a repeated or additional line, not just on a missing
	// one.
	EXPECT_EQ(Lines, std::vector<std::string>{"LogTemp: KRVL profile folder: " + ExpectedDir});

	Instance->Shutdown();
	EXPECT_FALSE(Instance->HoldsProfileLock());
	// Released means another instance can take the folder.
	UKVGameInstance* Next = NewGameInstanceObject(nullptr);
	// The same switches lead to the same folder, so this start succeeds only if the first instance
	// really let go of it.
	Next->StartUp(EnvironmentFor("-QAProfile"));
	EXPECT_TRUE(Next->HoldsProfileLock());
	EXPECT_FALSE(Next->bSaveBlocked);
	Next->Shutdown();
}

TEST_F(FKVGameInstanceTest, UnwritableSaveRootBlocksSavingWithThePlaceholder)
{
	// The save root is a regular file, so neither the folder nor the lock can be made.
	FKVTestFolder::WriteFile(Folder.NativePath() + "/root", "not a folder");
	UKVGameInstance* Instance = NewGameInstanceObject(nullptr);
	{
		FKVLogCapture Quiet;
		Instance->StartUp(EnvironmentFor("-KRVLAutoTest"));
	}
	EXPECT_TRUE(Instance->bSaveBlocked);
	EXPECT_EQ(Instance->SaveError.ToUtf8(), ExpectedLockText);
	EXPECT_TRUE(Instance->IsProfileFolderReadOnly());
	EXPECT_FALSE(Instance->HoldsProfileLock());
	ExpectPlaceholder(Instance->Profile);
	EXPECT_EQ(Instance->Profile->GetOuter(), Instance);
	// The one entry is the regular file written above, so the failed start added nothing next to
	// it, in the project folder either.
	EXPECT_EQ(ReadFolderPicture(Folder.NativePath()).size(), 1u);
}

// What the second process reports back to the test through a pipe.
struct FChildReport
{
	// The starting values are the opposite of what the test expects, so a field the child did not
	// fill in fails its check. The struct goes through the pipe as raw bytes, so its members must
	// stay plain data without pointers; that is why the error text is a fixed array and not a
	// string.
	bool bSaveBlocked = false;
	bool bReadOnly = false;
	bool bHoldsLock = true;
	bool bPlaceholder = false;
	char SaveError[512] = {};
};

TEST_F(FKVGameInstanceTest, SecondProcessOnTheSameFolderStartsBlockedAndTouchesNoFile)
{
	UKVGameInstance* First = NewGameInstanceObject(nullptr);
	{
		FKVLogCapture Quiet;
		First->StartUp(EnvironmentFor("-KRVLAutoTest"));
	}
	ASSERT_TRUE(First->HoldsProfileLock());

	// Every kind of file the folder can hold, so that any write, move or delete by the second process shows.
	const std::string Dir = First->SaveDir.ToUtf8();
	// The length is passed because the text contains zero bytes: 4 letters and digits, 1 byte
	// \x02, 3 zeros and 8 letters make 16. Without it the string would end after the fifth byte.
	FKVTestFolder::WriteFile(Dir + "/current.kvs", std::string("10VK\x02\0\0\0snapshot", 16));
	FKVTestFolder::WriteFile(Dir + "/current.kvs.writing", "staged");
	FKVTestFolder::WriteFile(Dir + "/previous.kvs", "previous");
	FKVTestFolder::WriteFile(Dir + "/commit.epoch", "KV1 1 69d340d8");
	FKVTestFolder::WriteFile(Dir + "/preferences.json", "{}");
	FKVTestFolder::WriteFile(Dir + "/events.jsonl", "{\"kind\":\"mission_start\"}\r\n");
	FKVTestFolder::WriteFile(Dir + "/Reports/00000000000000000000000000000001.json", "{\"schema\":1}");
	// Taken after the files are planted and before the fork, and over the whole test folder, so
	// something created beside the profile folder would show as well.
	const std::map<std::string, std::string> Before = ReadFolderPicture(Folder.NativePath());

	int Pipe[2] = {-1, -1};
	// The pipe must exist before the fork so that both processes inherit its ends.
	ASSERT_EQ(pipe(Pipe), 0);
	const pid_t Child = fork();
	ASSERT_GE(Child, 0);
	if (Child == 0)
	{
		close(Pipe[0]);
		FLog::SetStdoutEnabled(false);
		FChildReport Report;
		UKVGameInstance* Second = NewGameInstanceObject(nullptr);
		Second->StartUp(EnvironmentFor("-KRVLAutoTest"));
		Report.bSaveBlocked = Second->bSaveBlocked;
		Report.bReadOnly = Second->IsProfileFolderReadOnly();
		Report.bHoldsLock = Second->HoldsProfileLock();
		const UKVProfile* Profile = Second->Profile;
		// The order matters: the pointer and the slot count are checked before a slot is read. A
		// crash here would end the child without a report.
		Report.bPlaceholder = Profile != nullptr && Profile->Loadout.Slots.Num() == EKVBodySlot::Num
			&& Profile->Loadout.Slots[EKVBodySlot::DorsalModule].Part == EKVBodySlot::DorsalModule
			&& Profile->Resources.Num() == EKVResource::Num;
		const std::string Text = Second->SaveError.ToUtf8();
		// At most 511 bytes are copied. std::string::copy adds no terminator, so the last byte of
		// the zero-filled array serves as one.
		Text.copy(Report.SaveError, sizeof(Report.SaveError) - 1);
		Second->Shutdown();
		const bool bWritten = write(Pipe[1], &Report, sizeof(Report)) == static_cast<ssize_t>(sizeof(Report));
		// _exit leaves without running destructors or exit handlers, so the child does not tear
		// down the fixture's folder or carry on with the remaining tests. The status tells the
		// parent whether the whole report was written.
		_exit(bWritten ? 0 : 1);
	}
	// The parent closes its own write end before reading. If it stayed open and the child died
	// without writing, read would wait forever instead of returning 0.
	close(Pipe[1]);
	FChildReport Report;
	const ssize_t Read = read(Pipe[0], &Report, sizeof(Report));
	close(Pipe[0]);
	int Status = -1;
	// Collects the child, so its exit status is known and its shutdown is finished before the
	// folder is compared.
	ASSERT_EQ(waitpid(Child, &Status, 0), Child);
	ASSERT_TRUE(WIFEXITED(Status));
	EXPECT_EQ(WEXITSTATUS(Status), 0);
	// A short read would leave default values in the report, so the length is settled before the
	// fields are judged.
	ASSERT_EQ(Read, static_cast<ssize_t>(sizeof(Report)));

	EXPECT_TRUE(Report.bSaveBlocked);
	EXPECT_STREQ(Report.SaveError, ExpectedLockText);
	EXPECT_TRUE(Report.bReadOnly);
	EXPECT_FALSE(Report.bHoldsLock);
	EXPECT_TRUE(Report.bPlaceholder);
	// Names and contents must match the earlier picture, covering both the second process's start
	// and its shutdown.
	EXPECT_EQ(ReadFolderPicture(Folder.NativePath()), Before);

	// The first process keeps the folder.
	EXPECT_TRUE(First->HoldsProfileLock());
	EXPECT_FALSE(First->bSaveBlocked);
	First->Shutdown();
}
} // namespace
