/*
 * Checks the profile store by running real saves and loads in test folders and comparing file
 * names, raw bytes and the sequence and epoch counters. A typical test saves with one store
 * object, then lets a second one load the folder from nothing, so that agreement can only come
 * from what reached the disk. The expectations together describe the order of a save: validation,
 * counters, serialisation, a staged file, the epoch marker, rotation, publication, then the run
 * report. Tests reach the middle of a save through the fault hook, which runs at the phase named
 * in FaultPhase while bAutomation is set. Two parameterised suites walk the crash points and the
 * failing steps from tables.
 */
#include "Korvanthel/Persistence/KVProfileStore.h"

#include "Core/Crc.h"
#include "Core/JsonObject.h"
#include "Core/JsonSerializer.h"
#include "Core/Logging.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Game/Support/KVReflectionWalk.h"
#include "Game/Support/KVSnapshotFixture.h"
#include "Game/Support/KVStoreTestSupport.h"
#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{
using KVStoreTestSupport::FixedUtcMilliseconds;
using KVStoreTestSupport::FPicture;
using KVStoreTestSupport::FStoreTest;
using KVStoreTestSupport::NamesOf;
using KVStoreTestSupport::PictureOf;
using KVStoreTestSupport::ReadBytes;

// Texts written out from the store's rules, not taken from the code.
constexpr const char* RecoveredNotice =
	"Recuperado respaldo verificable, incluida escritura completa interrumpida. No se reinician resultados.";
constexpr const char* StructureInvalidText = "Estructura de perfil invalida; se preservan los archivos.";
// Kept as a literal because EpochText computes its checksum with FCrc: a change in that function
// would pass unnoticed there but fails against this text.
constexpr const char* EpochOneText = "KV1 1 69d340d8";
constexpr double NaND = std::numeric_limits<double>::quiet_NaN();
constexpr double TimingToleranceMs = 1e-9; // the fake clock's steps survive the seconds-to-milliseconds round trip

// A std::set compares without regard to directory order. These four names are what a folder holds
// after three or more finished saves, with no staged file left over.
const std::set<std::string> ThreeGenerations = {"commit.epoch", "current.kvs", "older.kvs", "previous.kvs"};

// Builds the expected marker for an epoch. The checksum covers the decimal digits as text, not the
// number, so epoch 2 gives "KV1 2 " followed by the CRC of "2" as eight hex digits.
std::string EpochText(int64 Epoch)
{
	const FString Decimal = FString::FromInt(Epoch);
	return FString::Printf(TEXT("KV1 %s %08x"), *Decimal, FCrc::StrCrc32(*Decimal)).ToUtf8();
}

// Callers compare the result with an empty vector rather than testing a flag, so a failing test
// prints the differences found.
std::vector<std::string> DiffOf(const UKVProfile* A, const UKVProfile* B)
{
	return KVReflectionWalk::Differences(*UKVProfile::StaticClass(), A, B);
}

class FKVProfileStoreTest : public FStoreTest
{
protected:
	// Sequence and epoch of current, previous and older, in that order.
	std::vector<std::pair<int64, int64>> GenerationsOf(const std::string& StoreDir)
	{
		return {CountersOf(At(StoreDir, "current.kvs")), CountersOf(At(StoreDir, "previous.kvs")),
			CountersOf(At(StoreDir, "older.kvs"))};
	}
};

