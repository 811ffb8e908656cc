/*
 * Exercises the file manager against a real temporary folder and checks three things after an
 * operation: the returned result, what is left on disk, and the warnings logged. Fixture tests
 * share one setup, with a fresh folder, a manager, and a list that records retry pauses. A held
 * reader is built on the same manager, which is how a later move, copy or delete learns that the
 * file is in use. Log captures are started after the setup steps or cleared between stages, so
 * that a count covers just the calls under test. Move and delete rules are written as tables, one
 * row per situation.
 */
#include "Core/FileManager.h"

#include "Core/FileHelper.h"
#include "Core/HeldFileReader.h"

#include "Engine/Core/FileTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Tests run as root, which ignores permission bits, so "read-only" here is the manager's own rule (no write
// bit set) and an unreadable or unreplaceable file is made with a directory at the path or a held reader.
namespace
{
// Returns a marker instead of failing, so a comparison with the expected text reports the
// unreadable file as an ordinary mismatch. No test writes that marker as content.
std::string ReadText(const FString& Path)
{
	TArray<uint8> Bytes;
	if (!FFileHelper::LoadFileToArray(Bytes, Path))
	{
		return "<unreadable>";
	}
	return std::string(Bytes.begin(), Bytes.end());
}

// The ASSERT leaves this helper and not the calling test, which carries on with the failure
// already recorded. The size test depends on plain ASCII text being saved as one byte per
// character with nothing added: "12345" must give 5 bytes.
void WriteText(const FString& Path, const char* Text)
{
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString::FromUtf8(Text), Path));
}

// A manager of its own per test, whose retry pauses are counted instead of waited for.
class FFileManagerTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against an
		// empty folder path.
		ASSERT_TRUE(Temp.IsValid());
		Manager.SetSleepFunction([this](int32 Milliseconds) { Pauses.push_back(Milliseconds); });
	}

	// Lists regular files and leaves out directories, because that is what FindFiles returns. A
	// test that wants to see a leftover directory has to ask for it by path.
	TArray<FString> ListAll() const
	{
		TArray<FString> Names;
		EXPECT_TRUE(Manager.FindFiles(Names, Temp.Path(), TEXT("*")));
		return Names;
	}

	// Declared ahead of Manager, so the folder is created before the manager and removed after it
	// is destroyed.
	FTempDirectory Temp;
	IFileManager Manager;
	// One entry per pause requested by Move, in milliseconds; its size is the number of retries
	// waited for.
	std::vector<int32> Pauses;
};

// What a test puts at the destination path before the call. The move and delete tables share these
// values, and each test has its own switch that builds them.
enum class ETarget : uint8
{
	Missing,
	File,
	ReadOnlyFile,
	Directory,
	HeldFile,
};

// One move situation and its expected result. The last field has a default, so rows that leave it
// out run without deferred writeback.
struct FMoveCase
{
	const char* Name;
	ETarget Target;
	bool bReplace;
	bool bEvenIfReadOnly;
	bool bHoldSource;
	bool bSourceMissing;
	bool bExpectMoved;
	// 0 when the move succeeds at once or the source is missing, since waiting cannot bring a
	// source back; 2 for the refusals that are retried until the manager gives up.
	int32 ExpectedPauses; // with bRetry
	bool bDeferWriteback = false;
};

