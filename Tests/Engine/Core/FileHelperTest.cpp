/*
 * Exercises FFileHelper against real files in a temporary directory: text encoding and decoding,
 * plain, appending and atomic writes, and reads with and without a size cap. Two tables fix the
 * exact bytes of the text formats, and the remaining tests provoke refusals with directories, held
 * or read-only files, oversize files and a full device. Those tests check three things together:
 * the returned result, the number of logged warnings, and what is left on disk or in the output.
 * Outputs are often filled beforehand, so that a failed read has to clear them to pass.
 */
#include "Core/FileHelper.h"

#include "Core/FileManager.h"
#include "Core/HeldFileReader.h"

#include "Engine/Core/FileTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Copies into a std::vector, which GoogleTest can compare with a literal list and print byte by
// byte on a mismatch.
std::vector<uint8> ToVector(const TArray<uint8>& Bytes)
{
	return std::vector<uint8>(Bytes.begin(), Bytes.end());
}

TArray<uint8> BytesOf(std::initializer_list<uint8> Bytes)
{
	return TArray<uint8>(Bytes);
}

// Uses EXPECT rather than ASSERT because a fatal assertion can only return from a void function.
// After a failed load the test therefore carries on and compares whatever the array then holds.
std::vector<uint8> ReadBytes(const FString& Path)
{
	TArray<uint8> Bytes;
	EXPECT_TRUE(FFileHelper::LoadFileToArray(Bytes, Path));
	return ToVector(Bytes);
}

// GoogleTest builds a new fixture for each test, so tests share no files. A fatal failure in SetUp
// skips the test body, which may therefore rely on Temp being valid.
class FFileHelperTest : public testing::Test
{
protected:
	void SetUp() override { ASSERT_TRUE(Temp.IsValid()); }

	FTempDirectory Temp;
};

struct FEncodingCase
{
	const char* Name;
	std::u16string Text;
	EEncodingOptions Encoding;
	std::vector<uint8> ExpectedBytes;
	// Differs from Text only where the encoding cannot carry it: a lone surrogate has no UTF-8
	// form, is written as EF BF BD and comes back as U+FFFD.
	std::u16string ExpectedReadBack;
};