TEST_F(FKVProfileStoreTest, FirstCriticalSaveOfAFreshFolderCommitsEpochOne)
{
	UKVGameInstance* const Store = NewStoreWithProfile(Dir());
	// The argument true asks for a critical save, which raises the epoch and rewrites
	// commit.epoch; false raises only the sequence.
	ASSERT_TRUE(Store->SaveProfile(true)) << Store->SaveError.ToUtf8();

	EXPECT_EQ(Store->Profile->Sequence, 1);
	EXPECT_EQ(Store->Profile->CriticalEpoch, 1);
	EXPECT_EQ(NamesOf(PictureOf(Dir())), (std::set<std::string>{"commit.epoch", "current.kvs"}));
	EXPECT_EQ(ReadBytes(At(Dir(), "commit.epoch")), EpochOneText);
	const std::string Current = ReadBytes(At(Dir(), "current.kvs"));
	ASSERT_GE(Current.size(), 16u);
	// The length 8 is needed because the literal contains zero bytes, and without it the string
	// would end after \x02. Bytes 4 to 7 are the format version, 2, lowest byte first.
	EXPECT_EQ(Current.substr(0, 8), std::string("10VK\x02\x00\x00\x00", 8));
	EXPECT_EQ(CountersOf(At(Dir(), "current.kvs")), std::make_pair(int64{1}, int64{1}));
	EXPECT_FALSE(Store->bSaveBlocked);
	EXPECT_TRUE(Store->SaveError.IsEmpty());
	// The profile clock was raised to UTC now plus the fixture's one-hour offset.
	EXPECT_DOUBLE_EQ(Store->Profile->MaxObservedUtc, FixedUtcMilliseconds / 1000.0 + 3600.0);

	bool bLoaded = false;
	// The loader shares no memory with the writer, so equal profiles show that the file carries
	// the whole state. An empty notice shows that the load needed no recovery.
	const UKVGameInstance* const Loader = LoadFresh(Dir(), bLoaded);
	ASSERT_TRUE(bLoaded) << Loader->SaveError.ToUtf8();
	EXPECT_EQ(DiffOf(Loader->Profile, Store->Profile), std::vector<std::string>());
	EXPECT_TRUE(Loader->Notice.IsEmpty());
}

TEST_F(FKVProfileStoreTest, KeepsThreeGenerationsAndTheFourthSaveDropsTheOldest)
{
	UKVGameInstance* const Store = NewStoreWithProfile(Dir());
	// One critical save and two plain ones give sequences 1, 2 and 3, all under epoch 1. Read from
	// newest to oldest that is {3,1}, {2,1}, {1,1}.
	SaveSeries(*Store, {true, false, false});
	EXPECT_EQ(NamesOf(PictureOf(Dir())), ThreeGenerations);
	using FCounters = std::vector<std::pair<int64, int64>>;
	EXPECT_EQ(GenerationsOf(Dir()), (FCounters{{3, 1}, {2, 1}, {1, 1}}));
	// Non-critical saves leave the committed epoch alone.
	EXPECT_EQ(ReadBytes(At(Dir(), "commit.epoch")), EpochOneText);

	// The fourth save pushes {3,1} into previous.kvs and {2,1} into older.kvs, and {1,1} drops
	// out. Being critical, it also moves the epoch from 1 to 2.
	SaveSeries(*Store, {true});
	EXPECT_EQ(NamesOf(PictureOf(Dir())), ThreeGenerations);
	EXPECT_EQ(GenerationsOf(Dir()), (FCounters{{4, 2}, {3, 1}, {2, 1}}));
	EXPECT_EQ(ReadBytes(At(Dir(), "commit.epoch")), EpochText(2));
	EXPECT_EQ(Store->SaveCount, 4);
}

TEST_F(FKVProfileStoreTest, SaveKeepsOrdersAndNameWireAndReusesItsBuffers)
{
	UKVGameInstance* const Store = NewStoreWithProfile(Dir());
	// A copy taken before the save, because the save works on the live profile object and must
	// hand its orders back unchanged.
	const TArray<FKVOrder> Orders = Store->Profile->Orders;
	SaveSeries(*Store, {true});
	EXPECT_EQ(Store->Profile->Orders, Orders);
	EXPECT_FALSE(Store->Profile->bNameWireActive);
	// The address is kept as well as the capacity, since a buffer freed and allocated again at the
	// same size would show no change in Max().
	const uint8* const FileStorage = Store->FileBuffer.GetData();
	const int32 FileCapacity = Store->FileBuffer.Max();
	const int32 PayloadCapacity = Store->PayloadBuffer.Max();
	const int32 BlobCapacity = Store->BlobBuffer.Max();
	EXPECT_EQ(static_cast<int64>(Store->FileBuffer.Num()),
		static_cast<int64>(ReadBytes(At(Dir(), "current.kvs")).size()));

	// The same profile again: same sizes, so every buffer keeps its storage.
	SaveSeries(*Store, {false});
	EXPECT_EQ(Store->FileBuffer.GetData(), FileStorage);
	EXPECT_EQ(Store->FileBuffer.Max(), FileCapacity);
	EXPECT_EQ(Store->PayloadBuffer.Max(), PayloadCapacity);
	EXPECT_EQ(Store->BlobBuffer.Max(), BlobCapacity);

	// A smaller profile never shrinks them.
	Store->Profile->Orders.Reset();
	SaveSeries(*Store, {false});
	EXPECT_GE(Store->FileBuffer.Max(), FileCapacity);
	// The new content is shorter than the old capacity, so the check above proves that the spare
	// room was kept and not merely needed again.
	EXPECT_LT(Store->FileBuffer.Num(), FileCapacity);
}

