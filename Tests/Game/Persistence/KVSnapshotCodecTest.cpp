/*
 * Tests the compact snapshot codec from both sides: decoding sound and damaged files, writing
 * payloads, and peeking at the save counters without a full decode. Table rows take a fresh
 * profile, change it or a builder made from it, and return the bytes of a file; the parameterized
 * tests feed those bytes to the game instance or the codec and check the verdict. The builder in
 * KVSnapshotFixture lays files out separately from the codec, so a mistake shared by writer and
 * reader can still show. A refused decode gives a fixed Spanish reason, which tells the tests
 * which check refused the file.
 */
#include "Korvanthel/Persistence/KVSnapshotCodec.h"

#include "CoreUObject/GarbageCollection.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Game/Support/KVReflectionWalk.h"
#include "Game/Support/KVSnapshotFixture.h"
#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using KVSnapshotFixture::FRecord;
using KVSnapshotFixture::FSnapshotBuilder;

constexpr double NaND = std::numeric_limits<double>::quiet_NaN();
constexpr int64 MaxSnapshotBytes = 33554432; // written out from the format, not taken from the code

// Builds the bytes of one file from a fresh sound profile it may change first.
using FMakeFile = std::function<std::string(UKVProfile& Profile)>;

struct FDecodeCase
{
	const char* Name;
	FMakeFile MakeFile;
	bool bExpectDecoded;
	const char* ExpectedReason; // empty when decoded
};

std::string Sound(UKVProfile& Profile)
{
	return KVSnapshotFixture::SoundSnapshotOf(Profile).File();
}

std::string FlipPayloadByte(UKVProfile& Profile)
{
	std::string Bytes = Sound(Profile);
	// Adding 16 skips the header, so only the payload stops agreeing with the stored CRC: in a
	// 1000-byte file byte 516 gets its lowest bit flipped. The file must exceed 32 bytes for the
	// index to stay inside it.
	Bytes[16 + Bytes.size() / 2] ^= 0x01;
	return Bytes;
}

// Passing -1 for either argument leaves that field as the order has it. A count that reads as -1
// from disk is therefore passed as 0xFFFFFFFF.
FSnapshotBuilder WithFirstRecord(UKVProfile& Profile, int64 CostCount, int64 State)
{
	FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(Profile);
	Builder.Records[0].CostCount = CostCount;
	Builder.Records[0].State = State;
	return Builder;
}

// A payload of exactly 70 bytes: one record whose six costs do not fit (the count bound still allows one order).
std::string RecordCutShort(UKVProfile& Profile)
{
	std::vector<uint8> Record;
	KVSnapshotFixture::PutRecord(Record, FRecord{Profile.Orders[0]});
	FSnapshotBuilder Raw;
	KVSnapshotFixture::PutUInt32(Raw.RawPayload, 1);
	// 4 bytes of count and 66 of record make 70, and 70 / 70 allows one order. A full six-cost
	// record needs 57 + 6 * 4 = 81 bytes, so 15 are missing.
	Raw.RawPayload.insert(Raw.RawPayload.end(), Record.begin(), Record.begin() + 66);
	return Raw.File();
}