// AutoDetect writes one byte per unit while every unit is at most 127; a single higher unit turns
// the whole text into little-endian UTF-16 behind the mark FF FE. So "a" with unit 0x7F takes two
// bytes, but with unit 0x80 it becomes FF FE 61 00 80 00. U+1F600 is the pair D83D DE00, stored
// low byte first as 3D D8 00 DE. ForceUTF8WithoutBOM writes no mark, and line endings pass through
// unchanged. Empty text gives an empty file in both modes, without a mark.
const FEncodingCase EncodingCases[] = {
	{"EpochLineAuto", u"KV1 1 69d340d8", EEncodingOptions::AutoDetect,
		{'K', 'V', '1', ' ', '1', ' ', '6', '9', 'd', '3', '4', '0', 'd', '8'}, u"KV1 1 69d340d8"},
	{"EpochLineUtf8", u"KV1 1 69d340d8", EEncodingOptions::ForceUTF8WithoutBOM,
		{'K', 'V', '1', ' ', '1', ' ', '6', '9', 'd', '3', '4', '0', 'd', '8'}, u"KV1 1 69d340d8"},
	{"EmptyAuto", u"", EEncodingOptions::AutoDetect, {}, u""},
	{"EmptyUtf8", u"", EEncodingOptions::ForceUTF8WithoutBOM, {}, u""},
	{"Unit127StaysEightBit", u"a\x7F", EEncodingOptions::AutoDetect, {0x61, 0x7F}, u"a\x7F"},
	{"Unit128GoesUtf16", u"a\x80", EEncodingOptions::AutoDetect, {0xFF, 0xFE, 0x61, 0x00, 0x80, 0x00}, u"a\x80"},
	{"AccentAuto", u"Misión", EEncodingOptions::AutoDetect,
		{0xFF, 0xFE, 'M', 0, 'i', 0, 's', 0, 'i', 0, 0xF3, 0, 'n', 0}, u"Misión"},
	{"AccentUtf8", u"Misión", EEncodingOptions::ForceUTF8WithoutBOM, {'M', 'i', 's', 'i', 0xC3, 0xB3, 'n'}, u"Misión"},
	{"SurrogatePairAuto", u"\U0001F600", EEncodingOptions::AutoDetect, {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE},
		u"\U0001F600"},
	{"SurrogatePairUtf8", u"\U0001F600", EEncodingOptions::ForceUTF8WithoutBOM, {0xF0, 0x9F, 0x98, 0x80},
		u"\U0001F600"},
	{"LoneSurrogateUtf8", std::u16string(1, u'\xD800'), EEncodingOptions::ForceUTF8WithoutBOM, {0xEF, 0xBF, 0xBD},
		u"\xFFFD"},
	{"CrLfUtf8", u"{}\r\n", EEncodingOptions::ForceUTF8WithoutBOM, {'{', '}', 0x0D, 0x0A}, u"{}\r\n"},
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of a dump of the struct.
void PrintTo(const FEncodingCase& Case, std::ostream* Stream)
{
	*Stream << Case.Name;
}

using FFileHelperEncoding = testing::TestWithParam<FEncodingCase>;

TEST_P(FFileHelperEncoding, WritesExactBytesAndReadsTheTextBack)
{
	const FEncodingCase& Case = GetParam();
	FTempDirectory Temp;
	ASSERT_TRUE(Temp.IsValid());
	const FString Path = Temp.Child(TEXT("text.txt"));

	// The in-memory encoder and the saved file are held to the same bytes, so the two paths cannot
	// drift apart.
	EXPECT_EQ(ToVector(FFileHelper::EncodeString(FString(Case.Text), Case.Encoding)), Case.ExpectedBytes);
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(Case.Text), Path, Case.Encoding));
	EXPECT_EQ(ReadBytes(Path), Case.ExpectedBytes);
	// Filled beforehand so that the empty cases prove the load replaces the old text rather than
	// leaving it.
	FString ReadBack = TEXT("untouched");
	ASSERT_TRUE(FFileHelper::LoadFileToString(ReadBack, Path));
	EXPECT_EQ(ReadBack.GetStdString(), Case.ExpectedReadBack);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FFileHelperEncoding, testing::ValuesIn(EncodingCases),
	[](const testing::TestParamInfo<FEncodingCase>& Info) { return std::string(Info.param.Name); });

TEST(FFileHelperDecode, DetectsByteOrderMarksAndReplacesInvalidUtf8)
{
	struct FDecodeCase
	{
		const char* Name;
		std::vector<uint8> Bytes;
		std::u16string Expected;
	};
	// A complete mark selects the encoding and is dropped; without one the bytes are read as
	// UTF-8. Malformed input becomes U+FFFD and decoding goes on. In the odd-length case 61 00
	// gives "a" and the single byte left over gives one U+FFFD. E2 82 starts a three-byte sequence
	// that never ends, and both bytes together give one replacement, as does the incomplete mark
	// EF BB. The InvalidLeadByte literal is split in two because a hex escape takes all hex digits
	// that follow, so a "b" directly behind \xFFFD would become part of it.
	const FDecodeCase Cases[] = {
		{"Utf8BomIsDropped", {0xEF, 0xBB, 0xBF, 'o', 0xC3, 0xB1}, u"oñ"},
		{"Utf16LeBom", {0xFF, 0xFE, 'o', 0x00, 0xF1, 0x00, 0x3D, 0xD8, 0x00, 0xDE}, u"oñ\U0001F600"},
		{"Utf16BeBom", {0xFE, 0xFF, 0x00, 'o', 0x00, 0xF1}, u"oñ"},
		{"OnlyUtf16Bom", {0xFF, 0xFE}, u""},
		{"OnlyUtf8Bom", {0xEF, 0xBB, 0xBF}, u""},
		{"Utf16OddLastByte", {0xFF, 0xFE, 'a', 0x00, 'b'}, u"a\xFFFD"},
		{"NoBomIsUtf8", {'a', 0xC3, 0xA9}, u"aé"},
		{"InvalidLeadByte", {'a', 0xFF, 'b'},
			u"a\xFFFD"
			u"b"},
		{"TruncatedSequenceAtEnd", {'a', 0xE2, 0x82}, u"a\xFFFD"},
		{"LoneContinuationByte", {0x80}, u"\xFFFD"},
		{"HalfAUtf8BomIsText", {0xEF, 0xBB}, u"\xFFFD"},
	};
	for (const FDecodeCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString Text = FFileHelper::BufferToString(Case.Bytes.data(), static_cast<int64>(Case.Bytes.size()));
		EXPECT_EQ(Text.GetStdString(), Case.Expected);
	}
}

