/*
 * Drives the profile store's load path against folders prepared to look like interrupted saves,
 * damaged files or a lost transaction marker. A table supplies one setup function and one set of
 * expectations per row; a single parameterised test runs the setup, pictures the folder, loads
 * with a new store and compares result, texts, files and later saving. Separate tests cover what a
 * single load cannot show: corruption after an adoption, a tie between two candidates, and a
 * folder locked by someone else. Sequence orders the snapshots, while the epoch in commit.epoch
 * sets the lowest one that may be accepted.
 */
#include "Korvanthel/Persistence/KVProfileStore.h"

#include "Core/Crc.h"
#include "Core/ExclusiveFileLock.h"
#include "Core/HeldFileReader.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Game/Support/KVSnapshotFixture.h"
#include "Game/Support/KVStoreTestSupport.h"
#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
using KVStoreTestSupport::FPicture;
using KVStoreTestSupport::FStoreTest;
using KVStoreTestSupport::MovePath;
using KVStoreTestSupport::NamesOf;
using KVStoreTestSupport::Obstruct;
using KVStoreTestSupport::PictureOf;
using KVStoreTestSupport::ReadBytes;

// Texts written out from the store's rules, not taken from the code.
constexpr const char* RecoveredNotice =
	"Recuperado respaldo verificable, incluida escritura completa interrumpida. No se reinician resultados.";
// Also acts as a switch: rows expecting this text get an additional check of the logged line.
constexpr const char* NothingVerifiableText =
	"No hay guardado verificable del ultimo cambio permanente. Archivos preservados; no se crea otro perfil encima.";
// Expected when commit.epoch is absent and the folder cannot be explained as a first save that was
// cut short.
constexpr const char* EpochMissingText = "Falta el registro de transaccion; no se arriesga un retroceso de inventario.";
constexpr const char* EpochDamagedText = "Registro de transaccion danado; se preserva el perfil sin sobrescribirlo.";

// Builds marker text with a matching checksum for any token, even one that is no valid epoch, so a
// test can get past the checksum check and reach the range check behind it.
std::string EpochText(const char* Prefix, const std::string& EpochToken)
{
	// The checksum runs over the FString form of the token alone. The prefix is not covered, which
	// is why "kv1 1 69d340d8" carries the same checksum as "KV1 1 69d340d8".
	const FString Token = FString::FromUtf8(EpochToken);
	return Prefix + EpochToken + FString::Printf(TEXT(" %08x"), FCrc::StrCrc32(*Token)).ToUtf8();
}

// Epoch 1 gives "KV1 1 69d340d8", with no line end. Tests compare this with the whole file, so a
// change to the stored format has to be made here too.
std::string EpochText(int64 Epoch)
{
	return EpochText("KV1 ", std::to_string(Epoch));
}

// Declared early to break a circle: the fixture's base needs FLoadCase, which holds an FPrepare,
// which takes the fixture by reference.
class FKVProfileStoreLoadTest;
using FPrepare = std::function<void(FKVProfileStoreLoadTest& Test, const std::string& StoreDir)>;

// One row of the table. An empty ExpectedError also demands that saving is not blocked, so a row
// cannot describe a blocked store without its text.
struct FLoadCase
{
	// Becomes part of the test's name, so it must be unique and use only letters, digits and
	// underscores.
	const char* Name;
	FPrepare Prepare;
	bool bExpectLoaded;
	const char* ExpectedError; // SaveError afterwards; empty when none
	int64 ExpectedSequence;    // of the installed profile; -1 when none is installed
	const char* ExpectedNotice;
	std::set<std::string> ExpectedFiles; // empty: the folder must be byte-for-byte as Prepare left it
};