// Flags are combined on purpose: NoReplaceRefusesFile sets bEvenIfReadOnly without bReplace, which
// shows that permission to override read-only does not imply permission to replace. HeldTarget
// sets both and is still refused, so neither flag overrides a reader's hold.
const FMoveCase MoveCases[] = {
	{"OverMissing", ETarget::Missing, true, false, false, false, true, 0},
	{"OverFile", ETarget::File, true, false, false, false, true, 0},
	{"OverReadOnlyWhenAllowed", ETarget::ReadOnlyFile, true, true, false, false, true, 0},
	{"OverReadOnlyRefused", ETarget::ReadOnlyFile, true, false, false, false, false, 2},
	{"NoReplaceRefusesFile", ETarget::File, false, true, false, false, false, 2},
	{"NoReplaceOverMissing", ETarget::Missing, false, true, false, false, true, 0},
	{"DirectoryInTheWay", ETarget::Directory, true, true, false, false, false, 2},
	{"HeldTarget", ETarget::HeldFile, true, true, false, false, false, 2},
	{"HeldSource", ETarget::Missing, true, true, true, false, false, 2},
	{"MissingSourceIsNotRetried", ETarget::File, true, true, false, true, false, 0},
	// Swapped and the old file deleted: the same outcomes and refusals as a rename, and nothing left at From.
	{"DeferredOverFile", ETarget::File, true, false, false, false, true, 0, true},
	{"DeferredOverMissing", ETarget::Missing, true, false, false, false, true, 0, true},
	{"DeferredOverReadOnlyWhenAllowed", ETarget::ReadOnlyFile, true, true, false, false, true, 0, true},
	{"DeferredOverReadOnlyRefused", ETarget::ReadOnlyFile, true, false, false, false, false, 2, true},
	{"DeferredNoReplaceRefusesFile", ETarget::File, false, true, false, false, false, 2, true},
	{"DeferredDirectoryInTheWay", ETarget::Directory, true, true, false, false, false, 2, true},
	{"DeferredHeldTarget", ETarget::HeldFile, true, true, false, false, false, 2, true},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// FMoveCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const FMoveCase& Case, std::ostream* Stream)
{
	*Stream << Case.Name;
}

// Uses WithParamInterface and not TestWithParam, because the fixture already derives from
// testing::Test and a second Test base would make the class ambiguous.
class FFileManagerMove : public FFileManagerTest, public testing::WithParamInterface<FMoveCase>
{
};

// Builds the source and target described by the row, runs one Move with Retry set, then follows
// one of two paths: on success the target holds the new text and the source is gone; on refusal
// both sides must be exactly as they were.
TEST_P(FFileManagerMove, ReplacesAtomicallyOrRefusesLeavingBothFiles)
{
	const FMoveCase& Case = GetParam();
	const FString From = Temp.Child(TEXT("current.kvs.writing"));
	const FString To = Temp.Child(TEXT("current.kvs"));
	if (!Case.bSourceMissing)
	{
		WriteText(From, "new");
	}
	// Both readers live at function scope so that a hold taken in the switch lasts through the
	// Move and the checks after it. A reader that is not opened holds nothing.
	FHeldFileReader TargetReader(Manager);
	FHeldFileReader SourceReader(Manager);
	switch (Case.Target)
	{
		case ETarget::Missing:
			break;
		case ETarget::File:
			WriteText(To, "old");
			break;
		case ETarget::ReadOnlyFile:
			WriteText(To, "old");
			ASSERT_TRUE(Manager.SetReadOnly(To, true));
			break;
		case ETarget::Directory:
			ASSERT_TRUE(Manager.MakeDirectory(To));
			// A file inside lets the refusal branch prove that the directory kept its contents,
			// not merely that some directory is still there.
			WriteText(To + TEXT("/inside"), "kept");
			break;
		case ETarget::HeldFile:
			WriteText(To, "old");
			ASSERT_TRUE(TargetReader.Open(To));
			break;
	}
	if (Case.bHoldSource)
	{
		ASSERT_TRUE(SourceReader.Open(From));
	}

	FLogCapture Log;
	// Retry is set for each row, so the pause count tells a retried refusal from an immediate one.
	// None adds nothing when combined with the other flags.
	const EMoveFlags Flags = (Case.bReplace ? EMoveFlags::Replace : EMoveFlags::None)
		| (Case.bEvenIfReadOnly ? EMoveFlags::EvenIfReadOnly : EMoveFlags::None)
		| (Case.bDeferWriteback ? EMoveFlags::DeferWriteback : EMoveFlags::None) | EMoveFlags::Retry;
	EXPECT_EQ(Manager.Move(To, From, Flags), Case.bExpectMoved);
	EXPECT_EQ(static_cast<int32>(Pauses.size()), Case.ExpectedPauses);
	for (const int32 Pause : Pauses)
	{
		EXPECT_EQ(Pause, IFileManager::MoveRetryDelayMs);
	}
	// A refused move logs one warning in total, not one per attempt. This is an ASSERT because the
	// refusal branch below reads element 0.
	ASSERT_EQ(Log.Warnings().Num(), Case.bExpectMoved ? 0 : 1);
	if (Case.bExpectMoved)
	{
		EXPECT_EQ(ReadText(To), "new");
		EXPECT_FALSE(Manager.EntryExists(From));
		return;
	}
	EXPECT_TRUE(Log.Warnings()[0].Contains(From));
	EXPECT_TRUE(Log.Warnings()[0].Contains(To));
	EXPECT_EQ(Manager.FileExists(From), !Case.bSourceMissing);
	if (!Case.bSourceMissing)
	{
		EXPECT_EQ(ReadText(From), "new");
	}
	switch (Case.Target)
	{
		// The refused row with no target is HeldSource, so the failed move must not have created
		// anything at the destination.
		case ETarget::Missing:
			EXPECT_FALSE(Manager.FileExists(To));
			break;
		case ETarget::Directory:
			EXPECT_TRUE(Manager.DirectoryExists(To));
			EXPECT_EQ(ReadText(To + TEXT("/inside")), "kept");
			break;
		// The plain, read-only and held targets were all written as "old". The held one can be
		// read here while its reader is still open.
		default:
			EXPECT_EQ(ReadText(To), "old");
			break;
	}
}

// The row name becomes the last part of the test name, for example
// Table/FFileManagerMove.ReplacesAtomicallyOrRefusesLeavingBothFiles/HeldTarget. GoogleTest
// requires these names to be unique and made of letters, digits and underscores, so new rows must
// keep to that.
INSTANTIATE_TEST_SUITE_P(Table, FFileManagerMove, testing::ValuesIn(MoveCases),
	[](const testing::TestParamInfo<FMoveCase>& Info) { return std::string(Info.param.Name); });

TEST_F(FFileManagerTest, MoveWithoutRetryTriesOnceAndHeldFileIsFreedByClosing)
{
	const FString From = Temp.Child(TEXT("preferences.json.writing"));
	const FString To = Temp.Child(TEXT("preferences.json"));
	WriteText(From, "new");
	WriteText(To, "old");
	FHeldFileReader Reader(Manager);
	// Opened through "/./" but queried and moved by the plain path, so the hold has to be
	// recognised for the file and not by comparing path text.
	ASSERT_TRUE(Reader.Open(Temp.Path() + TEXT("/./preferences.json")));
	EXPECT_TRUE(Manager.IsHeldForReading(To));

	FLogCapture Log;
	EXPECT_FALSE(Manager.Move(To, From, EMoveFlags::Replace | EMoveFlags::EvenIfReadOnly));
	// Without the Retry flag the first refusal is final, so no pause is requested.
	EXPECT_TRUE(Pauses.empty());
	ASSERT_EQ(Log.Warnings().Num(), 1);
	EXPECT_TRUE(Log.Warnings()[0].Contains(TEXT("held open for reading")));

	Reader.Close();
	EXPECT_FALSE(Manager.IsHeldForReading(To));
	// The same call with the same flags now succeeds, which shows that the reader was the sole
	// obstacle.
	EXPECT_TRUE(Manager.Move(To, From, EMoveFlags::Replace | EMoveFlags::EvenIfReadOnly));
	EXPECT_EQ(ReadText(To), "new");
}

// Holds add up per reader: after First closes, the file still counts as held because of Second,
// and it is released when the last reader closes.
TEST_F(FFileManagerTest, TwoReadersOfOneFileBothHaveToClose)
{
	const FString Path = Temp.Child(TEXT("a.json"));
	WriteText(Path, "a");
	FHeldFileReader First(Manager);
	FHeldFileReader Second(Manager);
	ASSERT_TRUE(First.Open(Path));
	ASSERT_TRUE(Second.Open(Path));
	uint8 Byte = 0;
	ASSERT_TRUE(Second.Read(&Byte, 1));
	EXPECT_EQ(Byte, 'a');
	EXPECT_EQ(Second.TotalSize(), 1);
	First.Close();
	EXPECT_TRUE(Manager.IsHeldForReading(Path));
	Second.Close();
	EXPECT_FALSE(Manager.IsHeldForReading(Path));
	FLogCapture Log;
	// A directory cannot be opened as a held file. The attempt reuses a closed reader, which must
	// stay closed and log one warning.
	EXPECT_FALSE(First.Open(Temp.Path()));
	EXPECT_FALSE(First.IsOpen());
	EXPECT_EQ(Log.Warnings().Num(), 1);
}

TEST_F(FFileManagerTest, CopyReplacesThroughTemporaryFileOrRefusesLeavingTarget)
{
	const FString From = Temp.Child(TEXT("preferences.json"));
	const FString To = Temp.Child(TEXT("preferences.previous.json"));
	WriteText(From, "current");

	// A held source can still be copied: readers share reading.
	FHeldFileReader SourceReader(Manager);
	ASSERT_TRUE(SourceReader.Open(From));
	WriteText(To, "backup");
	ASSERT_TRUE(Manager.SetReadOnly(To, true));
	FLogCapture Log;
	// The last two arguments are permission to replace and permission to override read-only. The
	// target is read-only here, so replacing alone is refused and the backup text must survive.
	EXPECT_FALSE(Manager.Copy(To, From, true, false));
	EXPECT_EQ(ReadText(To), "backup");
	EXPECT_TRUE(Manager.Copy(To, From, true, true));
	EXPECT_EQ(ReadText(To), "current");
	// The read-only mark belonged to the old file and does not carry over to the one that replaced
	// it.
	EXPECT_FALSE(Manager.IsReadOnly(To));
	// The target is writable by now, so this refusal comes from the missing permission to replace.
	EXPECT_FALSE(Manager.Copy(To, From, false, true));
	SourceReader.Close();

	WriteText(To, "backup");
	FHeldFileReader TargetReader(Manager);
	ASSERT_TRUE(TargetReader.Open(To));
	EXPECT_FALSE(Manager.Copy(To, From));
	EXPECT_EQ(ReadText(To), "backup");
	TargetReader.Close();

	const FString Blocked = Temp.Child(TEXT("blocked.json"));
	ASSERT_TRUE(Manager.MakeDirectory(Blocked));
	EXPECT_FALSE(Manager.Copy(Blocked, From));
	EXPECT_TRUE(Manager.DirectoryExists(Blocked));
	EXPECT_FALSE(Manager.Copy(To, Temp.Child(TEXT("missing.json"))));
	// One warning for each refusal so far: read-only target, no permission to replace, held
	// target, directory in the way, and missing source.
	EXPECT_EQ(Log.Warnings().Num(), 5);

	// No temporary file is left behind by the refusals.
	const TArray<FString> Names = ListAll();
	// The directory blocked.json is absent because listings hold regular files. The order is
	// sorted: after "preferences." the "j" comes before the "p".
	EXPECT_EQ(Names, (TArray<FString>{TEXT("preferences.json"), TEXT("preferences.previous.json")}));
}

TEST_F(FFileManagerTest, DeleteHonoursMissingReadOnlyHeldAndDirectoryRules)
{
	struct FDeleteCase
	{
		const char* Name;
		ETarget Target;
		bool bRequireExists;
		bool bEvenReadOnly;
		bool bExpectResult;
		bool bExpectGone;
	};
	// MissingRequired is the row where the result and the disk disagree: the path is gone, yet the
	// call reports failure because the file had to exist. The Held and Directory rows allow
	// read-only deletion and are still refused.
	const FDeleteCase Cases[] = {
		{"MissingCountsAsDone", ETarget::Missing, false, false, true, true},
		{"MissingRequired", ETarget::Missing, true, false, false, true},
		{"File", ETarget::File, true, false, true, true},
		{"ReadOnlyRefused", ETarget::ReadOnlyFile, false, false, false, false},
		{"ReadOnlyAllowed", ETarget::ReadOnlyFile, false, true, true, true},
		{"Held", ETarget::HeldFile, false, true, false, false},
		{"Directory", ETarget::Directory, false, true, false, false},
	};
	FLogCapture Log;
	for (const FDeleteCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Log.Clear();
		// Each row uses the same path, so it relies on the cleanup at the end of the previous row.
		const FString Path = Temp.Child(TEXT("older.kvs"));
		FHeldFileReader Reader(Manager);
		switch (Case.Target)
		{
			case ETarget::Missing:
				break;
			case ETarget::File:
				WriteText(Path, "x");
				break;
			case ETarget::ReadOnlyFile:
				WriteText(Path, "x");
				ASSERT_TRUE(Manager.SetReadOnly(Path, true));
				break;
			case ETarget::HeldFile:
				WriteText(Path, "x");
				ASSERT_TRUE(Reader.Open(Path));
				break;
			case ETarget::Directory:
				ASSERT_TRUE(Manager.MakeDirectory(Path));
				break;
		}
		EXPECT_EQ(Manager.Delete(Path, Case.bRequireExists, Case.bEvenReadOnly), Case.bExpectResult);
		EXPECT_EQ(Log.Warnings().Num(), Case.bExpectResult ? 0 : 1);
		const bool bGone = !Manager.FileExists(Path) && !Manager.DirectoryExists(Path);
		EXPECT_EQ(bGone, Case.bExpectGone);
		Reader.Close();
		// Delete clears a file, read-only or not, and also returns true when nothing is there. It
		// refuses a directory, and then the second call removes it. The reader must be closed
		// first, or the held file would survive into the next row.
		ASSERT_TRUE(Manager.Delete(Path, false, true) || Manager.DeleteDirectory(Path, false, true));
	}
}

TEST_F(FFileManagerTest, MakesAndDeletesDirectoryTrees)
{
	const FString Deep = Temp.Child(TEXT("a/b/c"));
	FLogCapture Log;
	// Fails because the parents a and a/b do not exist and the flag that creates the whole path is
	// not given.
	EXPECT_FALSE(Manager.MakeDirectory(Deep));
	EXPECT_TRUE(Manager.MakeDirectory(Deep, true));
	// Making a directory that already exists counts as success, with or without the tree flag.
	EXPECT_TRUE(Manager.MakeDirectory(Deep, true));
	EXPECT_TRUE(Manager.MakeDirectory(Deep));
	EXPECT_TRUE(Manager.DirectoryExists(Deep));
	EXPECT_FALSE(Manager.FileExists(Deep));
	WriteText(Deep + TEXT("/file.txt"), "x");
	EXPECT_FALSE(Manager.MakeDirectory(Deep + TEXT("/file.txt")));
	// A regular file cannot serve as a parent, and the tree flag does not replace it with a
	// directory.
	EXPECT_FALSE(Manager.MakeDirectory(Deep + TEXT("/file.txt/sub"), true));
	EXPECT_EQ(Log.Warnings().Num(), 3);

	Log.Clear();
	const FString Root = Temp.Child(TEXT("a"));
	// Without the tree flag a directory that still has contents is refused. The next call shows
	// that a regular file is refused even with the flag.
	EXPECT_FALSE(Manager.DeleteDirectory(Root));
	EXPECT_FALSE(Manager.DeleteDirectory(Deep + TEXT("/file.txt"), false, true));
	EXPECT_EQ(Log.Warnings().Num(), 2);

	// A held file survives a tree deletion, which then reports failure; everything else goes.
	const FString Held = Temp.Child(TEXT("a/b/held.txt"));
	WriteText(Held, "h");
	FHeldFileReader Reader(Manager);
	ASSERT_TRUE(Reader.Open(Held));
	Log.Clear();
	EXPECT_FALSE(Manager.DeleteDirectory(Root, false, true));
	// One warning for the held file, although its parents a/b and a cannot be removed either.
	EXPECT_EQ(Log.Warnings().Num(), 1);
	EXPECT_TRUE(Manager.FileExists(Held));
	EXPECT_FALSE(Manager.DirectoryExists(Deep));
	Reader.Close();
	EXPECT_TRUE(Manager.DeleteDirectory(Root, true, true));
	EXPECT_FALSE(Manager.DirectoryExists(Root));
	// Deleting a directory that is already gone succeeds by default and fails when the second
	// argument demands that it exist.
	EXPECT_TRUE(Manager.DeleteDirectory(Root));
	EXPECT_FALSE(Manager.DeleteDirectory(Root, true));
}

TEST_F(FFileManagerTest, ExistenceAndSizeTellFilesFromDirectories)
{
	const FString File = Temp.Child(TEXT("five.bin"));
	const FString Empty = Temp.Child(TEXT("empty.bin"));
	const FString Folder = Temp.Child(TEXT("folder"));
	WriteText(File, "12345");
	WriteText(Empty, "");
	ASSERT_TRUE(Manager.MakeDirectory(Folder));
	struct FExistsCase
	{
		const char* Name;
		FString Path;
		bool bFile;
		bool bDirectory;
		int64 SizeBytes;
	};
	// A size of -1 means there is no regular file at the path, which keeps a directory or a
	// missing entry apart from an empty file, whose size is 0.
	const FExistsCase Cases[] = {
		{"File", File, true, false, 5},
		{"EmptyFile", Empty, true, false, 0},
		{"Directory", Folder, false, true, -1},
		{"DirectoryWithSlash", Folder + TEXT("/"), false, true, -1},
		{"Missing", Temp.Child(TEXT("missing")), false, false, -1},
		{"EmptyPath", FString(), false, false, -1},
	};
	for (const FExistsCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Manager.FileExists(Case.Path), Case.bFile);
		EXPECT_EQ(Manager.DirectoryExists(Case.Path), Case.bDirectory);
		EXPECT_EQ(Manager.FileSize(Case.Path), Case.SizeBytes);
	}
}