TEST_F(FFileHelperTest, ReadsUtf16BigEndianFileWithBom)
{
	const FString Path = Temp.Child(TEXT("be.txt"));
	// Saved as raw bytes because neither encoding in the table above writes big-endian text. The
	// high byte comes first: 00 E1 is U+00E1.
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(BytesOf({0xFE, 0xFF, 0x00, 'K', 0x00, 0xE1}), Path));
	FString Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, Path));
	EXPECT_EQ(Text.GetStdString(), u"Ká");
}

TEST_F(FFileHelperTest, WriteOverDirectoryFailsAndLeavesTheDirectory)
{
	// This is the target's name plus ".writing", the path where the atomic writer stages its data.
	// One directory therefore obstructs both the direct writes and the atomic one. The file inside
	// it shows that a refused write does not empty the directory either.
	const FString Staged = Temp.Child(TEXT("current.kvs.writing"));
	const FString Inside = Staged + TEXT("/keep.txt");
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(Staged));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("keep"), Inside));
	const FString Target = Temp.Child(TEXT("current.kvs"));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("old"), Target));

	FLogCapture Log;
	struct FWrite
	{
		const char* Name;
		// A plain function pointer is enough because the lambdas capture nothing; the path is
		// handed in on each run.
		bool (*Run)(const FString& Path);
	};
	const FWrite Writes[] = {
		{"SaveArray",
			[](const FString& Path) {
				return FFileHelper::SaveArrayToFile(BytesOf({1, 2, 3}), Path);
			}},
		{"SaveString", [](const FString& Path) { return FFileHelper::SaveStringToFile(TEXT("x"), Path); }},
		{"AppendString", [](const FString& Path) { return FFileHelper::AppendStringToFile(TEXT("x"), Path); }},
		{"SaveStringFlushed",
			[](const FString& Path)
			{
				return FFileHelper::SaveStringToFile(TEXT("x"), Path, EEncodingOptions::ForceUTF8WithoutBOM,
					EFileWriteFlags::FlushToDisk);
			}},
	};
	for (const FWrite& Write : Writes)
	{
		SCOPED_TRACE(Write.Name);
		// Dropping the previous writer's warning lets each writer be held to exactly one of its
		// own.
		Log.Clear();
		EXPECT_FALSE(Write.Run(Staged));
		// Fatal, because the next lines index the first warning.
		ASSERT_EQ(Log.Warnings().Num(), 1);
		EXPECT_TRUE(Log.Warnings()[0].Contains(Staged));
		EXPECT_TRUE(Log.Warnings()[0].Contains(TEXT("a directory is in the way")));
		EXPECT_TRUE(IFileManager::Get().DirectoryExists(Staged));
		EXPECT_TRUE(IFileManager::Get().FileExists(Inside));
	}

	// The staged writer stops at its staged file and leaves the real one alone.
	Log.Clear();
	EXPECT_FALSE(FFileHelper::SaveStringToFileAtomic(TEXT("new"), Target));
	EXPECT_EQ(Log.Warnings().Num(), 1);
	EXPECT_EQ(ReadBytes(Target), (std::vector<uint8>{'o', 'l', 'd'}));
	EXPECT_TRUE(IFileManager::Get().FileExists(Inside));

	// Starts with one element, so the emptiness checked below shows that a failed read clears its
	// output.
	TArray<uint8> Bytes = BytesOf({9});
	EXPECT_FALSE(FFileHelper::LoadFileToArray(Bytes, Staged));
	EXPECT_TRUE(Bytes.IsEmpty());
}