TEST_F(FKVProfileStoreTest, RefusesAtOnceWhenBlockedOrWithoutAProfileAndTouchesNothing)
{
	UKVGameInstance* const Store = NewThreeGenerationStore(Dir());
	const FPicture Before = PictureOf(Dir());
	const int64 Sequence = Store->Profile->Sequence;

	Store->bSaveBlocked = true;
	// This text must outlive the refused call, so the refusal has to come before anything that
	// clears or replaces SaveError.
	Store->SaveError = TEXT("previous reason");
	EXPECT_FALSE(Store->SaveProfile(true));
	EXPECT_EQ(Store->SaveError, FString(TEXT("previous reason")));
	EXPECT_EQ(Store->Profile->Sequence, Sequence);
	EXPECT_FALSE(Store->MigrateProfile());

	// A store without a profile also refuses, but that is no failure: it neither becomes blocked
	// nor gets an error text.
	UKVGameInstance* const Empty = NewStore(Dir());
	EXPECT_FALSE(Empty->SaveProfile(true));
	EXPECT_FALSE(Empty->bSaveBlocked);
	EXPECT_TRUE(Empty->SaveError.IsEmpty());
	EXPECT_FALSE(Empty->MigrateProfile());
	EXPECT_EQ(PictureOf(Dir()), Before);
}

TEST_F(FKVProfileStoreTest, InvalidProfileFailsBeforeAnythingIsCountedOrWritten)
{
	UKVGameInstance* const Store = NewThreeGenerationStore(Dir());
	const FPicture Before = PictureOf(Dir());
	// A single NaN deep inside the run is enough to fail validation. Sequence, epoch and SaveCount
	// then keep their old values, which places validation before the counters are raised.
	Store->Profile->Run.Player.Rotation.Yaw = NaND;
	EXPECT_FALSE(Store->SaveProfile(true));
	EXPECT_TRUE(Store->bSaveBlocked);
	EXPECT_EQ(Store->SaveError.ToUtf8(), StructureInvalidText);
	EXPECT_EQ(Store->Profile->Sequence, 3);
	EXPECT_EQ(Store->Profile->CriticalEpoch, 1);
	EXPECT_EQ(PictureOf(Dir()), Before);
	EXPECT_EQ(Store->SaveCount, 3);
}

// A profile whose snapshot would exceed the 32 MiB every load refuses is not published: the save fails at its
// serialisation, before any file is touched (the counters stay advanced, as after any failed save).
TEST_F(FKVProfileStoreTest, SnapshotTooLargeToLoadBackFailsItsSerialisation)
{
	UKVGameInstance* const Store = NewThreeGenerationStore(Dir());
	const FPicture Before = PictureOf(Dir());
	// 8,400,000 entries of 4 bytes are 33,600,000 bytes, just above the 33,554,432 bytes of 32
	// MiB, so the recipes alone pass the limit.
	constexpr int32 RecipeCount = 8400000; // 4 bytes each in the blob: 33.6 MB
	Store->Profile->Recipes.Init(0, RecipeCount);
	FKVLogCapture Quiet;
	EXPECT_FALSE(Store->SaveProfile(true));
	EXPECT_TRUE(Store->bSaveBlocked);
	EXPECT_EQ(Store->SaveError.ToUtf8(), "Error al serializar el perfil.");
	EXPECT_EQ(Store->Profile->Sequence, 4);
	// The orders must be back in the profile on this failing path too, not only after a successful
	// save.
	EXPECT_EQ(Store->Profile->Orders.Num(), 3);
	EXPECT_EQ(PictureOf(Dir()), Before);
}

