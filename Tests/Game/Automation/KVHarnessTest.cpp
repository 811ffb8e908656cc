// The harness core: the case recorder and its log line, evidence bytes, the JSON reader, the lenient epoch
// reader, case stores, safe file-name parts and the profile fingerprints. Evidence is decoded with the outside
// driver's own reader, not with the game's.

#include "Core/FileHelper.h"
#include "Core/JsonObject.h"
#include "Core/JsonValue.h"
#include "Core/SharedPointer.h"

#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Persistence/KVCommitEpoch.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"
#include "Korvanthel/World/KVGameMode.h"

#include "DriverEvidence.h"
#include "Game/Support/KVHarnessWorld.h"
#include "Game/Support/KVStoreTestSupport.h"
#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The accented literals passed here are split after the last byte of the accent. A hex escape
// takes in as many hex digits as follow it, so "\xADda" would be read as one oversized escape
// instead of the byte AD and the letters d and a.
FString U(const char* Utf8)
{
	return FString::FromUtf8(Utf8);
}

std::string Native(const FString& Path)
{
	return Path.ToUtf8();
}

// case_b is recorded, then case_a, then case_b again. The log keeps three lines, while the stored
// record keeps two entries: case_b stays first with its second result, and case_a follows.
TEST(FKVHarnessRecorder, KeepsFirstRecordingOrderReplacesRepeatsAndLogsEachRecording)
{
	FKVHarnessWorld World;
	ASSERT_NE(World.Mode, nullptr);
	// The case object does not exist until the first recording, so code that reads TestCases must
	// allow for a null pointer.
	EXPECT_FALSE(World.Mode->TestCases.IsValid());
	// Capture starts after the world is built, because the comparison below is exact and a
	// start-up line among the captured ones would fail it.
	FKVLogCapture Log;
	World.Mode->RecordCase(TEXT("case_b"), false, TEXT("first try"));
	World.Mode->RecordCase(TEXT("case_a"), true,
		U("Ca\xC3\xAD"
		  "da"));
	World.Mode->RecordCase(TEXT("case_b"), true, TEXT("second try"));

	const std::vector<std::string> Expected = {"LogTemp: KRVL_TEST FAIL case_b: first try",
		"LogTemp: KRVL_TEST PASS case_a: Ca\xC3\xAD"
		"da",
		"LogTemp: KRVL_TEST PASS case_b: second try"};
	EXPECT_EQ(Log.Lines(), Expected);

	const FString Path = World.Mode->GetEvidenceFolder() + TEXT("/record.json");
	ASSERT_TRUE(WriteJsonFile(Path, World.Mode->TestCases));
	std::vector<KVDriver::FCase> Cases;
	std::string Error;
	// The assertion stops the test here with the reader's own message, and the size check after it
	// guards the indexing of Cases[0] and Cases[1].
	ASSERT_TRUE(KVDriver::ReadCaseRecordFile(Native(Path), Cases, Error)) << Error;
	ASSERT_EQ(Cases.size(), 2u);
	EXPECT_EQ(Cases[0].Name, "case_b");
	EXPECT_TRUE(Cases[0].bPass);
	EXPECT_EQ(Cases[0].Detail, "second try");
	EXPECT_EQ(Cases[1].Name, "case_a");
	EXPECT_EQ(Cases[1].Detail,
		"Ca\xC3\xAD"
		"da");
}