TEST_F(FFileHelperTest, RefusesToWriteHeldOrReadOnlyFileAndKeepsItsBytes)
{
	const FString HeldPath = Temp.Child(TEXT("preferences.json"));
	const FString ReadOnlyPath = Temp.Child(TEXT("locked.json"));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("held"), HeldPath));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("ro"), ReadOnlyPath));
	ASSERT_TRUE(IFileManager::Get().SetReadOnly(ReadOnlyPath, true));
	// While this reader is open, both replacing and appending are refused, yet ReadBytes on the
	// same path still works: the hold keeps out writers, not readers. The read-only file is
	// refused in the same way, and each of the four attempts logs its own warning.
	FHeldFileReader Reader;
	ASSERT_TRUE(Reader.Open(HeldPath));

	FLogCapture Log;
	EXPECT_FALSE(FFileHelper::SaveStringToFile(TEXT("new"), HeldPath));
	EXPECT_FALSE(FFileHelper::AppendStringToFile(TEXT("new"), HeldPath));
	EXPECT_FALSE(FFileHelper::SaveStringToFile(TEXT("new"), ReadOnlyPath));
	EXPECT_FALSE(FFileHelper::AppendStringToFile(TEXT("new"), ReadOnlyPath));
	EXPECT_EQ(Log.Warnings().Num(), 4);
	EXPECT_EQ(ReadBytes(HeldPath), (std::vector<uint8>{'h', 'e', 'l', 'd'}));
	EXPECT_EQ(ReadBytes(ReadOnlyPath), (std::vector<uint8>{'r', 'o'}));

	// Closing the reader ends the hold, so the same save that was refused above now succeeds.
	Reader.Close();
	EXPECT_TRUE(FFileHelper::SaveStringToFile(TEXT("new"), HeldPath));
	EXPECT_EQ(ReadBytes(HeldPath), (std::vector<uint8>{'n', 'e', 'w'}));
}