// Four saves, each slowed by the fake clock at one phase: the time lands in that phase's measure, the measures
// add up to the save's total, and totals and maximum accumulate.
TEST_F(FKVProfileStoreTest, MeasuresEachPhaseOnTheMonotonicClock)
{
	UKVGameInstance* const Store = NewStoreWithProfile(Dir());
	// The fault hook runs only under automation; without this flag no phase would be slowed and
	// the measures would stay at zero.
	Store->bAutomation = true;
	int64 StepMs = 0;
	// StepMs is captured by reference, so one hook serves all cases: the loop sets the delay just
	// before each save.
	Store->FaultHoldOverride = [this, &StepMs](const FString&) { Clock.AdvanceMilliseconds(StepMs); };
	struct FTimingCase
	{
		const char* Phase;
		// A pointer to the member that should receive the delay, so that the loop can read a
		// different measure for each row.
		double UKVGameInstance::*LastMs;
		int64 StepMs;
	};
	// The delays differ from row to row, so time booked to the wrong phase shows up. The hook at
	// "staged" counts as publication and the one at "reported" as report time.
	const FTimingCase Cases[] = {
		{"validation", &UKVGameInstance::LastValidationMs, 3},
		{"serialization", &UKVGameInstance::LastSerializationMs, 5},
		{"staged", &UKVGameInstance::LastPublicationMs, 7},
		{"reported", &UKVGameInstance::LastReportMs, 2},
	};
	double Total = 0.0;
	for (const FTimingCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Phase);
		Store->FaultPhase = FString::FromUtf8(Case.Phase);
		StepMs = Case.StepMs;
		ASSERT_TRUE(Store->SaveProfile(true)) << Store->SaveError.ToUtf8();
		EXPECT_NEAR(Store->*Case.LastMs, static_cast<double>(Case.StepMs), TimingToleranceMs);
		EXPECT_NEAR(Store->LastSaveMs, static_cast<double>(Case.StepMs), TimingToleranceMs);
		// With the slowed measure already equal to the total, this sum leaves nothing for the
		// other three phases.
		EXPECT_NEAR(Store->LastValidationMs + Store->LastSerializationMs + Store->LastPublicationMs
				+ Store->LastReportMs,
			Store->LastSaveMs, TimingToleranceMs);
		Total += static_cast<double>(Case.StepMs);
	}
	EXPECT_EQ(Store->SaveCount, 4);
	// The four delays add up to 3 + 5 + 7 + 2 = 17 ms and the largest is 7. Each phase total
	// equals its one slow save, because the other saves added nothing to it.
	EXPECT_NEAR(Store->SaveMsTotal, Total, TimingToleranceMs);
	EXPECT_NEAR(Store->SaveMsMax, 7.0, TimingToleranceMs);
	EXPECT_NEAR(Store->ValidationMsTotal, 3.0, TimingToleranceMs);
	EXPECT_NEAR(Store->SerializationMsTotal, 5.0, TimingToleranceMs);
	EXPECT_NEAR(Store->PublicationMsTotal, 7.0, TimingToleranceMs);
	EXPECT_NEAR(Store->ReportMsTotal, 2.0, TimingToleranceMs);
}

TEST_F(FKVProfileStoreTest, Version1SnapshotLoadsAndIsRewrittenAsVersion2)
{
	UKVGameInstance* const Writer = NewStoreWithProfile(Dir());
	// The counters are set by hand because this profile is never saved by the store; the snapshot
	// is built by the fixture. Epoch 2 has to agree with the marker written below.
	Writer->Profile->Sequence = 5;
	Writer->Profile->CriticalEpoch = 2;
	KVSnapshotFixture::FSnapshotBuilder Builder;
	Builder.Version = 1;
	Builder.Blob = KVSnapshotFixture::BlobOf(*Writer->Profile, true);
	FKVTestFolder::WriteFile(At(Dir(), "current.kvs"), Builder.File());
	FKVTestFolder::WriteFile(At(Dir(), "commit.epoch"), EpochText(2));

	bool bLoaded = false;
	UKVGameInstance* const Loader = LoadFresh(Dir(), bLoaded);
	ASSERT_TRUE(bLoaded) << Loader->SaveError.ToUtf8();
	EXPECT_EQ(DiffOf(Loader->Profile, Writer->Profile), std::vector<std::string>());

	// A plain save takes the sequence from 5 to 6 and writes version 2. The version 1 file moves
	// to previous.kvs byte for byte, which also shows that loading did not rewrite it.
	ASSERT_TRUE(Loader->SaveProfile(false));
	const std::string Current = ReadBytes(At(Dir(), "current.kvs"));
	EXPECT_EQ(Current.substr(4, 4), std::string("\x02\x00\x00\x00", 4));
	EXPECT_EQ(ReadBytes(At(Dir(), "previous.kvs")), Builder.File());
	bool bReloaded = false;
	const UKVGameInstance* const Again = LoadFresh(Dir(), bReloaded);
	ASSERT_TRUE(bReloaded);
	EXPECT_EQ(Again->Profile->Orders, Writer->Profile->Orders);
	EXPECT_EQ(Again->Profile->Sequence, 6);
}