class FKVProfileStoreLoadTest : public FStoreTest, public testing::WithParamInterface<FLoadCase>
{
public:
	// The three generations 1, 2, 3 at epoch 1; returns the writer.
	UKVGameInstance* ThreeGenerations(const std::string& StoreDir) { return NewThreeGenerationStore(StoreDir); }
	// A fourth, critical save (Sequence 4, epoch 2) after the three generations.
	UKVGameInstance* FourGenerations(const std::string& StoreDir)
	{
		// Afterwards current holds Sequence 4 at epoch 2, previous holds 3 and older holds 2, both
		// at epoch 1. Losing current therefore leaves nothing that reaches epoch 2.
		UKVGameInstance* const Writer = NewThreeGenerationStore(StoreDir);
		EXPECT_TRUE(Writer->SaveProfile(true));
		return Writer;
	}
	// The profile exists only in memory at this point; a row that needs files saves it itself, and
	// that first save gets Sequence 1.
	UKVGameInstance* NewWriter(const std::string& StoreDir) { return NewStoreWithProfile(StoreDir); }

	// Kept in the fixture because a local in Prepare would close the file before the load begins.
	FHeldFileReader HeldReader; // a file a fixture keeps open for reading through the load
};

void WriteText(const std::string& Path, const std::string& Text)
{
	FKVTestFolder::WriteFile(Path, Text);
}

// Damages a file without changing its length. Inverting all bits guarantees a different byte
// whatever was there; the file must not be empty, since back() needs a last byte.
void InvertLastByte(const std::string& Path)
{
	std::string Bytes = ReadBytes(Path);
	Bytes.back() = static_cast<char>(~Bytes.back());
	WriteText(Path, Bytes);
}

// The full set after a finished rotation, with no ".writing" file left over. It must stay above
// LoadCases, which copies it during initialisation in order of definition.
const std::set<std::string> Generations = {"commit.epoch", "current.kvs", "older.kvs", "previous.kvs"};