TEST_F(FFileHelperTest, CappedReadRefusesOversizeFileFromItsSize)
{
	const FString Path = Temp.Child(TEXT("snapshot.kvs"));
	TArray<uint8> Hundred;
	Hundred.Init(0x5A, 100);
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Hundred, Path));

	struct FCapCase
	{
		const char* Name;
		int64 CapBytes;
		bool bExpectRead;
		EFileReadResult ExpectedResult;
	};
	// The cap is inclusive: a file of 100 bytes passes with a cap of 100 and is refused with 99. A
	// cap of zero is a real limit and does not mean unlimited.
	const FCapCase Cases[] = {
		{"CapAtSize", 100, true, EFileReadResult::Success},
		{"CapAboveSize", 1000, true, EFileReadResult::Success},
		{"CapOneBelow", 99, false, EFileReadResult::TooLarge},
		{"CapZero", 0, false, EFileReadResult::TooLarge},
	};
	FLogCapture Log;
	for (const FCapCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TArray<uint8> Bytes = BytesOf({1, 2});
		// Set to a value that no row expects, so the read has to store its result on success as
		// well as on refusal.
		EFileReadResult Result = EFileReadResult::Failed;
		EXPECT_EQ(FFileHelper::LoadFileToArrayCapped(Bytes, Path, Case.CapBytes, &Result), Case.bExpectRead);
		EXPECT_EQ(Result, Case.ExpectedResult);
		EXPECT_EQ(Bytes.Num(), Case.bExpectRead ? 100 : 0);
	}

	// A sparse 3 GiB file: refused at once from its size (reading it would take seconds and gigabytes).
	const FString Huge = Temp.Child(TEXT("huge.kvs"));
	// Opened through the system directly because ftruncate can extend the file to its full size
	// without writing the data.
	const int Descriptor = open(Huge.ToUtf8().c_str(), O_WRONLY | O_CREAT, 0644);
	ASSERT_GE(Descriptor, 0);
	// The LL suffix makes the product 64 bits wide; 3221225472 does not fit in a 32-bit int.
	constexpr off_t HugeSizeBytes = 3LL * 1024 * 1024 * 1024;
	ASSERT_EQ(ftruncate(Descriptor, HugeSizeBytes), 0);
	close(Descriptor);
	constexpr int64 SnapshotCapBytes = 33554432;
	TArray<uint8> Bytes;
	EFileReadResult Result = EFileReadResult::Success;
	// Discards the warnings of the refused table rows, so that entries 0 and 1 below belong to the
	// two reads of the huge file.
	Log.Clear();
	EXPECT_FALSE(FFileHelper::LoadFileToArrayCapped(Bytes, Huge, SnapshotCapBytes, &Result));
	EXPECT_EQ(Result, EFileReadResult::TooLarge);
	// The read without a cap argument refuses this size too, so leaving out the cap does not mean
	// that a file of arbitrary length is accepted.
	EXPECT_FALSE(FFileHelper::LoadFileToArray(Bytes, Huge));
	// Both refusals name the size the file claims, not the bytes a read would have reached.
	ASSERT_EQ(Log.Warnings().Num(), 2);
	EXPECT_TRUE(Log.Warnings()[0].Contains(TEXT("3221225472 bytes")));
	EXPECT_TRUE(Log.Warnings()[1].Contains(TEXT("3221225472 bytes")));
	FString Text = TEXT("x");
	EXPECT_FALSE(FFileHelper::LoadFileToStringCapped(Text, Huge, SnapshotCapBytes, &Result));
	EXPECT_EQ(Result, EFileReadResult::TooLarge);
	EXPECT_TRUE(Text.IsEmpty());

	// A missing file gives NotFound rather than TooLarge or Failed, which lets a caller tell
	// absence from a refusal.
	EXPECT_FALSE(FFileHelper::LoadFileToArrayCapped(Bytes, Temp.Child(TEXT("missing.kvs")), SnapshotCapBytes, &Result));
	EXPECT_EQ(Result, EFileReadResult::NotFound);
}

// The uninitialised buffer read gives what the array read gives: the bytes, the same refusals and results, and
// nothing left over from an earlier, longer file or a failed read.
TEST_F(FFileHelperTest, BufferReadHoldsExactlyTheFileAndRefusesAsTheArrayReadDoes)
{
	const FString Long = Temp.Child(TEXT("long.kvs"));
	const FString Short = Temp.Child(TEXT("short.kvs"));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(BytesOf({9, 8, 7, 6, 5}), Long));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(BytesOf({1, 2}), Short));
	struct FReadCase
	{
		const char* Name;
		FString Path;
		int64 CapBytes;
		EFileReadResult ExpectedResult;
		std::vector<uint8> ExpectedBytes;
	};
	// The order of the rows matters because they share one buffer. Reading two bytes after five
	// would expose a stale 7, 6, 5 if the old length survived. The three failures must leave the
	// buffer empty, and the last row shows that it can still be filled after them.
	const FReadCase Cases[] = {
		{"Long", Long, 5, EFileReadResult::Success, {9, 8, 7, 6, 5}},
		{"ShortAfterLong", Short, 5, EFileReadResult::Success, {1, 2}},
		{"AboveCap", Long, 4, EFileReadResult::TooLarge, {}},
		{"Missing", Temp.Child(TEXT("missing.kvs")), 5, EFileReadResult::NotFound, {}},
		{"Directory", Temp.Path(), 5, EFileReadResult::Failed, {}},
		{"LongAgain", Long, 5, EFileReadResult::Success, {9, 8, 7, 6, 5}},
	};
	// Declared outside the loop on purpose; a fresh buffer for each row could not reveal leftovers
	// from the row before.
	FFileBytes Bytes;
	for (const FReadCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FLogCapture Log;
		// Preset to Success, so a failing read that forgot to store its result would be caught.
		EFileReadResult Result = EFileReadResult::Success;
		const bool bRead = FFileHelper::LoadFileToBufferCapped(Bytes, Case.Path, Case.CapBytes, &Result);
		EXPECT_EQ(bRead, Case.ExpectedResult == EFileReadResult::Success);
		EXPECT_EQ(Result, Case.ExpectedResult);
		EXPECT_EQ(std::vector<uint8>(Bytes.GetData(), Bytes.GetData() + Bytes.Num()), Case.ExpectedBytes);
		TArray<uint8> Array;
		EFileReadResult ArrayResult = EFileReadResult::Success;
		// The return value is dropped because only the result code is compared with that of the
		// buffer read.
		static_cast<void>(FFileHelper::LoadFileToArrayCapped(Array, Case.Path, Case.CapBytes, &ArrayResult));
		EXPECT_EQ(ArrayResult, Result);
		// Both reads log into the same capture, so a refusal counts twice, once for each function.
		// Success and a missing file log nothing.
		EXPECT_EQ(Log.Warnings().Num(),
			Case.ExpectedResult == EFileReadResult::Success || Case.ExpectedResult == EFileReadResult::NotFound ? 0
																												: 2);
	}
}