// The run report follows the publication: a crash at "report" leaves the report of the save before, one at
// "reported" the report of this save; a report that cannot be written only warns.
TEST_F(FKVProfileStoreTest, WritesTheRunReportAfterPublishingAndAFailedReportOnlyWarns)
{
	UKVGameInstance* const Store = NewThreeGenerationStore(Dir());
	const std::string ReportPath = Dir() + "/Reports/" + Store->Profile->Run.Id.ToString().ToUtf8() + ".json";
	Store->bAutomation = true;
	struct FReportCase
	{
		const char* Phase;
		double ExpectedDurableSequence;
	};
	// The store starts at sequence 3. The first save is number 4, and at "report" the file still
	// says 3; the second is number 5, and at "reported" the file already says 5.
	for (const FReportCase& Case : {FReportCase{"report", 3.0}, FReportCase{"reported", 5.0}})
	{
		SCOPED_TRACE(Case.Phase);
		Store->FaultPhase = FString::FromUtf8(Case.Phase);
		// No report can hold -1, so if the hook never runs the comparison below fails.
		double DurableSequence = -1.0;
		Store->FaultHoldOverride = [&](const FString&)
		{
			TSharedPtr<FJsonObject> Report;
			// Inside a lambda ASSERT leaves only the lambda. DurableSequence then stays at -1 and
			// the test still fails after the save.
			ASSERT_TRUE(FJsonSerializer::DeserializeObjectUtf8(ReadBytes(ReportPath), Report));
			DurableSequence = Report->GetNumberField(TEXT("durableSequence"));
		};
		ASSERT_TRUE(Store->SaveProfile(false));
		EXPECT_EQ(DurableSequence, Case.ExpectedDurableSequence);
	}
	// The hook refers to DurableSequence, a local of the loop body that no longer exists, so the
	// phase must be cleared before the next save.
	Store->FaultPhase.Empty();

	ASSERT_TRUE(KVStoreTestSupport::Obstruct(ReportPath + ".writing"));
	const std::string ReportBefore = ReadBytes(ReportPath);
	FKVLogCapture Log;
	EXPECT_TRUE(Store->SaveProfile(true));
	EXPECT_FALSE(Store->bSaveBlocked);
	EXPECT_TRUE(Store->SaveError.IsEmpty());
	EXPECT_EQ(Log.Lines(),
		std::vector<std::string>{
			"LogTemp: Warning: Local expedition report could not be written; durable gameplay save is intact."});
	// Three starting saves, two in the loop and this one make sequence 6. Only the first and this
	// one were critical, hence epoch 2.
	EXPECT_EQ(CountersOf(At(Dir(), "current.kvs")), std::make_pair(int64{6}, int64{2}));
	EXPECT_EQ(ReadBytes(ReportPath), ReportBefore);
	EXPECT_EQ(Store->SaveCount, 6);
}

// ---- Crash points: the fault hook photographs the folder at one phase (what a kill there leaves on disk);
// a fresh store then loads that picture in another folder.

struct FCrashCase
{
	const char* Phase;
	bool bNewStateLoads;                // the interrupted critical save's state, else the one before it
	std::set<std::string> FilesAtCrash; // what the kill leaves
	bool bRecoveredNotice;              // the load finished the save from the staged file
};