// Rows with an empty file set prove that loading wrote nothing, even when it fell back to an older
// snapshot; only rows that list files expect a repair.
const FLoadCase LoadCases[] = {
	// Acceptance and repair.
	{"FreshFolder", [](FKVProfileStoreLoadTest&, const std::string&) {}, false, "", -1, "", {}},
	{"NewestGeneration", [](FKVProfileStoreLoadTest& T, const std::string& D) { T.ThreeGenerations(D); }, true, "", 3,
		"", {}},
	{"LowerCaseMagicInTheEpoch",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.ThreeGenerations(D);
			WriteText(D + "/commit.epoch", "kv1 1 69d340d8");
		},
		true, "", 3, "", {}},
	{"StaleEpochIsRaisedToTheNewestSnapshot",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.FourGenerations(D);
			// The marker says 1 while current carries epoch 2. Loading must bring the marker up to
			// 2, and since no snapshot was lost it gives no notice.
			WriteText(D + "/commit.epoch", EpochText(1));
		},
		true, "", 4, "", Generations},
	{"StageAfterRotate",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.FourGenerations(D);
			// Leaves the state between the two moves of a publication: previous holds Sequence 3,
			// current is missing, and the complete Sequence 4 waits under its staging name.
			ASSERT_TRUE(MovePath(D + "/current.kvs", D + "/current.kvs.writing"));
		},
		true, "", 4, RecoveredNotice, Generations},
	{"StageBeforeRotate",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.FourGenerations(D);
			ASSERT_TRUE(MovePath(D + "/current.kvs", D + "/current.kvs.writing"));
			// Puts Sequence 3 back as current and leaves no previous. The expected set contains
			// previous again, so the promotion must rotate current away before moving the staged
			// file in.
			ASSERT_TRUE(MovePath(D + "/previous.kvs", D + "/current.kvs"));
		},
		true, "", 4, RecoveredNotice, Generations},
	{"PartialStageBesideAGoodCurrent",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.ThreeGenerations(D);
			const std::string Current = ReadBytes(D + "/current.kvs");
			// Half a snapshot cannot verify, so current wins with Sequence 3. The fragment is
			// neither an error nor removed.
			WriteText(D + "/current.kvs.writing", Current.substr(0, Current.size() / 2));
		},
		true, "", 3, "", {}},
	{"TruncatedCurrentFallsBackToPrevious",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.ThreeGenerations(D);
			// Previous holds Sequence 2 at epoch 1, equal to the marker, so falling back loses an
			// ordinary save but no critical one.
			WriteText(D + "/current.kvs", ReadBytes(D + "/current.kvs").substr(0, 8));
		},
		true, "", 2, RecoveredNotice, {}},
	{"BadCrcFallsBackToPreviousOfTheSameEpoch",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.ThreeGenerations(D);
			InvertLastByte(D + "/current.kvs");
		},
		true, "", 2, RecoveredNotice, {}},
	{"InvalidStructureBehindAValidVersion1Header",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			UKVGameInstance* const Writer = T.ThreeGenerations(D);
			// The header and checksum are built to match this wrong array size, so only the check
			// of the profile's content can reject the file.
			Writer->Profile->Resources.SetNum(2);
			KVSnapshotFixture::FSnapshotBuilder Builder;
			Builder.Version = 1;
			Builder.Blob = KVSnapshotFixture::BlobOf(*Writer->Profile, true);
			WriteText(D + "/current.kvs", Builder.File());
		},
		true, "", 2, RecoveredNotice, {}},
	{"OlderGenerationWhenBothNewerAreDamaged",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.ThreeGenerations(D);
			InvertLastByte(D + "/current.kvs");
			InvertLastByte(D + "/previous.kvs");
		},
		true, "", 1, RecoveredNotice, {}},
	{"FirstSaveStagedBeforeItsEpoch",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			UKVGameInstance* const Writer = T.NewWriter(D);
			ASSERT_TRUE(Writer->SaveProfile(true));
			ASSERT_TRUE(MovePath(D + "/current.kvs", D + "/current.kvs.writing"));
			// With the marker gone and the staged file alone in the folder, this can only be a
			// first save, so it is adopted: the marker is written and the file becomes current.
			ASSERT_TRUE(std::filesystem::remove(D + "/commit.epoch"));
		},
		true, "", 1, RecoveredNotice, {"commit.epoch", "current.kvs"}},

	{"TornFirstSaveLeavesAFreshFolder",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			UKVGameInstance* const Writer = T.NewWriter(D);
			ASSERT_TRUE(Writer->SaveProfile(true));
			const std::string Bytes = ReadBytes(D + "/current.kvs");
			// The only remaining file is an incomplete first save. No finished state can be lost,
			// so the folder counts as fresh and the fragment is left where it is.
			WriteText(D + "/current.kvs.writing", Bytes.substr(0, Bytes.size() / 2));
			ASSERT_TRUE(std::filesystem::remove(D + "/current.kvs"));
			ASSERT_TRUE(std::filesystem::remove(D + "/commit.epoch"));
		},
		false, "", -1, "", {}},
	{"TornFirstSaveOfAnEmptyFileLeavesAFreshFolder",
		[](FKVProfileStoreLoadTest&, const std::string& D) { WriteText(D + "/current.kvs.writing", ""); }, false, "",
		-1, "", {}},

	// Refusals: saving blocked, nothing written.
	{"CompleteStagedFileWhoseProfileFailsValidation",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			// A whole file with a sound header and CRC, written by another build or damaged before its save: it may
			// be the player's only copy, so it is refused and kept, never taken for a torn first save.
			UKVGameInstance* const Writer = T.NewWriter(D);
			// No save runs here, so the counters are set by hand to those of a genuine first save.
			// That leaves the array size as the one reason to refuse the file.
			Writer->Profile->Sequence = 1;
			Writer->Profile->CriticalEpoch = 1;
			Writer->Profile->Resources.SetNum(2);
			KVSnapshotFixture::FSnapshotBuilder Builder;
			Builder.Blob = KVSnapshotFixture::BlobOf(*Writer->Profile, false);
			WriteText(D + "/current.kvs.writing", Builder.File());
		},
		false, EpochMissingText, -1, "", {}},
	{"TornStagedFileBesideASnapshot",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			UKVGameInstance* const Writer = T.NewWriter(D);
			ASSERT_TRUE(Writer->SaveProfile(true));
			const std::string Bytes = ReadBytes(D + "/current.kvs");
			WriteText(D + "/current.kvs.writing", Bytes.substr(0, Bytes.size() / 2));
			// Differs from the torn first save by the intact current.kvs beside it: a snapshot
			// without a marker proves that the folder was in use.
			ASSERT_TRUE(std::filesystem::remove(D + "/commit.epoch"));
		},
		false, EpochMissingText, -1, "", {}},
	{"SnapshotsWithoutEpoch",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.ThreeGenerations(D);
			ASSERT_TRUE(std::filesystem::remove(D + "/commit.epoch"));
		},
		false, EpochMissingText, -1, "", {}},
	{"StagedFirstSaveOfAProfileNeverGranted",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			UKVGameInstance* const Writer = T.NewWriter(D);
			// The staged file is complete and alone, as in the adopted first save; this flag is
			// the difference that turns adoption into refusal.
			Writer->Profile->InitialGranted = false;
			ASSERT_TRUE(Writer->SaveProfile(true));
			ASSERT_TRUE(MovePath(D + "/current.kvs", D + "/current.kvs.writing"));
			ASSERT_TRUE(std::filesystem::remove(D + "/commit.epoch"));
		},
		false, EpochMissingText, -1, "", {}},
	{"StagedFirstSaveBesideAnOlderGeneration",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			UKVGameInstance* const Writer = T.NewWriter(D);
			ASSERT_TRUE(Writer->SaveProfile(true));
			ASSERT_TRUE(MovePath(D + "/current.kvs", D + "/current.kvs.writing"));
			ASSERT_TRUE(std::filesystem::remove(D + "/commit.epoch"));
			// The content does not verify, yet the mere presence of another generation rules out a
			// first save, so the staged file is not adopted.
			WriteText(D + "/older.kvs", "not a snapshot");
		},
		false, EpochMissingText, -1, "", {}},
	{"EpochUnreadable",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.ThreeGenerations(D);
			ASSERT_TRUE(Obstruct(D + "/commit.epoch"));
		},
		false, "No se pudo leer el registro de transaccion. Archivos preservados.", -1, "", {}},
	{"EpochChecksumWrong",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.ThreeGenerations(D);
			// Only the last digit differs from the valid checksum 69d340d8.
			WriteText(D + "/commit.epoch", "KV1 1 69d340d9");
		},
		false, EpochDamagedText, -1, "", {}},
	{"EpochWithFourTokens",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.ThreeGenerations(D);
			// The first three tokens are valid by themselves, so the extra one must cause the
			// refusal.
			WriteText(D + "/commit.epoch", "KV1 1 69d340d8 KV1");
		},
		false, EpochDamagedText, -1, "", {}},
	{"EpochWordInsteadOfANumber",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.ThreeGenerations(D);
			WriteText(D + "/commit.epoch", "KV1 damaged 00000000");
		},
		false, EpochDamagedText, -1, "", {}},
	{"EpochFileFarTooLong",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.ThreeGenerations(D);
			// The valid text behind the padding must not rescue the file: its length alone makes
			// it damaged.
			WriteText(D + "/commit.epoch", std::string(5000, ' ') + "KV1 1 69d340d8");
		},
		false, EpochDamagedText, -1, "", {}},
	{"NegativeEpoch",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.ThreeGenerations(D);
			// The checksum fits "-1", so the refusal comes from the range check and has a
			// different text from the damaged marker.
			WriteText(D + "/commit.epoch", EpochText("KV1 ", "-1"));
		},
		false, "Numero de transaccion invalido; archivos preservados.", -1, "", {}},
	{"EpochAboveEverySnapshot",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.ThreeGenerations(D);
			// Snapshots 1 to 3 are sound but stand at epoch 1, below the marker's 2. Loading one
			// would undo a critical save.
			WriteText(D + "/commit.epoch", EpochText(2));
		},
		false, NothingVerifiableText, -1, "", {}},
	{"CorruptCurrentWithPreviousBelowTheEpoch",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.FourGenerations(D);
			// Previous is intact at Sequence 3, but its epoch 1 is below the marker's 2. Compare
			// the rows where both are 1 and the fallback is allowed.
			InvertLastByte(D + "/current.kvs");
		},
		false, NothingVerifiableText, -1, "", {}},
	{"EpochWithoutAnySnapshot",
		[](FKVProfileStoreLoadTest&, const std::string& D) { WriteText(D + "/commit.epoch", EpochText(3)); }, false,
		NothingVerifiableText, -1, "", {}},
	{"EpochRewriteDenied",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			T.FourGenerations(D);
			WriteText(D + "/commit.epoch", EpochText(1));
			// Blocks the temporary name used for rewriting the marker. The snapshot at epoch 2 is
			// then not installed, because its epoch could not be made durable first.
			ASSERT_TRUE(Obstruct(D + "/commit.epoch.writing"));
		},
		false, "Estado completo recuperable, pero no pudo confirmarse su transaccion. Archivos preservados.", -1, "",
		{}},
	{"PromotionDenied",
		[](FKVProfileStoreLoadTest& T, const std::string& D)
		{
			// The staged file is held open, so it cannot be moved into place (nothing is moved before that).
			T.FourGenerations(D);
			ASSERT_TRUE(MovePath(D + "/current.kvs", D + "/current.kvs.writing"));
			// Unlike a denied marker rewrite, this row expects Sequence 4 to be installed although
			// saving is blocked.
			ASSERT_TRUE(T.HeldReader.Open(FString::FromUtf8(D + "/current.kvs.writing")));
		},
		false, "Guardado interrumpido verificado, pero no pudo publicarse. Archivos preservados.", 4, "", {}},
};