TEST(FFileManagerWildcard, MatchesStarAndQuestionMarkIgnoringAsciiCase)
{
	struct FWildcardCase
	{
		const TCHAR* Name;
		const TCHAR* Wildcard;
		bool bMatch;
	};
	// The pattern must cover the whole name, so "*.kvs" rejects "current.kvs.writing". A star may
	// match nothing. "abcbc" against "a*bc" needs backtracking: the first "bc" leaves text over,
	// so the star has to grow to take it. "?" takes one character, not one UTF-8 byte, and only
	// ASCII letters are case-folded, so "Ñ" does not match "ñ".
	const FWildcardCase Cases[] = {
		{TEXT("current.kvs"), TEXT("*.kvs"), true},
		{TEXT("current.kvs.writing"), TEXT("*.kvs"), false},
		{TEXT("OLDER.KVS"), TEXT("*.kvs"), true},
		{TEXT(".kvs"), TEXT("*.kvs"), true},
		{TEXT("probe-Blocked.json"), TEXT("probe-*.json"), true},
		{TEXT("a"), TEXT("?"), true},
		{TEXT(""), TEXT("?"), false},
		{TEXT("ab"), TEXT("?"), false},
		{TEXT(""), TEXT("*"), true},
		{TEXT(""), TEXT(""), true},
		{TEXT("x"), TEXT(""), false},
		{TEXT("abcbc"), TEXT("a*bc"), true},
		{TEXT("ab"), TEXT("a*b*c"), false},
		{TEXT("axxbyyc"), TEXT("a*b*c"), true},
		{TEXT("año.txt"), TEXT("a?o.*"), true},
		{TEXT("AÑO"), TEXT("año"), false},
	};
	for (const FWildcardCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.Name).ToUtf8() + " ~ " + FString(Case.Wildcard).ToUtf8());
		EXPECT_EQ(IFileManager::MatchesWildcard(Case.Name, Case.Wildcard), Case.bMatch);
	}
}