// The rows move from the size of the file through header, order records and blob to the profile
// itself. A row that expects a later reason must get past the earlier checks, so its file needs a
// matching length and CRC even though something inside is wrong.
const FDecodeCase DecodeCases[] = {
	{"SoundVersion2", Sound, true, ""},
	{"SoundVersion1WithOrdersInTheBlob",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder;
			Builder.Version = 1;
			// No order records are added for version 1; the true argument makes the blob carry the
			// orders instead.
			Builder.Blob = KVSnapshotFixture::BlobOf(Profile, true);
			return Builder.File();
		},
		true, ""},
	{"BalanceVersionInUpperCase",
		[](UKVProfile& Profile)
		{
			// The balance version is matched without regard to case.
			Profile.BalanceVersion = TEXT("PROTOTYPE-0.1");
			return Sound(Profile);
		},
		true, ""},
	{"EmptyFile", [](UKVProfile&) { return std::string(); }, false, "Tamano invalido"},
	{"FifteenBytes", [](UKVProfile&) { return std::string(15, '\x01'); }, false, "Tamano invalido"},
	{"HeaderAloneWithAnEmptyPayload",
		[](UKVProfile&)
		{
			FSnapshotBuilder Builder;
			// Selects the raw payload, which stays empty. The 16 header bytes pass the size check,
			// and the decoder then finds no order count.
			Builder.bUseRawPayload = true;
			return Builder.File();
		},
		false, "Historial compacto invalido"},
	{"FlippedPayloadByte", FlipPayloadByte, false, "Cabecera o CRC invalido"},
	{"CrcOfAnotherPayload",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(Profile);
			Builder.bCorruptCrc = true;
			return Builder.File();
		},
		false, "Cabecera o CRC invalido"},
	{"MagicInTheWrongByteOrder",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(Profile);
			// A sound file begins with the bytes 10VK; this value would put KV01 on disk instead.
			Builder.Magic = 0x3130564Bu;
			return Builder.File();
		},
		false, "Cabecera o CRC invalido"},
	{"VersionThree",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(Profile);
			Builder.Version = 3;
			return Builder.File();
		},
		false, "Cabecera o CRC invalido"},
	{"PayloadLengthOneShort",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(Profile);
			Builder.PayloadLengthDelta = -1;
			return Builder.File();
		},
		false, "Cabecera o CRC invalido"},
	{"OrderCountAboveLengthOver70",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(Profile);
			// The smallest count over the bound: a 1000-byte payload allows 1000 / 70 = 14 orders,
			// and this would claim 15.
			Builder.OrderCountOverride = static_cast<int64>(Builder.Payload().size()) / 70 + 1;
			return Builder.File();
		},
		false, "Historial compacto invalido"},
	{"NegativeOrderCount",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(Profile);
			// Stored in 32 bits and read as signed, this is -1, which an upper bound alone would
			// let through.
			Builder.OrderCountOverride = 0xFFFFFFFFll;
			return Builder.File();
		},
		false, "Historial compacto invalido"},
	{"CostCountSeven", [](UKVProfile& Profile) { return WithFirstRecord(Profile, 7, -1).File(); }, false,
		"Orden compacta truncada"},
	{"NegativeCostCount", [](UKVProfile& Profile) { return WithFirstRecord(Profile, 0xFFFFFFFFll, -1).File(); }, false,
		"Orden compacta truncada"},
	{"RecordCutShort", RecordCutShort, false, "Orden compacta truncada"},
	{"StateByteFour", [](UKVProfile& Profile) { return WithFirstRecord(Profile, -1, 4).File(); }, false,
		"Estado de orden desconocido"},
	{"OneByteAfterTheBlob",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(Profile);
			// The extra byte counts as payload, so length and CRC still agree and only the rule
			// that the blob ends the payload is broken.
			Builder.Trailing = {0};
			return Builder.File();
		},
		false, "Payload compacto invalido"},
	{"BlobLengthZero",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(Profile);
			// Copy the blob before clearing it: the payload keeps its bytes but declares a blob of
			// zero length.
			Builder.Trailing = Builder.Blob;
			Builder.Blob.clear();
			return Builder.File();
		},
		false, "Payload compacto invalido"},
	{"BlobLengthPastTheEnd",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(Profile);
			Builder.BlobLengthOverride = static_cast<int64>(Builder.Blob.size()) + 1;
			return Builder.File();
		},
		false, "Payload compacto invalido"},
	{"Version2BlobCarryingOrders",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(Profile);
			// The orders now stand both in the records and in the blob, and the decoder refuses to
			// choose between them.
			Builder.Blob = KVSnapshotFixture::BlobOf(Profile, true);
			return Builder.File();
		},
		false, "Historial ambiguo"},
	{"BlobThatIsNoSaveGame",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(Profile);
			Builder.Blob.assign(200, 0x5A);
			return Builder.File();
		},
		false, "Version o estructura incompatible"},
	{"FormatTwo",
		[](UKVProfile& Profile)
		{
			Profile.Format = 2;
			return Sound(Profile);
		},
		false, "Version o estructura incompatible"},
	{"OtherBalanceVersion",
		[](UKVProfile& Profile)
		{
			Profile.BalanceVersion = TEXT("prototype-0.2");
			return Sound(Profile);
		},
		false, "Version o estructura incompatible"},
	{"TwentyFourSlots",
		[](UKVProfile& Profile)
		{
			Profile.Loadout.Slots.SetNum(24);
			return Sound(Profile);
		},
		false, "Version o estructura incompatible"},
	{"FiveResources",
		[](UKVProfile& Profile)
		{
			Profile.Resources.SetNum(5);
			return Sound(Profile);
		},
		false, "Version o estructura incompatible"},
	{"StructurallyInvalidBehindAValidHeader",
		[](UKVProfile& Profile)
		{
			// Intact bytes with a correct CRC still hold an unusable number, so this row reaches
			// the check of the profile's own values.
			Profile.Run.Player.Rotation.Yaw = NaND;
			return Sound(Profile);
		},
		false, "Estructura de perfil invalida; se preservan los archivos."},
	{"StructurallyInvalidVersion1",
		[](UKVProfile& Profile)
		{
			Profile.Orders[0].Delivered = true;
			Profile.Orders[0].Cancelled = true;
			FSnapshotBuilder Builder;
			Builder.Version = 1;
			Builder.Blob = KVSnapshotFixture::BlobOf(Profile, true);
			return Builder.File();
		},
		false, "Estructura de perfil invalida; se preservan los archivos."},
};