TEST_P(FKVProfileStoreLoadTest, LoadsTheNewestAcceptableStateOrRefusesWithoutTouchingFiles)
{
	const FLoadCase& Case = GetParam();
	const std::string StoreDir = Dir();
	// Needed for the row whose Prepare does nothing, so that the folder exists when it is
	// pictured.
	std::filesystem::create_directories(StoreDir);
	Case.Prepare(*this, StoreDir);
	// Taken after Prepare and before the load, so any difference found later was made by loading.
	const FPicture Prepared = PictureOf(StoreDir);

	// Starts after Prepare, which keeps lines logged by the setup saves out of the exact
	// comparison below.
	FKVLogCapture Log;
	bool bLoaded = false;
	UKVGameInstance* const Loader = LoadFresh(StoreDir, bLoaded);
	EXPECT_EQ(bLoaded, Case.bExpectLoaded);
	EXPECT_EQ(Loader->SaveError.ToUtf8(), Case.ExpectedError);
	EXPECT_EQ(Loader->bSaveBlocked, *Case.ExpectedError != '\0');
	EXPECT_EQ(Loader->Profile != nullptr ? Loader->Profile->Sequence : -1, Case.ExpectedSequence);
	EXPECT_EQ(Loader->Notice.ToUtf8(), Case.ExpectedNotice);
	if (Case.ExpectedFiles.empty())
	{
		EXPECT_EQ(PictureOf(StoreDir), Prepared);
	}
	else
	{
		EXPECT_EQ(NamesOf(PictureOf(StoreDir)), Case.ExpectedFiles);
		// Checks the file as well as the memory: the adopted snapshot must really be in place as
		// current.
		EXPECT_EQ(CountersOf(At(StoreDir, "current.kvs")).first, Case.ExpectedSequence);
		ASSERT_NE(Loader->Profile, nullptr);
		// The marker must match the installed profile exactly. For the stale marker row this means
		// the text for epoch 2, not the 1 that Prepare wrote.
		EXPECT_EQ(ReadBytes(At(StoreDir, "commit.epoch")), EpochText(Loader->Profile->CriticalEpoch));
	}

	// Converted to std::string because comparing the pointers would not compare the texts.
	if (std::string(Case.ExpectedError) == NothingVerifiableText)
	{
		const std::string Line =
			"LogTemp: Error: KRVL save blocked: " + std::string(NothingVerifiableText) + " (" + StoreDir + ")";
		EXPECT_EQ(Log.Lines(), std::vector<std::string>{Line});
	}
	if (Loader->bSaveBlocked)
	{
		// Blocked for good: a later save changes nothing either.
		const FPicture Refused = PictureOf(StoreDir);
		// A refused load usually installs nothing. Supplying a profile makes the failed save below
		// speak about the block, not about a missing profile.
		if (Loader->Profile == nullptr)
		{
			Loader->Profile = KVSnapshotFixture::NewStoreProfile(Loader);
		}
		EXPECT_FALSE(Loader->SaveProfile(true));
		EXPECT_EQ(PictureOf(StoreDir), Refused);
		EXPECT_EQ(Loader->SaveError.ToUtf8(), Case.ExpectedError);
	}
	else if (!bLoaded)
	{
		// A fresh folder: saving stays allowed.
		EXPECT_EQ(Loader->Profile, nullptr);
		Loader->Profile = KVSnapshotFixture::NewStoreProfile(Loader);
		EXPECT_TRUE(Loader->SaveProfile(true));
	}
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FKVProfileStoreLoadTest, testing::ValuesIn(LoadCases),
	[](const testing::TestParamInfo<FLoadCase>& Info) { return std::string(Info.param.Name); });