// Rows follow the order of a save. The outcome turns at "staged": from there a complete new
// snapshot exists and wins, even before the marker or the rotation. A half-written staged file is
// ignored, and from "published" on there is nothing left to recover, so no notice appears.
const FCrashCase CrashCases[] = {
	{"validation", false, ThreeGenerations, false},
	{"serialization", false, ThreeGenerations, false},
	{"publication", false, ThreeGenerations, false},
	{"publication-partial", false, {"commit.epoch", "current.kvs", "current.kvs.writing", "older.kvs", "previous.kvs"},
		false},
	{"staged", true, {"commit.epoch", "current.kvs", "current.kvs.writing", "older.kvs", "previous.kvs"}, true},
	{"marker", true, {"commit.epoch", "current.kvs", "current.kvs.writing", "older.kvs", "previous.kvs"}, true},
	{"rotated", true, {"commit.epoch", "current.kvs.writing", "older.kvs", "previous.kvs"}, true},
	{"published", true, ThreeGenerations, false},
	{"report", true, ThreeGenerations, false},
	{"reported", true, ThreeGenerations, false},
};

class FKVProfileStoreCrashTest : public FKVProfileStoreTest, public testing::WithParamInterface<FCrashCase>
{
};

TEST_P(FKVProfileStoreCrashTest, NextStartLoadsTheStateThePhaseGuarantees)
{
	const FCrashCase& Case = GetParam();
	UKVGameInstance* const Store = NewThreeGenerationStore(Dir());
	// A copy is needed because the save below goes on changing Store->Profile, which could then no
	// longer serve as the old state.
	const UKVProfile* const Before = DuplicateProfile(Store->Profile, Store);
	const int32 Marks = MarksOf(Store->Profile);

	// Only the interrupted save contains these 17 extra marks, so the loaded amount tells which of
	// the two states came back.
	Store->Profile->Resources[5] += 17;
	Store->bAutomation = true;
	Store->FaultPhase = FString::FromUtf8(Case.Phase);
	FPicture AtCrash;
	int32 HookCalls = 0;
	// The hook only takes a picture and returns, so this save runs to its end. The crash is played
	// later on the copy of the folder.
	Store->FaultHoldOverride = [&](const FString& Phase)
	{
		AtCrash = PictureOf(Dir());
		++HookCalls;
		EXPECT_EQ(Phase.ToUtf8(), Case.Phase);
	};
	ASSERT_TRUE(Store->SaveProfile(true)) << Store->SaveError.ToUtf8();
	// A phase name the store does not know would give zero calls and an empty picture; this stops
	// the test before it draws conclusions from one.
	ASSERT_EQ(HookCalls, 1);
	EXPECT_EQ(NamesOf(AtCrash), Case.FilesAtCrash);

	const std::string CrashDir = Dir("after-crash");
	KVStoreTestSupport::Restore(AtCrash, CrashDir);
	bool bLoaded = false;
	const UKVGameInstance* const Loader = LoadFresh(CrashDir, bLoaded);
	ASSERT_TRUE(bLoaded) << Loader->SaveError.ToUtf8();
	EXPECT_FALSE(Loader->bSaveBlocked);
	EXPECT_TRUE(Loader->SaveError.IsEmpty());
	EXPECT_EQ(Loader->Notice.ToUtf8(), Case.bRecoveredNotice ? RecoveredNotice : "");
	using FCounters = std::vector<std::pair<int64, int64>>;
	if (Case.bNewStateLoads)
	{
		EXPECT_EQ(Loader->Profile->Sequence, 4);
		EXPECT_EQ(Loader->Profile->CriticalEpoch, 2);
		EXPECT_EQ(MarksOf(Loader->Profile), Marks + 17);
		EXPECT_EQ(DiffOf(Loader->Profile, Store->Profile), std::vector<std::string>());
		// The load itself finishes an interrupted publication: the staged name is gone, the former
		// current file {3,1} is now previous.kvs, and the marker says epoch 2.
		EXPECT_EQ(NamesOf(PictureOf(CrashDir)), ThreeGenerations);
		EXPECT_EQ(GenerationsOf(CrashDir), (FCounters{{4, 2}, {3, 1}, {2, 1}}));
		EXPECT_EQ(ReadBytes(At(CrashDir, "commit.epoch")), EpochText(2));
	}
	else
	{
		EXPECT_EQ(Loader->Profile->Sequence, 3);
		EXPECT_EQ(Loader->Profile->CriticalEpoch, 1);
		EXPECT_EQ(MarksOf(Loader->Profile), Marks);
		EXPECT_EQ(DiffOf(Loader->Profile, Before), std::vector<std::string>());
		// When the old state wins, the load changes nothing on disk, and a rejected half file
		// stays where it was.
		EXPECT_EQ(PictureOf(CrashDir), AtCrash);
		EXPECT_EQ(GenerationsOf(CrashDir), (FCounters{{3, 1}, {2, 1}, {1, 1}}));
		EXPECT_EQ(ReadBytes(At(CrashDir, "commit.epoch")), EpochOneText);
	}
}