TEST(FKVHarnessEvidence, WritesPrettyJsonInTheAutomaticEncodingOrUtf8)
{
	FKVTestFolder Folder;
	const auto Record = [](const FString& Detail)
	{
		const TSharedPtr<FJsonObject> Cases = MakeShared<FJsonObject>();
		const TSharedPtr<FJsonObject> Case = MakeShared<FJsonObject>();
		Case->SetBoolField(TEXT("pass"), true);
		Case->SetStringField(TEXT("detail"), Detail);
		Cases->SetObjectField(TEXT("a"), Case);
		return Cases;
	};
	// The accent is the single byte ED here, not its UTF-8 pair, because the loop below widens
	// byte by byte and U+00ED has the value ED as a UTF-16 unit.
	const std::string Utf16Body = std::string("{\r\n\t\"a\": {\r\n\t\t\"pass\": true,\r\n\t\t\"detail\": \"Ca\xED"
											  "da\"\r\n\t}\r\n}");
	// FF FE is the little-endian byte-order mark. Each body byte then becomes a low byte followed
	// by a zero high byte, so "a" turns into 61 00 and the accent into ED 00. This works only
	// while the characters stay below U+0100.
	std::string Utf16 = "\xFF\xFE";
	for (const char Byte : Utf16Body)
	{
		Utf16.push_back(Byte);
		Utf16.push_back('\0');
	}
	// Plain ASCII text is expected as single bytes with no mark, and one accent in a detail
	// switches the whole file to UTF-16. A null object is written as "{}", so a run that recorded
	// no case still leaves readable JSON.
	const struct
	{
		const char* Name;
		TSharedPtr<FJsonObject> Object;
		std::string Bytes;
		// Rows that give three values take this default; the last row overrides it to force UTF-8.
		EEncodingOptions Encoding = EEncodingOptions::AutoDetect;
	} Rows[] = {
		{"Ascii", Record(TEXT("ok")), "{\r\n\t\"a\": {\r\n\t\t\"pass\": true,\r\n\t\t\"detail\": \"ok\"\r\n\t}\r\n}"},
		{"AccentAsUtf16",
			Record(U("Ca\xC3\xAD"
					 "da")),
			Utf16},
		{"NoCasesYet", TSharedPtr<FJsonObject>(), "{}"},
		// The checks whose evidence is UTF-8: no byte-order mark, the accent in two bytes, the same layout.
		{"AccentAsUtf8",
			Record(U("Ca\xC3\xAD"
					 "da")),
			"{\r\n\t\"a\": {\r\n\t\t\"pass\": true,\r\n\t\t\"detail\": \"Ca\xC3\xAD"
			"da\"\r\n\t}\r\n}",
			EEncodingOptions::ForceUTF8WithoutBOM},
	};
	for (const auto& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		// Nothing in the test creates Made/Evidence, so the writer has to make the missing folders
		// itself.
		const std::string Path = Folder.NativePath() + "/Made/Evidence/" + Row.Name + ".json";
		ASSERT_TRUE(WriteJsonFile(FString::FromUtf8(Path), Row.Object, Row.Encoding));
		// Raw bytes are compared rather than parsed JSON, which also pins the mark, the CRLF line
		// ends, the tabs and the lack of a final line break.
		EXPECT_EQ(KVStoreTestSupport::ReadBytes(Path), Row.Bytes);
	}
}

TEST(FKVHarnessEvidence, AFailedWriteIsLoggedForTheDriverAndLeavesNoFile)
{
	FKVTestFolder Folder;
	const std::string Path = Folder.NativePath() + "/Evidence/blocked.json";
	// A folder standing at the file's own path is what makes the write fail. It must still be
	// there afterwards, so the failure path may not clear the target away.
	ASSERT_TRUE(std::filesystem::create_directories(Path));
	FKVLogCapture Log;
	EXPECT_FALSE(WriteJsonFile(FString::FromUtf8(Path), TSharedPtr<FJsonObject>()));
	ASSERT_EQ(Log.Lines().size(), 1u);
	EXPECT_EQ(Log.Lines()[0], "LogTemp: Error: KRVL_EVIDENCE_FAILED " + Path);
	EXPECT_TRUE(std::filesystem::is_directory(Path));
}

TEST(FKVHarnessEvidence, ReadsObjectsInEveryEncodingAndNothingElse)
{
	FKVTestFolder Folder;
	const std::string Text = "{\"name\": \"Ca\xC3\xAD"
							 "da\"}";
	std::string Utf16 = "\xFF\xFE{\0\"\0n\0\"\0:\0\"\0\xED\0\"\0}\0";
	// The length is given explicitly because the text holds zero bytes, and a plain C string would
	// end at the first one. The mark takes 2 bytes and the 12 characters take 2 each, which makes
	// 26.
	Utf16.assign("\xFF\xFE{\0\"\0n\0a\0m\0e\0\"\0:\0\"\0\xED\0\"\0}\0", 26);
	const struct
	{
		const char* Name;
		std::string Bytes;
		bool bObject;
		std::string NameValue;
	} Rows[] = {
		{"Utf8", Text, true,
			"Ca\xC3\xAD"
			"da"},
		{"Utf8WithMark", "\xEF\xBB\xBF" + Text, true,
			"Ca\xC3\xAD"
			"da"},
		{"Utf16", Utf16, true, "\xC3\xAD"},
		{"Broken", "{\"name\": ", false, ""},
		{"ArrayRoot", "[1, 2]", false, ""},
		{"Empty", "", false, ""},
		{"Trailing", "{} {}", false, ""},
	};
	for (const auto& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		const std::string Path = Folder.NativePath() + "/" + Row.Name + ".json";
		FKVTestFolder::WriteFile(Path, Row.Bytes);
		const TSharedPtr<FJsonObject> Object = ReadJsonFile(FString::FromUtf8(Path));
		// Must be an assertion, not an expectation: the field is read through Object just below,
		// and a null object would crash the test instead of failing it.
		ASSERT_EQ(Object.IsValid(), Row.bObject);
		if (Row.bObject)
		{
			EXPECT_EQ(Object->GetStringField(TEXT("name")).ToUtf8(), Row.NameValue);
		}
	}
	EXPECT_FALSE(ReadJsonFile(FString::FromUtf8(Folder.NativePath() + "/missing.json")).IsValid());
	EXPECT_FALSE(ReadJsonFile(Folder.Path()).IsValid());
}