class FKVSnapshotFileTest : public testing::Test
{
protected:
	void SetUp() override
	{
		KVRegisterModule();
		ASSERT_TRUE(Folder.IsValid());
		Store = NewGameInstanceObject(nullptr);
		// The root keeps the store alive through a collection during the test.
		Store->AddToRoot();
	}
	void TearDown() override
	{
		// Unroot first, or the collection that follows would spare the store.
		Store->RemoveFromRoot();
		CollectGarbage();
	}

	FString PathOf(const char* Name) const { return Folder.Path() + TEXT("/") + FString::FromUtf8(Name); }

	FKVTestFolder Folder;
	UKVGameInstance* Store = nullptr;
};

class FKVSnapshotDecodeTest : public FKVSnapshotFileTest, public testing::WithParamInterface<FDecodeCase>
{
};

TEST_P(FKVSnapshotDecodeTest, DecodesOrGivesTheReasonOfTheFirstFailingStep)
{
	const FDecodeCase& Case = GetParam();
	UKVProfile* const Source = KVSnapshotFixture::NewStoreProfile(nullptr);
	const std::string Bytes = Case.MakeFile(*Source);
	FKVTestFolder::WriteFile(Folder.NativePath() + "/snapshot.kvs", Bytes);

	UKVProfile* Decoded = nullptr;
	// A successful decode must leave Reason alone, and this marker would reveal a write to it.
	FString Reason = TEXT("untouched");
	FKVLogCapture Quiet;
	const bool bDecoded = Store->DecodeProfileFile(PathOf("snapshot.kvs"), Decoded, Reason);
	ASSERT_EQ(bDecoded, Case.bExpectDecoded) << Reason.ToUtf8();
	if (!Case.bExpectDecoded)
	{
		EXPECT_EQ(Reason.ToUtf8(), Case.ExpectedReason);
		EXPECT_EQ(Decoded, nullptr);
		return;
	}
	EXPECT_EQ(Reason, FString(TEXT("untouched")));
	ASSERT_NE(Decoded, nullptr);
	EXPECT_EQ(Decoded->GetOuter(), Store);
	// Source already carries the row's changes, so the comparison is with what went into the file,
	// such as the upper-case balance version. An empty list means no difference was found.
	EXPECT_EQ(KVReflectionWalk::Differences(*UKVProfile::StaticClass(), Decoded, Source), std::vector<std::string>());
}

// The row name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FKVSnapshotDecodeTest, testing::ValuesIn(DecodeCases),
	[](const testing::TestParamInfo<FDecodeCase>& Info) { return std::string(Info.param.Name); });