INSTANTIATE_TEST_SUITE_P(Phases, FKVProfileStoreCrashTest, testing::ValuesIn(CrashCases),
	[](const testing::TestParamInfo<FCrashCase>& Info)
	{
		// GoogleTest allows only letters, digits and underscores in these names, so
		// "publication-partial" becomes "publication_partial".
		std::string Name = Info.param.Phase;
		std::replace(Name.begin(), Name.end(), '-', '_');
		return Name;
	});

TEST_F(FKVProfileStoreTest, PartialPublicationStagesHalfTheFileWhichTheLoadRejects)
{
	UKVGameInstance* const Store = NewThreeGenerationStore(Dir());
	Store->bAutomation = true;
	// The mixed case is deliberate input: the store must match phase names without regard to case.
	Store->FaultPhase = TEXT("PUBLICATION-partial");
	std::string HalfFile;
	Store->FaultHoldOverride = [&](const FString&) { HalfFile = ReadBytes(At(Dir(), "current.kvs.writing")); };
	ASSERT_TRUE(Store->SaveProfile(false));
	const std::string Published = ReadBytes(At(Dir(), "current.kvs"));
	ASSERT_FALSE(HalfFile.empty());
	// Integer division rounds down, so a file of 1001 bytes would be staged as 500.
	EXPECT_EQ(HalfFile.size(), Published.size() / 2);
	EXPECT_EQ(HalfFile, Published.substr(0, Published.size() / 2));

	FKVTestFolder::WriteFile(At(Dir(), "half.kvs"), HalfFile);
	UKVProfile* Decoded = nullptr;
	FString Reason;
	EXPECT_FALSE(Store->DecodeProfileFile(FString::FromUtf8(At(Dir(), "half.kvs")), Decoded, Reason));
	EXPECT_EQ(Reason.ToUtf8(), "Cabecera o CRC invalido");

	// Without automation the same fault phase stages nothing early.
	Store->bAutomation = false;
	// Emptied first, so that an empty string afterwards shows that the hook read no staged bytes
	// during this save.
	HalfFile.clear();
	ASSERT_TRUE(Store->SaveProfile(false));
	EXPECT_TRUE(HalfFile.empty());
}

// ---- Failure steps: each obstructed by a directory, as the checks do.

struct FObstructionCase
{
	const char* Name;
	const char* Obstructed;      // the file replaced by a directory before the save
	const char* ObstructAtPhase; // or, when set, the file made a directory by the fault hook at that phase
	const char* ExpectedError;
	int64 ExpectedLoadedSequence; // what a fresh store loads once the obstruction is removed
};

// Only a failure to write the staged file loses the new state and leaves sequence 3. Every later
// step fails with a complete snapshot already staged, so a fresh store can finish it as 4. The
// last two rows both block current.kvs, one before the save and one after rotation has freed the
// name.
const FObstructionCase ObstructionCases[] = {
	{"StagedFile", "current.kvs.writing", nullptr, "No se pudo escribir el nuevo guardado.", 3},
	{"EpochStagedFile", "commit.epoch.writing", nullptr,
		"Guardado completo en espera; no se pudo publicar su transaccion. Archivos preservados.", 4},
	{"OlderGeneration", "older.kvs", nullptr, "No se pudo rotar el tercer respaldo.", 4},
	{"PreviousGeneration", "previous.kvs", nullptr, "No se pudo conservar el respaldo.", 4},
	{"CurrentGeneration", "current.kvs", nullptr, "No se pudo preservar el guardado actual.", 4},
	{"PublishedName", "current.kvs", "rotated", "No se pudo publicar el guardado.", 4},
};