// The uncapped read treats absence as a failure and logs it, unlike the capped reads tested next.
// The whole line is compared, so a change to the log category, the function name, the quoting or
// the system's error text breaks this test.
TEST_F(FFileHelperTest, MissingFileFailsWithOneWarningNamingPathAndCause)
{
	const FString Path = Temp.Child(TEXT("commit.epoch"));
	FLogCapture Log;
	FString Text = TEXT("untouched");
	EXPECT_FALSE(FFileHelper::LoadFileToString(Text, Path));
	EXPECT_TRUE(Text.IsEmpty());
	ASSERT_EQ(Log.Warnings().Num(), 1);
	EXPECT_EQ(Log.Warnings()[0],
		FString(TEXT("LogCore: Warning: FFileHelper::LoadFileToString: Failed to read '")) + Path
			+ TEXT("': No such file or directory"));
}

TEST_F(FFileHelperTest, CappedReadsLeaveAMissingFileToTheCallerAndLogEveryOtherRefusal)
{
	const FString Missing = Temp.Child(TEXT("preferences.json"));
	FLogCapture Log;
	TArray<uint8> Bytes = BytesOf({7});
	FString Text = TEXT("untouched");
	EFileReadResult Result = EFileReadResult::Success;
	EXPECT_FALSE(FFileHelper::LoadFileToArrayCapped(Bytes, Missing, 1024, &Result));
	EXPECT_EQ(Result, EFileReadResult::NotFound);
	EXPECT_TRUE(Bytes.IsEmpty());
	// Reset because the previous call left NotFound here, which would satisfy the next check even
	// if this call stored nothing.
	Result = EFileReadResult::Success;
	EXPECT_FALSE(FFileHelper::LoadFileToStringCapped(Text, Missing, 1024, &Result));
	EXPECT_EQ(Result, EFileReadResult::NotFound);
	EXPECT_TRUE(Text.IsEmpty());
	// The result pointer is optional. Without it a missing file is still not logged, so the caller
	// learns only that the read failed.
	EXPECT_FALSE(FFileHelper::LoadFileToArrayCapped(Bytes, Missing, 1024));
	EXPECT_EQ(Log.Warnings().Num(), 0) << "absence is the caller's to judge";

	// A directory where the file should be is a failure, and it is logged.
	EXPECT_FALSE(FFileHelper::LoadFileToArrayCapped(Bytes, Temp.Path(), 1024, &Result));
	// The variable still held NotFound from the string read, so Failed must come from this call.
	EXPECT_EQ(Result, EFileReadResult::Failed);
	ASSERT_EQ(Log.Warnings().Num(), 1);
	EXPECT_EQ(Log.Warnings()[0],
		FString(TEXT("LogCore: Warning: FFileHelper::LoadFileToArrayCapped: Failed to read '")) + Temp.Path()
			+ TEXT("': it is a directory"));
}