// The reader wants exactly three parts separated by white space and returns -1 otherwise. It
// converts the middle one as strtoll does: leading digits count, so "12x" gives 12, text without
// digits gives 0, and values out of range stop at the 64-bit limits. The third part is not
// checked, since "x" is accepted there.
TEST(FKVHarnessEpoch, ReadsTheMiddlePartLikeTheCLibrary)
{
	FKVHarnessWorld World;
	const std::string Path = World.Dir() + "commit.epoch";
	constexpr int64 Max = std::numeric_limits<int64>::max();
	constexpr int64 Min = std::numeric_limits<int64>::min();
	const struct
	{
		const char* Name;
		std::string Bytes;
		int64 Expected;
	} Rows[] = {
		{"WellFormed", "KV1 1 69d340d8", 1},
		{"TrailingLetter", "KV1 12x 00000000", 12},
		{"NotANumber", "KV1 damaged 00000000", 0},
		{"CrLfAndTabs", "\r\nKV1\t7\r\n69d340d8\r\n", 7},
		{"Signed", "KV1 -3 x", -3},
		{"Plus", "KV1 +4 x", 4},
		{"BeyondSixtyFourBits", "KV1 99999999999999999999 x", Max},
		{"BelowSixtyFourBits", "KV1 -99999999999999999999 x", Min},
		{"LargestValue", "KV1 9223372036854775807 x", Max},
		{"TwoParts", "KV1 5", -1},
		{"FourParts", "KV1 5 a b", -1},
		{"Empty", "", -1},
		{"Utf16",
			std::string("\xFF\xFEK\0V\0"
						"1\0 \0"
						"9\0 \0x\0",
				16),
			9},
	};
	for (const auto& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		FKVTestFolder::WriteFile(Path, Row.Bytes);
		EXPECT_EQ(ReadCommitEpoch(World.Running), Row.Expected);
	}
	// A missing file, a null instance and an instance without a save folder give the same -1 as a
	// malformed file, so callers cannot tell these cases apart by the value.
	std::filesystem::remove(Path);
	EXPECT_EQ(ReadCommitEpoch(World.Running), -1);
	EXPECT_EQ(ReadCommitEpoch(nullptr), -1);
	UKVGameInstance* const NoFolder = NewGameInstanceObject(World.Running);
	EXPECT_EQ(ReadCommitEpoch(NoFolder), -1);
}

TEST(FKVHarnessNames, KeepsOnlyPlainCharacters)
{
	// Each refused character becomes one underscore, with no merging: in "two words;$(x)" the run
	// ";$(" gives three. The accent is two bytes in UTF-8 but one character, so it gives one
	// underscore. An empty name stays empty.
	const struct
	{
		const char* Value;
		const char* Expected;
	} Rows[] = {
		{"prepare", "prepare"},
		{"phase-2_b", "phase-2_b"},
		{"../up", "___up"},
		{"a/b\\c", "a_b_c"},
		{"two words;$(x)", "two_words___x_"},
		{"Ca\xC3\xAD"
		 "da",
			"Ca_da"},
		{"", ""},
	};
	for (const auto& Row : Rows)
	{
		SCOPED_TRACE(Row.Value);
		EXPECT_EQ(SafeFileNamePart(U(Row.Value)).ToUtf8(), Row.Expected);
	}
}