TEST_F(FKVSnapshotFileTest, RefusesFilesItCannotReadAndOversizedFilesBeforeReadingThem)
{
	FKVLogCapture Quiet;
	struct FFileCase
	{
		const char* Name;
		const char* ExpectedReason;
	};
	// A sparse file one byte above the limit: refused from its size (reading it would take 32 MiB).
	const std::string Oversized = Folder.NativePath() + "/oversized.kvs";
	FKVTestFolder::WriteFile(Oversized, "");
	ASSERT_EQ(truncate(Oversized.c_str(), MaxSnapshotBytes + 1), 0);
	// Ten gigabytes must be refused the same way, without a byte reaching memory.
	const std::string Huge = Folder.NativePath() + "/huge.kvs";
	FKVTestFolder::WriteFile(Huge, "");
	// 10737418240 bytes cut down to a signed 32-bit number would be -2147483648 and slip under the
	// limit, so the size has to be compared in 64 bits.
	ASSERT_EQ(truncate(Huge.c_str(), 10ll * 1024 * 1024 * 1024), 0);
	// A directory exists but has no bytes to load, and must give the same reason as a missing
	// file.
	ASSERT_EQ(mkdir((Folder.NativePath() + "/directory.kvs").c_str(), 0755), 0);
	const FFileCase Cases[] = {
		{"oversized.kvs", "Tamano invalido"},
		{"huge.kvs", "Tamano invalido"},
		{"missing.kvs", "No se pudo leer"},
		{"directory.kvs", "No se pudo leer"},
	};
	for (const FFileCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UKVProfile* Decoded = nullptr;
		FString Reason;
		EXPECT_FALSE(Store->DecodeProfileFile(PathOf(Case.Name), Decoded, Reason));
		EXPECT_EQ(Reason.ToUtf8(), Case.ExpectedReason);
		EXPECT_EQ(Decoded, nullptr);
	}
}

TEST_F(FKVSnapshotFileTest, WritesTheLayoutByteForByteAndReadsItBack)
{
	UKVProfile* const Source = KVSnapshotFixture::NewStoreProfile(nullptr);
	const std::vector<uint8> Blob = KVSnapshotFixture::BlobOf(*Source, false);
	TArray<uint8> BlobBytes(Blob.data(), static_cast<int32>(Blob.size()));
	TArray<uint8> Payload;
	ASSERT_TRUE(FKVSnapshotCodec::WritePayload(Source->Orders, BlobBytes, Payload));
	TArray<uint8> File;
	FKVSnapshotCodec::WriteFile(Payload, File);

	// The store's writer and the layout written out by hand agree on every byte.
	const std::string Expected = KVSnapshotFixture::SoundSnapshotOf(*Source).File();
	ASSERT_EQ(File.Num(), static_cast<int32>(Expected.size()));
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(File.GetData()), File.Num()), Expected);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(File.GetData()), 4), "10VK");
	// Three orders with six costs each: 81 bytes a record.
	EXPECT_EQ(Payload.Num(), 4 + 3 * 81 + 4 + static_cast<int32>(Blob.size()));

	UKVProfile* Decoded = nullptr;
	FString Reason;
	ASSERT_TRUE(FKVSnapshotCodec::DecodeProfile(File.GetData(), File.Num(), Store, Decoded, Reason)) << Reason.ToUtf8();
	// The blob was built without orders, so these can only have come from the records.
	EXPECT_EQ(Decoded->Orders, Source->Orders);
}