class FKVProfileStoreObstructionTest : public FKVProfileStoreTest, public testing::WithParamInterface<FObstructionCase>
{
};

TEST_P(FKVProfileStoreObstructionTest, FailsWithItsTextBlocksAndLaterSavesTouchNothing)
{
	const FObstructionCase& Case = GetParam();
	UKVGameInstance* const Store = NewThreeGenerationStore(Dir());
	const std::string ObstructedPath = At(Dir(), Case.Obstructed);
	const std::string CurrentBefore = ReadBytes(At(Dir(), "current.kvs"));
	const std::string EpochBefore = ReadBytes(At(Dir(), "commit.epoch"));
	if (Case.ObstructAtPhase == nullptr)
	{
		ASSERT_TRUE(KVStoreTestSupport::Obstruct(ObstructedPath));
	}
	else
	{
		Store->bAutomation = true;
		Store->FaultPhase = FString::FromUtf8(Case.ObstructAtPhase);
		Store->FaultHoldOverride = [&](const FString&) { ASSERT_TRUE(KVStoreTestSupport::Obstruct(ObstructedPath)); };
	}
	Store->Profile->Resources[5] += 17;

	FKVLogCapture Quiet;
	EXPECT_FALSE(Store->SaveProfile(true));
	EXPECT_TRUE(Store->bSaveBlocked);
	EXPECT_EQ(Store->SaveError.ToUtf8(), Case.ExpectedError);
	if (std::string(Case.Name) == "StagedFile")
	{
		// Nothing was rotated or committed: the last commit stands byte for byte.
		EXPECT_EQ(ReadBytes(At(Dir(), "current.kvs")), CurrentBefore);
		EXPECT_EQ(ReadBytes(At(Dir(), "commit.epoch")), EpochBefore);
	}
	else
	{
		// The complete new snapshot waits in the staged file.
		EXPECT_EQ(CountersOf(At(Dir(), "current.kvs.writing")), std::make_pair(int64{4}, int64{2}));
	}

	// The obstacle is removed before the retries, so only the blocked flag can still refuse them.
	ASSERT_TRUE(KVStoreTestSupport::RemoveObstruction(ObstructedPath));
	const FPicture Blocked = PictureOf(Dir());
	Store->Profile->Resources[5] += 1;
	EXPECT_FALSE(Store->SaveProfile(true));
	EXPECT_FALSE(Store->SaveProfile(false));
	EXPECT_EQ(PictureOf(Dir()), Blocked);
	EXPECT_EQ(Store->SaveError.ToUtf8(), Case.ExpectedError);

	bool bLoaded = false;
	const UKVGameInstance* const Loader = LoadFresh(Dir(), bLoaded);
	ASSERT_TRUE(bLoaded) << Loader->SaveError.ToUtf8();
	EXPECT_FALSE(Loader->bSaveBlocked);
	EXPECT_EQ(Loader->Profile->Sequence, Case.ExpectedLoadedSequence);
	// The store's profile holds the 17 marks of the failed save plus the 1 added later, which
	// never reached the disk. Loading sequence 4 therefore gives one less, and loading sequence 3
	// gives 18 less.
	EXPECT_EQ(MarksOf(Loader->Profile), MarksOf(Store->Profile) - 1 - (Case.ExpectedLoadedSequence == 3 ? 17 : 0));
	EXPECT_EQ(ReadBytes(At(Dir(), "commit.epoch")), EpochText(Case.ExpectedLoadedSequence == 3 ? 1 : 2));
	EXPECT_FALSE(std::filesystem::exists(At(Dir(), "current.kvs.writing")));
}

INSTANTIATE_TEST_SUITE_P(Steps, FKVProfileStoreObstructionTest, testing::ValuesIn(ObstructionCases),
	[](const testing::TestParamInfo<FObstructionCase>& Info) { return std::string(Info.param.Name); });
} // namespace