TEST(FKVHarnessCaseStore, DuplicatesTheRunningProfileWithAResetRunIntoItsOwnFolder)
{
	FKVHarnessWorld World;
	UKVProfile* const RunningProfile = World.Running->Profile.Get();
	// Both counters are set away from zero so that the zeros expected in the copy prove a reset
	// and not just a fresh profile.
	RunningProfile->Sequence = 5;
	RunningProfile->CriticalEpoch = 3;
	const FString RunningBefore = ProfileFingerprint(RunningProfile, World.Running);

	UKVGameInstance* const Store = World.Mode->MakeCaseInstance(TEXT("stage"));
	ASSERT_NE(Store, nullptr);
	EXPECT_TRUE(Store->bQaProfile);
	EXPECT_FALSE(Store->bAutomation);
	EXPECT_FALSE(Store->bSaveBlocked);
	EXPECT_FALSE(Store->HoldsProfileLock());
	EXPECT_EQ(Native(Store->SaveDir), World.Dir() + "Cases/stage");
	EXPECT_TRUE(std::filesystem::is_directory(World.Dir() + "Cases/stage"));
	ASSERT_NE(Store->Profile.Get(), nullptr);
	EXPECT_NE(Store->Profile.Get(), RunningProfile);
	// The copy must belong to the new store, not to the running instance it was duplicated from.
	EXPECT_EQ(Store->Profile->GetOuter(), Store);
	EXPECT_EQ(Store->Profile->Sequence, 0);
	EXPECT_EQ(Store->Profile->CriticalEpoch, 0);
	EXPECT_FALSE(Store->Profile->Run.Active);
	EXPECT_FALSE(Store->Profile->Run.Id.IsValid());
	EXPECT_TRUE(Store->Profile->Run.Enemies.IsEmpty());
	EXPECT_EQ(Store->Profile->Resources, RunningProfile->Resources);
	EXPECT_EQ(Store->Profile->Orders.Num(), RunningProfile->Orders.Num());

	// The running profile is only read.
	EXPECT_EQ(RunningProfile->Sequence, 5);
	EXPECT_TRUE(RunningProfile->Run.Active);
	// The fingerprint does not move with the save counters, which is why Sequence is checked
	// separately.
	EXPECT_EQ(ProfileFingerprint(RunningProfile, World.Running), RunningBefore);

	// Its first critical save is the store's first: sequence 1, epoch 1.
	ASSERT_TRUE(Store->SaveProfile(true)) << Store->SaveError.ToUtf8();
	EXPECT_EQ(Store->Profile->Sequence, 1);
	EXPECT_EQ(Store->Profile->CriticalEpoch, 1);
	EXPECT_EQ(KVStoreTestSupport::ReadBytes(World.Dir() + "Cases/stage/commit.epoch"), "KV1 1 69d340d8");
	EXPECT_EQ(ReadCommitEpoch(Store), 1);
	EXPECT_EQ(RunningProfile->Sequence, 5);
}

TEST(FKVHarnessCaseStore, AFolderLeftByAnEarlierProcessKeepsItsFiles)
{
	FKVHarnessWorld World;
	const std::string Used = World.Dir() + "Cases/used/";
	FKVTestFolder::WriteFile(Used + "keep.txt", "left here");
	UKVGameInstance* const Earlier = World.Mode->MakeCaseInstance(TEXT("used"));
	ASSERT_NE(Earlier, nullptr);
	ASSERT_TRUE(Earlier->SaveProfile(true));
	const std::string EarlierCurrent = KVStoreTestSupport::ReadBytes(Used + "current.kvs");

	UKVGameInstance* const Later = World.Mode->MakeCaseInstance(TEXT("used"));
	ASSERT_NE(Later, nullptr);
	EXPECT_EQ(KVStoreTestSupport::ReadBytes(Used + "keep.txt"), "left here");
	// Making an instance over a used folder writes nothing to the store there; the snapshot on
	// disk changes only at the next save.
	EXPECT_EQ(KVStoreTestSupport::ReadBytes(Used + "current.kvs"), EarlierCurrent);
	// The earlier snapshot takes part in the next save's rotation.
	ASSERT_TRUE(Later->SaveProfile(true));
	EXPECT_EQ(KVStoreTestSupport::ReadBytes(Used + "previous.kvs"), EarlierCurrent);
}

TEST(FKVHarnessCaseStore, RefusesNamesThatLeaveTheRunningFolderOrNoProfile)
{
	FKVHarnessWorld World;
	// "a/../../x" steps down once and up twice, so it ends in the same place as "../x". A check of
	// the name's first characters alone would let it through.
	for (const TCHAR* Name : {TEXT(""), TEXT("../x"), TEXT("a/../../x")})
	{
		SCOPED_TRACE(FString(Name).ToUtf8());
		EXPECT_EQ(World.Mode->MakeCaseInstance(Name), nullptr);
	}
	EXPECT_FALSE(std::filesystem::exists(World.Folder.NativePath() + "/x"));
	World.Running->Profile = nullptr;
	EXPECT_EQ(World.Mode->MakeCaseInstance(TEXT("stage")), nullptr);
}