// Tests here build their own folders step by step and take no row from the table.
class FKVProfileStoreRollbackTest : public FStoreTest
{
};

// After an adoption raised the epoch, corrupting the newest snapshot must not roll back to an older bank.
TEST_F(FKVProfileStoreRollbackTest, AdoptedStagedEpochIsDurableAgainstLaterCorruption)
{
	const std::string StoreDir = Dir();
	UKVGameInstance* const Writer = NewStoreWithProfile(StoreDir);
	// Gives Sequence 1 and 2, both at epoch 1; the marker text kept next is therefore the one for
	// epoch 1.
	SaveSeries(*Writer, {true, false});
	const std::string StaleEpoch = ReadBytes(At(StoreDir, "commit.epoch"));
	const int32 Marks = MarksOf(Writer->Profile);
	// The 17 extra marks exist only in the critical save that follows, so they show which snapshot
	// was loaded.
	Writer->Profile->Resources[5] += 17;
	SaveSeries(*Writer, {true});
	ASSERT_TRUE(KVStoreTestSupport::MovePath(At(StoreDir, "current.kvs"), At(StoreDir, "current.kvs.writing")));
	FKVTestFolder::WriteFile(At(StoreDir, "commit.epoch"), StaleEpoch);

	bool bAdopted = false;
	const UKVGameInstance* const First = LoadFresh(StoreDir, bAdopted);
	ASSERT_TRUE(bAdopted) << First->SaveError.ToUtf8();
	EXPECT_EQ(MarksOf(First->Profile), Marks + 17);
	// The load must have stored epoch 2 on disk. The second half depends on it: with the marker
	// still at 1, the previous snapshot would be acceptable again.
	EXPECT_EQ(ReadBytes(At(StoreDir, "commit.epoch")), EpochText(2));

	InvertLastByte(At(StoreDir, "current.kvs"));
	const std::string Corrupted = ReadBytes(At(StoreDir, "current.kvs"));
	FKVLogCapture Quiet;
	// Starts as true so that the check for false proves the load has set it.
	bool bRolledBack = true;
	UKVGameInstance* const Second = LoadFresh(StoreDir, bRolledBack);
	EXPECT_FALSE(bRolledBack);
	EXPECT_TRUE(Second->bSaveBlocked);
	Second->Profile = KVSnapshotFixture::NewStoreProfile(Second);
	EXPECT_FALSE(Second->SaveProfile(true));
	// Even a critical save with a new profile must leave the damaged file as it is.
	EXPECT_EQ(ReadBytes(At(StoreDir, "current.kvs")), Corrupted);
}