TEST_F(FFileManagerTest, FindFilesListsMatchingRegularFilesSorted)
{
	for (const TCHAR* Name : {TEXT("previous.kvs"), TEXT("current.kvs"), TEXT("older.kvs"), TEXT("current.kvs.writing"),
			 TEXT("commit.epoch")})
	{
		WriteText(Temp.Child(Name), "x");
	}
	// The directory's name fits the pattern, so its absence from the result shows that FindFiles
	// checks the kind of entry too.
	ASSERT_TRUE(Manager.MakeDirectory(Temp.Child(TEXT("folder.kvs"))));
	// The stale entry proves that the output is replaced and not appended to.
	TArray<FString> Names = {TEXT("stale")};
	ASSERT_TRUE(Manager.FindFiles(Names, Temp.Path(), TEXT("*.kvs")));
	EXPECT_EQ(Names, (TArray<FString>{TEXT("current.kvs"), TEXT("older.kvs"), TEXT("previous.kvs")}));

	FLogCapture Log;
	EXPECT_FALSE(Manager.FindFiles(Names, Temp.Child(TEXT("missing")), TEXT("*")));
	// A failed search also empties the output, so the three names found above do not linger.
	EXPECT_TRUE(Names.IsEmpty());
	EXPECT_EQ(Log.Warnings().Num(), 1);
}

TEST_F(FFileManagerTest, ReadOnlyFlagRoundTripsAndFlushesReportFailure)
{
	const FString Path = Temp.Child(TEXT("flag.txt"));
	WriteText(Path, "x");
	EXPECT_FALSE(Manager.IsReadOnly(Path));
	ASSERT_TRUE(Manager.SetReadOnly(Path, true));
	EXPECT_TRUE(Manager.IsReadOnly(Path));
	ASSERT_TRUE(Manager.SetReadOnly(Path, false));
	EXPECT_FALSE(Manager.IsReadOnly(Path));

	EXPECT_TRUE(Manager.FlushFileToDisk(Path));
	EXPECT_TRUE(Manager.FlushDirectoryToDisk(Temp.Path()));
	FLogCapture Log;
	EXPECT_FALSE(Manager.SetReadOnly(Temp.Child(TEXT("missing")), true));
	EXPECT_FALSE(Manager.FlushFileToDisk(Temp.Child(TEXT("missing"))));
	// The path exists but is a file, so it is refused as a directory to flush.
	EXPECT_FALSE(Manager.FlushDirectoryToDisk(Path));
	EXPECT_EQ(Log.Warnings().Num(), 3);
}
} // namespace