TEST_F(FKVSnapshotFileTest, RefusesToWriteAPayloadThatWouldNotReadBack)
{
	UKVProfile* const Source = KVSnapshotFixture::NewStoreProfile(nullptr);
	const std::vector<uint8> Blob = KVSnapshotFixture::BlobOf(*Source, false);
	const TArray<uint8> BlobBytes(Blob.data(), static_cast<int32>(Blob.size()));
	TArray<uint8> Payload;

	TArray<FKVOrder> SevenCosts = Source->Orders;
	// Six costs is the most a record may hold; the CostCountSeven row shows the same limit when
	// reading.
	SevenCosts[1].Cost.Add(1);
	EXPECT_FALSE(FKVSnapshotCodec::WritePayload(SevenCosts, BlobBytes, Payload));

	Payload.Reset();
	EXPECT_FALSE(FKVSnapshotCodec::WritePayload(Source->Orders, TArray<uint8>(), Payload));

	// Orders without costs take 57 bytes each, below the 70 a payload must hold per order.
	TArray<FKVOrder> Bare;
	// 100 * 57 + 4 + 4 + 3 = 5711 bytes, and 5711 / 70 allows only 81 orders, so the reader would
	// refuse the count.
	Bare.SetNum(100);
	const TArray<uint8> SmallBlob = {1, 2, 3};
	Payload.Reset();
	EXPECT_FALSE(FKVSnapshotCodec::WritePayload(Bare, SmallBlob, Payload));

	TArray<uint8> HugeBlob;
	// 16 bytes of header, 4 of order count and 4 of blob length leave 33554408 for the blob. This
	// is one more, and the later SetNum takes it off to land exactly on the limit.
	HugeBlob.SetNum(static_cast<int32>(MaxSnapshotBytes - 16 - 8 + 1));
	Payload.Reset();
	EXPECT_FALSE(FKVSnapshotCodec::WritePayload(TArray<FKVOrder>(), HugeBlob, Payload));
	HugeBlob.SetNum(HugeBlob.Num() - 1);
	Payload.Reset();
	EXPECT_TRUE(FKVSnapshotCodec::WritePayload(TArray<FKVOrder>(), HugeBlob, Payload));
	EXPECT_EQ(Payload.Num() + 16, MaxSnapshotBytes);
}
} // namespace

namespace
{
// The counters a load ranks its candidates by, read without decoding: the profile's own values for files the
// writer's layout holds, unknown for anything else.
struct FPeekCase
{
	const char* Name;
	FMakeFile MakeFile;
	bool bExpectKnown;
};

// The two counters get different values, so a swap between them would be caught.
constexpr int64 PeekSequence = 41;
constexpr int64 PeekEpoch = 17;

const FPeekCase PeekCases[] = {
	{"SoundVersion2", [](UKVProfile& Profile) { return KVSnapshotFixture::SoundSnapshotOf(Profile).File(); }, true},
	{"Version1OrdersInBlob",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder;
			Builder.Version = 1;
			Builder.Blob = KVSnapshotFixture::BlobOf(Profile, true);
			return Builder.File();
		},
		true},
	{"HalfAFile",
		[](UKVProfile& Profile)
		{
			const std::string File = KVSnapshotFixture::SoundSnapshotOf(Profile).File();
			return File.substr(0, File.size() / 2);
		},
		false},
	{"BlobCutBeforeItsEnd",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(Profile);
			// The builder writes the shorter length, so the container agrees with itself and only
			// the blob's content ends early.
			Builder.Blob.resize(Builder.Blob.size() - 40);
			return Builder.File();
		},
		false},
	{"WrongMagic",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(Profile);
			Builder.Magic = 0x4B563032u;
			return Builder.File();
		},
		false}, // The blob's own header: another save-game format version, or a class path that is not there.
	{"BlobOfAnotherFormatVersion",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(Profile);
			Builder.Blob[4] = 2;
			return Builder.File();
		},
		false},
	{"BlobWithAnEmptyClassPath",
		[](UKVProfile& Profile)
		{
			FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(Profile);
			const uint8 Empty[] = {0, 0, 0, 0};
			// Byte 8 starts the four-byte path length, and the path follows at 12. With a length
			// of 20, bytes 8 to 31 go, and the four zeros inserted next stand for an empty path.
			// Only one length byte is read here, so the path must be under 256 bytes.
			Builder.Blob.erase(Builder.Blob.begin() + 8, Builder.Blob.begin() + 12 + Builder.Blob[8]);
			Builder.Blob.insert(Builder.Blob.begin() + 8, Empty, Empty + 4);
			return Builder.File();
		},
		false},
};

class FKVSnapshotPeekTest : public FKVSnapshotFileTest, public testing::WithParamInterface<FPeekCase>
{
};

TEST_P(FKVSnapshotPeekTest, ReadsTheCountersOnlyFromTheWritersLayout)
{
	const FPeekCase& Case = GetParam();
	UKVProfile* const Source = KVSnapshotFixture::NewStoreProfile(nullptr);
	Source->Sequence = PeekSequence;
	Source->CriticalEpoch = PeekEpoch;
	const std::string Bytes = Case.MakeFile(*Source);
	FKVSnapshotCounters Counters;
	const bool bKnown =
		FKVSnapshotCodec::PeekCounters(reinterpret_cast<const uint8*>(Bytes.data()), Bytes.size(), Counters);
	ASSERT_EQ(bKnown, Case.bExpectKnown);
	if (bKnown)
	{
		EXPECT_EQ(Counters.Sequence, PeekSequence);
		EXPECT_EQ(Counters.CriticalEpoch, PeekEpoch);
	}
}