// A later candidate replaces an earlier one only with a strictly higher Sequence.
TEST_F(FKVProfileStoreRollbackTest, EqualSequencesGoToTheEarlierCandidate)
{
	const std::string StoreDir = Dir();
	UKVGameInstance* const Writer = NewStoreWithProfile(StoreDir);
	SaveSeries(*Writer, {true, false});
	// A staged copy of the current generation with other bytes (a changed probe) but the same Sequence.
	Writer->Profile->Resources[5] += 5;
	// Saving advances Sequence by one, so going from 2 to 1 makes the staged file 2 again, equal
	// to current. The save is not critical, so the epoch stays equal too.
	Writer->Profile->Sequence -= 1;
	Writer->bAutomation = true;
	Writer->FaultPhase = TEXT("staged");
	KVStoreTestSupport::FPicture AtStaged;
	// Runs at the checkpoint in place of the hold and copies the folder while both files exist.
	// The save then continues to its end, so the tie survives only in this picture.
	Writer->FaultHoldOverride = [&](const FString&) { AtStaged = PictureOf(StoreDir); };
	ASSERT_TRUE(Writer->SaveProfile(false));
	const std::string TieDir = Dir("tie");
	KVStoreTestSupport::Restore(AtStaged, TieDir);
	ASSERT_EQ(CountersOf(At(TieDir, "current.kvs")), CountersOf(At(TieDir, "current.kvs.writing")));

	bool bLoaded = false;
	const UKVGameInstance* const Loader = LoadFresh(TieDir, bLoaded);
	ASSERT_TRUE(bLoaded);
	// The writer has the 5 extra marks in memory, so 5 fewer means that current won over the
	// staged copy.
	EXPECT_EQ(MarksOf(Loader->Profile), MarksOf(Writer->Profile) - 5);
	EXPECT_TRUE(Loader->Notice.IsEmpty());
	EXPECT_TRUE(std::filesystem::exists(At(TieDir, "current.kvs.writing")));
}
} // namespace