// Computes the reference checksum with zlib directly, from Offset to the end of Bytes. Offset must
// not exceed the size, or the unsigned subtraction wraps round to a huge length.
uint32 ZlibCrcAfter(const std::string& Bytes, size_t Offset)
{
	return static_cast<uint32>(
		crc32(0L, reinterpret_cast<const Bytef*>(Bytes.data()) + Offset, static_cast<uInt>(Bytes.size() - Offset)));
}

TEST(FKVHarnessFingerprint, StableAcrossSavesAndMovedByAnyChange)
{
	FKVHarnessWorld World;
	UKVGameInstance* const Store = World.Mode->MakeCaseInstance(TEXT("fingerprint"));
	ASSERT_NE(Store, nullptr);
	UKVProfile* const Profile = Store->Profile.Get();
	// A case store starts with its run reset, so the running run is copied in. Without it the
	// checksums with and without the run would have nothing to differ by.
	Profile->Run = World.Running->Profile->Run;
	ASSERT_TRUE(Store->SaveProfile(true)) << Store->SaveError.ToUtf8();
	const FString Fingerprint = ProfileFingerprint(Profile, Store);
	const uint32 WithRun = ProfilePayloadCrc(Profile, false, Store);
	const uint32 WithoutRun = ProfilePayloadCrc(Profile, true, Store);
	// One ordinary and one critical save follow the first, which brings Sequence to 3 while the
	// fingerprint and both checksums must hold still.
	ASSERT_TRUE(Store->SaveProfile(false));
	ASSERT_TRUE(Store->SaveProfile(true));
	EXPECT_EQ(Profile->Sequence, 3);
	EXPECT_EQ(ProfileFingerprint(Profile, Store), Fingerprint);
	EXPECT_EQ(ProfilePayloadCrc(Profile, false, Store), WithRun);
	EXPECT_EQ(ProfilePayloadCrc(Profile, true, Store), WithoutRun);
	EXPECT_NE(WithRun, WithoutRun);

	Profile->Resources[5] += 1;
	EXPECT_NE(ProfileFingerprint(Profile, Store), Fingerprint);
	EXPECT_NE(ProfilePayloadCrc(Profile, false, Store), WithRun);
	// The resource is put back first, so that the next change touches the run alone: the checksum
	// that includes the run moves and the one that leaves it out returns to its old value.
	Profile->Resources[5] -= 1;
	Profile->Run.Elapsed += 1.0f;
	EXPECT_NE(ProfilePayloadCrc(Profile, false, Store), WithRun);
	EXPECT_EQ(ProfilePayloadCrc(Profile, true, Store), WithoutRun);
	EXPECT_EQ(ProfilePayloadCrc(nullptr, true, Store), 0u);
}

TEST(FKVHarnessFingerprint, InventoryFingerprintIsTheCrcOfTheBlobItWrites)
{
	FKVHarnessWorld World;
	// The label goes into the file name through the same replacement of unsafe characters: "../pre
	// pare" becomes "___pre_pare", and the blob stays inside Evidence.
	const FString Printed = InventoryFingerprint(World.Running, TEXT("../pre pare"));
	const std::string Blob = KVStoreTestSupport::ReadBytes(World.Dir() + "Evidence/arc-inventory-___pre_pare.bin");
	ASSERT_GT(Blob.size(), 4u);
	EXPECT_EQ(Blob.substr(0, 4), "GVAS");
	// The header ends after the magic, the version and the class path (length-prefixed text).
	const std::string ClassPath = "/Script/Korvanthel.KVProfile";
	const size_t PathAt = Blob.find(ClassPath);
	ASSERT_NE(PathAt, std::string::npos);
	// The extra 1 skips the zero byte that ends the stored class path. The checksum covers what
	// follows, so header bytes do not count towards it.
	const size_t HeaderEnd = PathAt + ClassPath.size() + 1;
	EXPECT_EQ(Printed, FString::Printf(TEXT("%08X"), ZlibCrcAfter(Blob, HeaderEnd)));
	EXPECT_EQ(Printed,
		FString::Printf(TEXT("%08X"), ProfilePayloadCrc(World.Running->Profile.Get(), true, World.Running)));
	// Always the running profile with its run reset: the running run does not move it.
	World.Running->Profile->Run.Elapsed += 5.0f;
	EXPECT_EQ(InventoryFingerprint(World.Running, TEXT("again")), Printed);
	// A null instance prints as eight zeros, the same width as a real fingerprint.
	EXPECT_EQ(InventoryFingerprint(nullptr, TEXT("x")).ToUtf8(), "00000000");
}
} // namespace