TEST_F(FFileHelperTest, AppendAddsUtf8AndCreatesTheFileAndItsFolders)
{
	const FString Path = Temp.Child(TEXT("Logs/Deep/events.jsonl"));
	// Neither Logs nor Deep exists yet, so the append has to create both before the file. The
	// accent is written as C3 A9 with no byte order mark, which would otherwise end up inside the
	// first line.
	ASSERT_TRUE(FFileHelper::AppendStringToFile(TEXT("{\"k\":\"é\"}\r\n"), Path));
	ASSERT_TRUE(FFileHelper::AppendStringToFile(TEXT("{}\r\n"), Path));
	EXPECT_EQ(ReadBytes(Path),
		(std::vector<uint8>{'{', '"', 'k', '"', ':', '"', 0xC3, 0xA9, '"', '}', 0x0D, 0x0A, '{', '}', 0x0D, 0x0A}));

	const FString Bytes = Temp.Child(TEXT("bytes.bin"));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(BytesOf({1, 2}), Bytes));
	// Append keeps the 1 and 2 already in the file, and FlushToDisk can be combined with it. The
	// save after this one passes no flags and replaces the content, leaving only 4.
	ASSERT_TRUE(
		FFileHelper::SaveArrayToFile(BytesOf({3}), Bytes, EFileWriteFlags::Append | EFileWriteFlags::FlushToDisk));
	EXPECT_EQ(ReadBytes(Bytes), (std::vector<uint8>{1, 2, 3}));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(BytesOf({4}), Bytes));
	EXPECT_EQ(ReadBytes(Bytes), (std::vector<uint8>{4}));
}

TEST_F(FFileHelperTest, FailedWriteOfTheDeviceIsReportedAsFailure)
{
	// The device that accepts no byte: every write gives ENOSPC, which a writer must not report as success.
	const FString Full = TEXT("/dev/full");
	// The device is not present on every system, so the test is skipped rather than failed where
	// it cannot be opened for writing.
	if (access("/dev/full", W_OK) != 0)
	{
		GTEST_SKIP() << "/dev/full is not available";
	}
	FLogCapture Log;
	// Whatever buffering lies between the writer and the device, the error has to reach the
	// returned value and be logged once with the path.
	EXPECT_FALSE(FFileHelper::SaveStringToFile(TEXT("data"), Full));
	ASSERT_EQ(Log.Warnings().Num(), 1);
	EXPECT_TRUE(Log.Warnings()[0].Contains(TEXT("/dev/full")));
}

TEST_F(FFileHelperTest, AtomicWriteReplacesReadOnlyTargetAndLeavesNoStagedFile)
{
	const FString Path = Temp.Child(TEXT("commit.epoch"));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("KV1 0 00000000"), Path));
	// A direct save refuses a read-only file, as tested above, but the atomic write succeeds. Code
	// that relies on the read-only flag to protect a file is therefore not covered against this
	// writer.
	ASSERT_TRUE(IFileManager::Get().SetReadOnly(Path, true));

	ASSERT_TRUE(FFileHelper::SaveStringToFileAtomic(TEXT("KV1 1 69d340d8"), Path));
	EXPECT_EQ(ReadBytes(Path),
		(std::vector<uint8>{'K', 'V', '1', ' ', '1', ' ', '6', '9', 'd', '3', '4', '0', 'd', '8'}));
	EXPECT_FALSE(IFileManager::Get().FileExists(Path + TEXT(".writing")));

	// A held target cannot be replaced: the staged file stays behind and the target keeps its bytes.
	FHeldFileReader Reader;
	ASSERT_TRUE(Reader.Open(Path));
	FLogCapture Log;
	// The write fails only when the staged file should take the target's place. A caller must
	// therefore expect a leftover ".writing" file after a failure, while the target still holds
	// its previous 14 bytes.
	EXPECT_FALSE(FFileHelper::SaveArrayToFileAtomic(BytesOf({'n'}), Path));
	EXPECT_EQ(Log.Warnings().Num(), 1);
	EXPECT_EQ(ReadBytes(Path).size(), 14u);
	EXPECT_TRUE(IFileManager::Get().FileExists(Path + TEXT(".writing")));
}
} // namespace