namespace
{
// A start-up that cannot take profile.lock may show what verifies but must not repair files another process
// may be writing: no epoch rewrite, no promotion, and the lock's text stays the reason.
TEST_F(FKVProfileStoreRollbackTest, FolderOfAnotherProcessIsLoadedWithoutRepairs)
{
	// The last folder name matters: StartUp below receives only the root and the QA switch, and
	// must arrive at this same folder.
	const std::string StoreDir = Dir("root/QA");
	UKVGameInstance* const Writer = NewThreeGenerationStore(StoreDir);
	ASSERT_TRUE(Writer->SaveProfile(true));
	ASSERT_TRUE(KVStoreTestSupport::MovePath(At(StoreDir, "current.kvs"), At(StoreDir, "current.kvs.writing")));
	FKVTestFolder::WriteFile(At(StoreDir, "commit.epoch"), EpochText(1));
	// A second lock object in this process plays the other instance. It is taken before the
	// picture, so the lock file does not count as a change.
	FExclusiveFileLock OtherProcess;
	ASSERT_TRUE(OtherProcess.Acquire(FString::FromUtf8(At(StoreDir, "profile.lock"))));
	const FPicture Before = PictureOf(StoreDir);

	UKVGameInstance* const Second = NewStore("");
	FKVStartupEnvironment Environment;
	Environment.CommandLine = FString::FromUtf8("-QAProfile -KRVLSaveRoot=\"" + Dir("root") + "\"");
	Environment.ProjectSavedDir = FString::FromUtf8(Dir("project") + "/");
	{
		FKVLogCapture Quiet;
		Second->StartUp(Environment);
	}
	ASSERT_TRUE(Second->IsProfileFolderReadOnly());
	EXPECT_TRUE(Second->bSaveBlocked);
	EXPECT_EQ(Second->SaveError.ToUtf8(),
		"Otro proceso esta usando este perfil, o la carpeta no permite escribir. Cierra esa instancia antes de abrir "
		"otra.");
	ASSERT_NE(Second->Profile, nullptr);
	// Sequence 4 exists only in the staged file, so it was read from there without being moved
	// into place.
	EXPECT_EQ(Second->Profile->Sequence, 4);
	EXPECT_EQ(PictureOf(StoreDir), Before);

	// A refused load keeps the lock's text too.
	FKVTestFolder::WriteFile(At(StoreDir, "commit.epoch"), "KV1 damaged 00000000");
	// Cleared so that a profile left from start-up cannot hide what the refused load does.
	Second->Profile = nullptr;
	EXPECT_FALSE(Second->LoadProfile());
	EXPECT_EQ(Second->Profile, nullptr);
	// A search from the end limited to position 0 tests for a prefix. The text about the damaged
	// marker must not replace the reason given by the lock.
	EXPECT_EQ(Second->SaveError.ToUtf8().rfind("Otro proceso", 0), 0u);
}
} // namespace