INSTANTIATE_TEST_SUITE_P(Table, FKVSnapshotPeekTest, testing::ValuesIn(PeekCases),
	[](const testing::TestParamInfo<FPeekCase>& Info) { return std::string(Info.param.Name); });

// Sound orders list all six costs and the reader takes a quick path for them; records of every other count
// between them must still be read whole and in their places, by the container and by the peek.
TEST_F(FKVSnapshotFileTest, ReadsRecordsOfEveryCostCountBetweenFullOnes)
{
	UKVProfile* const Source = KVSnapshotFixture::NewStoreProfile(nullptr);
	Source->Sequence = PeekSequence;
	Source->CriticalEpoch = PeekEpoch;
	FSnapshotBuilder Builder = KVSnapshotFixture::SoundSnapshotOf(*Source);
	Builder.Records.clear();
	TArray<FKVOrder> Expected;
	// Short records stand between full ones, so a reader that steps a fixed 81 bytes would lose
	// its place: a record without costs takes 57 and one with three takes 69.
	for (const int32 CostCount : {6, 0, 6, 3, 5, 6, 1, 6})
	{
		// The reference is valid only until the next element is added, and each pass is done with
		// it by then.
		FKVOrder& Order = Expected.AddDefaulted_GetRef();
		// Num already counts the new order, so the ids run from 1 to 8 and orders with equal costs
		// still differ.
		Order.Id = FGuid(7u, static_cast<uint32>(Expected.Num()), 0u, 0u);
		Order.Design = CostCount;
		Order.EndUtc = 100.0 + CostCount;
		for (int32 Index = 0; Index < CostCount; ++Index)
		{
			Order.Cost.Add(10 * CostCount + Index);
		}
		Order.Delivered = CostCount % 2 == 0;
		Builder.Records.push_back(FRecord{Order});
	}
	const std::string File = Builder.File();
	const uint8* const Bytes = reinterpret_cast<const uint8*>(File.data());

	FKVSnapshotContents Contents;
	FString Reason;
	ASSERT_TRUE(FKVSnapshotCodec::DecodeContainer(Bytes, File.size(), Contents, Reason)) << Reason.ToUtf8();
	EXPECT_EQ(Contents.Orders, Expected);
	EXPECT_EQ(Contents.BlobBytes, static_cast<int64>(Builder.Blob.size()));
	FKVSnapshotCounters Counters;
	// The peek must step over records of varying length to find the blob that holds the counters.
	ASSERT_TRUE(FKVSnapshotCodec::PeekCounters(Bytes, File.size(), Counters));
	EXPECT_EQ(Counters.Sequence, PeekSequence);
	EXPECT_EQ(Counters.CriticalEpoch, PeekEpoch);

	// A record that claims six costs where the payload ends after three is truncated, not read past the end.
	FSnapshotBuilder Cut;
	Cut.bUseRawPayload = true;
	KVSnapshotFixture::PutUInt32(Cut.RawPayload, 1);
	// Expected[3] has three costs, so its record takes 69 bytes and the payload 73. 73 / 70 allows
	// one order, so the decoder gets as far as the record, where the claimed six costs would need
	// 81.
	FRecord Claimed{Expected[3]};
	Claimed.CostCount = 6;
	KVSnapshotFixture::PutRecord(Cut.RawPayload, Claimed);
	const std::string CutFile = Cut.File();
	const uint8* const CutBytes = reinterpret_cast<const uint8*>(CutFile.data());
	EXPECT_FALSE(FKVSnapshotCodec::DecodeContainer(CutBytes, CutFile.size(), Contents, Reason));
	EXPECT_EQ(Reason, FString(FKVSnapshotCodec::OrderTruncatedText));
	EXPECT_FALSE(FKVSnapshotCodec::PeekCounters(CutBytes, CutFile.size(), Counters));
}
} // namespace
