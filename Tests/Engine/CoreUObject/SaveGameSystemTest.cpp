/*
 * Pins down the save-game format and how the loader treats damaged input. A byte table laid out by
 * hand is compared with the writer's output and also fed to the reader, so a matching mistake in
 * both would still show. Other tests save a filled object, then load it, duplicate it, cut it
 * short or change single bytes. A refused load gives null, though an object may already have been
 * made and marked as garbage, so the loops over bad input leave objects for the collector.
 */
#include "CoreUObject/SaveGameSystem.h"

#include "Core/Logging.h"
#include "CoreUObject/Class.h"
#include "CoreUObject/GarbageCollection.h"
#include "CoreUObject/ObjectDuplication.h"
#include "CoreUObject/Package.h"
#include "CoreUObject/SaveGame.h"
#include "Engine/CoreUObject/TestSaveTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Score 42, Callsign "Kor", Ready true, laid out by hand from docs/save-game-format.md.
const std::vector<uint8> GoldenTinyBlob = {
	0x47,
	0x56,
	0x41,
	0x53,
	0x01,
	0x00,
	0x00,
	0x00,
	0x1D,
	0x00,
	0x00,
	0x00,
	0x2F,
	0x53,
	0x63,
	0x72,
	0x69,
	0x70,
	0x74,
	0x2F,
	0x4B,
	0x56,
	0x54,
	0x65,
	0x73,
	0x74,
	0x73,
	0x2E,
	0x54,
	0x65,
	0x73,
	0x74,
	0x54,
	0x69,
	0x6E,
	0x79,
	0x53,
	0x61,
	0x76,
	0x65,
	0x00,
	0x06,
	0x00,
	0x00,
	0x00,
	0x53,
	0x63,
	0x6F,
	0x72,
	0x65,
	0x00,
	0x0C,
	0x00,
	0x00,
	0x00,
	0x49,
	0x6E,
	0x74,
	0x50,
	0x72,
	0x6F,
	0x70,
	0x65,
	0x72,
	0x74,
	0x79,
	0x00,
	0x04,
	0x00,
	0x00,
	0x00,
	0x2A,
	0x00,
	0x00,
	0x00,
	0x09,
	0x00,
	0x00,
	0x00,
	0x43,
	0x61,
	0x6C,
	0x6C,
	0x73,
	0x69,
	0x67,
	0x6E,
	0x00,
	0x0C,
	0x00,
	0x00,
	0x00,
	0x53,
	0x74,
	0x72,
	0x50,
	0x72,
	0x6F,
	0x70,
	0x65,
	0x72,
	0x74,
	0x79,
	0x00,
	0x08,
	0x00,
	0x00,
	0x00,
	0x04,
	0x00,
	0x00,
	0x00,
	0x4B,
	0x6F,
	0x72,
	0x00,
	0x06,
	0x00,
	0x00,
	0x00,
	0x52,
	0x65,
	0x61,
	0x64,
	0x79,
	0x00,
	0x0D,
	0x00,
	0x00,
	0x00,
	0x42,
	0x6F,
	0x6F,
	0x6C,
	0x50,
	0x72,
	0x6F,
	0x70,
	0x65,
	0x72,
	0x74,
	0x79,
	0x00,
	0x01,
	0x00,
	0x00,
	0x00,
	0x01,
	0x05,
	0x00,
	0x00,
	0x00,
	0x4E,
	0x6F,
	0x6E,
	0x65,
	0x00,
};
// Eight leading bytes, a four-byte path count, the 28 characters of "/Script/KVTests.TestTinySave"
// and its terminator: 8 + 4 + 28 + 1 = 41. Renaming the class or its package changes this number.
constexpr int32 GoldenTinyHeaderBytes = 41;

TArray<uint8> ToArray(const std::vector<uint8>& Bytes)
{
	return TArray<uint8>(Bytes.data(), static_cast<int32>(Bytes.size()));
}

std::vector<uint8> ToVector(const TArray<uint8>& Bytes)
{
	return std::vector<uint8>(Bytes.begin(), Bytes.end());
}

// Silences the loader's warning lines while a test feeds it bad input on purpose.
class FQuietLog
{
public:
	FQuietLog() { FLog::SetStdoutEnabled(false); }
	~FQuietLog() { FLog::SetStdoutEnabled(true); }
};

// Uses EXPECT because ASSERT macros cannot return from a function that yields a value; after a
// failure the caller goes on with whatever bytes were written.
TArray<uint8> SaveOrFail(USaveGame* Object)
{
	TArray<uint8> Bytes;
	EXPECT_TRUE(FSaveGameSystem::SaveGameToMemory(Object, Bytes));
	return Bytes;
}

using FSaveGameSystemTest = FObjectSystemTest;

TEST_F(FSaveGameSystemTest, WritesTheGoldenBlobOfASmallObjectByteForByte)
{
	UTestTinySave* const Tiny = NewObject<UTestTinySave>();
	Tiny->Score = 42;
	Tiny->Callsign = TEXT("Kor");
	Tiny->Ready = true;
	EXPECT_EQ(ToVector(SaveOrFail(Tiny)), GoldenTinyBlob);

	FSaveGameHeader Header;
	// Reads the table instead of the bytes just written, so the reader is tested independently of
	// the writer.
	ASSERT_TRUE(FSaveGameSystem::ReadHeader(ToArray(GoldenTinyBlob), Header));
	EXPECT_EQ(Header.FormatVersion, 1);
	EXPECT_EQ(Header.ClassPath, FString(TEXT("/Script/KVTests.TestTinySave")));
	EXPECT_EQ(Header.HeaderSizeBytes, GoldenTinyHeaderBytes);

	UTestTinySave* const Loaded = Cast<UTestTinySave>(FSaveGameSystem::LoadGameFromMemory(ToArray(GoldenTinyBlob)));
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(Loaded->Score, 42);
	EXPECT_EQ(Loaded->Callsign, FString(TEXT("Kor")));
	EXPECT_TRUE(Loaded->Ready);
}

TEST_F(FSaveGameSystemTest, RoundTripsEveryKindBitExactAndDeterministically)
{
	UTestSaveGame* const Source = NewObject<UTestSaveGame>();
	FillEveryKind(*Source);
	const TArray<uint8> First = SaveOrFail(Source);
	const TArray<uint8> Second = SaveOrFail(Source);
	// Two saves of an unchanged object must match byte for byte, which the comparison at the end
	// of this test relies on.
	EXPECT_EQ(First, Second);

	UTestSaveGame* const Loaded = Cast<UTestSaveGame>(FSaveGameSystem::LoadGameFromMemory(First));
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(Loaded->Int, Source->Int);
	EXPECT_EQ(Loaded->Int64, Source->Int64);
	EXPECT_EQ(Loaded->Text, Source->Text);
	EXPECT_EQ(Loaded->Name.ToString(), Source->Name.ToString());
	EXPECT_EQ(Loaded->Guid, Source->Guid);
	EXPECT_EQ(Loaded->Node, Source->Node);
	EXPECT_EQ(Loaded->Nodes, Source->Nodes);
	EXPECT_EQ(Loaded->Branch.Nodes, Source->Branch.Nodes);
	EXPECT_EQ(Loaded->Branches.Num(), 2);
	EXPECT_EQ(Loaded->Branches, Source->Branches);
	// Not saved: the loaded object keeps its defaults.
	EXPECT_EQ(Loaded->Unsaved, 11);
	// Writing the loaded object again gives the same bytes, so every float and double came back bit for bit
	// (signed zeros, denormals and infinities included).
	EXPECT_EQ(SaveOrFail(Loaded), First);
}

TEST_F(FSaveGameSystemTest, DuplicateDeepCopiesReflectedFieldsAndSerialisesTheSame)
{
	UTestSaveGame* const Source = NewObject<UTestSaveGame>();
	FillEveryKind(*Source);
	// These two members are not reflected, so the duplicate must start with their defaults rather
	// than the source's working state.
	Source->bWorking = true;
	Source->WorkingCache.Add(FName(TEXT("Cached")), 1);
	UTestHolder* const Target = NewObject<UTestHolder>();
	Source->Reference = Target;

	UTestSaveGame* const Duplicate = DuplicateObject(Source, GetTransientPackage());
	ASSERT_NE(Duplicate, nullptr);
	EXPECT_NE(Duplicate, Source);
	EXPECT_EQ(Duplicate->GetClass(), Source->GetClass());
	EXPECT_EQ(SaveOrFail(Duplicate), SaveOrFail(Source));
	// Unlike a load, which leaves the default 11, duplication copies reflected fields without the
	// save mark as well.
	EXPECT_EQ(Duplicate->Unsaved, 99);
	// The deep copy stops at object references: both objects point to the same Target.
	EXPECT_EQ(Duplicate->Reference, Target);
	EXPECT_FALSE(Duplicate->bWorking);
	EXPECT_TRUE(Duplicate->WorkingCache.IsEmpty());

	// Makes sure there is something to lose; with an empty array the check after the change would
	// pass for the wrong reason.
	ASSERT_FALSE(Source->Branches[1].Nodes[0].Leaves.IsEmpty());
	// Changes the duplicate at the bottom of nested arrays and structures, where a shallow copy
	// would still share storage with the source.
	Duplicate->Branches[1].Nodes[0].Leaves.Empty();
	Duplicate->Nodes[1].Texts[2] = TEXT("otro");
	EXPECT_FALSE(Source->Branches[1].Nodes[0].Leaves.IsEmpty());
	EXPECT_EQ(Source->Nodes[1].Texts[2], FString(TEXT("Protección")));
}

TEST_F(FSaveGameSystemTest, HeaderReaderRefusesMalformedHeadersWithoutTouchingTheOutput)
{
	struct FCase
	{
		const char* Name;
		int32 Offset; // byte to change (-1: none)
		uint8 Value;
		int32 Truncate; // bytes kept (-1: all)
	};
	// The offsets follow the header layout: version at 4, path count at 8 to 11, path from 12,
	// terminator at 40. The count is little-endian, so 0x80 at 11 sets its sign bit, while 0xFF at
	// 8 makes it 255, more than the bytes that remain. A cut at 30 ends inside the path.
	const FCase Cases[] = {
		{"WrongMagic", 0, 'g', -1},
		{"WrongVersion", 4, 2, -1},
		{"NegativePathCount", 11, 0x80, -1},
		{"PathCountPastTheEnd", 8, 0xFF, -1},
		{"NoTerminator", 40, 'X', -1},
		{"Empty", -1, 0, 0},
		{"MagicOnly", -1, 0, 4},
		{"CutInsideThePath", -1, 0, 30},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		std::vector<uint8> Bytes = GoldenTinyBlob;
		if (Case.Offset >= 0)
		{
			Bytes[static_cast<size_t>(Case.Offset)] = Case.Value;
		}
		if (Case.Truncate >= 0)
		{
			Bytes.resize(static_cast<size_t>(Case.Truncate));
		}
		FSaveGameHeader Header;
		// A marker value: a reader that filled the output before finding the fault would overwrite
		// it.
		Header.ClassPath = TEXT("untouched");
		EXPECT_FALSE(FSaveGameSystem::ReadHeaderFromBuffer(Bytes.data(), static_cast<int64>(Bytes.size()), Header));
		EXPECT_EQ(Header.ClassPath, FString(TEXT("untouched")));
	}
}

TEST_F(FSaveGameSystemTest, LoadRefusesClassesThatAreNotRegisteredConcreteSaveGames)
{
	const FQuietLog Quiet;
	struct FCase
	{
		const char* Name;
		const TCHAR* ClassPath;
	};
	// Each path fails for its own reason: no such class, a registered class that is no save game,
	// the root of the hierarchy, and a real class name under the wrong package.
	const FCase Cases[] = {
		{"Unknown", TEXT("/Script/KVTests.NoSuchClass")},
		{"NotASaveGame", TEXT("/Script/KVTests.TestHolder")},
		{"TheEngineBase", TEXT("/Script/CoreUObject.Object")},
		{"WrongPackage", TEXT("/Script/Other.TestTinySave")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The header is rebuilt with another class path in front of the golden properties.
		TArray<uint8> Bytes;
		{
			UTestTinySave* const Tiny = NewObject<UTestTinySave>();
			const TArray<uint8> Golden = SaveOrFail(Tiny);
			const FString Path(Case.ClassPath);
			const std::string Narrow = Path.ToUtf8();
			// The stored count includes the terminator, hence the extra one; c_str() supplies that
			// final zero byte.
			const int32 Count = static_cast<int32>(Narrow.size()) + 1;
			Bytes.Append(Golden.GetData(), 8);
			Bytes.Append(reinterpret_cast<const uint8*>(&Count), 4);
			Bytes.Append(reinterpret_cast<const uint8*>(Narrow.c_str()), Count);
			// Skips the old header and keeps the properties. Its length is the same as in the
			// table because the class is the same, even though this object holds default values.
			Bytes.Append(Golden.GetData() + GoldenTinyHeaderBytes, Golden.Num() - GoldenTinyHeaderBytes);
		}
		// Taken after Tiny was created, so an equal count afterwards shows that the class is
		// refused before any object is made.
		const int32 ObjectsBefore = GetNumObjects();
		EXPECT_EQ(FSaveGameSystem::LoadGameFromMemory(Bytes), nullptr);
		EXPECT_EQ(GetNumObjects(), ObjectsBefore);
	}
}

TEST_F(FSaveGameSystemTest, EveryTruncationAndTrailingByteIsRefusedWithoutCrashing)
{
	const FQuietLog Quiet;
	UTestSaveGame* const Source = NewObject<UTestSaveGame>();
	FillEveryKind(*Source);
	const TArray<uint8> Blob = SaveOrFail(Source);
	// Stops one byte short of the whole blob, which is the one length that must load, as checked
	// after the loop.
	for (int32 Length = 0; Length < Blob.Num(); ++Length)
	{
		// Each prefix is copied to a buffer of exactly that size, so a read past its end would be caught by the
		// address sanitizer in the sanitised build.
		std::vector<uint8> Prefix(Blob.GetData(), Blob.GetData() + Length);
		EXPECT_EQ(FSaveGameSystem::LoadGameFromBuffer(Prefix.data(), Length), nullptr) << "length " << Length;
	}
	TArray<uint8> Longer = Blob;
	Longer.Add(0);
	EXPECT_EQ(FSaveGameSystem::LoadGameFromMemory(Longer), nullptr);
	// Shows that the refusals above came from the length and not from something else in the blob.
	EXPECT_NE(FSaveGameSystem::LoadGameFromMemory(Blob), nullptr);
	// The refused half-made objects were marked as garbage and go at the next collection.
	EXPECT_GT(CollectGarbage(), 0);
}

TEST_F(FSaveGameSystemTest, CorruptedBytesNeverCrashAndLoadedObjectsStayUsable)
{
	const FQuietLog Quiet;
	// Every kind of tag once, kept small: each corrupted copy is parsed whole.
	UTestSaveGame* const Source = NewObject<UTestSaveGame>();
	// Node refers into two nested arrays, so nothing may be added to either while it is in use.
	FTestNode& Node = Source->Branches.AddDefaulted_GetRef().Nodes.AddDefaulted_GetRef();
	Node.Leaves = {FTestLeaf{1, 2.0f}};
	Node.Texts = {FString(TEXT("ñ"))};
	Node.Tags = {FName(TEXT("Name_47"))};
	Node.Ids = {FGuid(1, 2, 3, 4)};
	const TArray<uint8> Blob = SaveOrFail(Source);
	const uint8 Replacements[] = {0x00, 0x80, 0xFF};
	for (int32 Offset = 0; Offset < Blob.Num(); ++Offset)
	{
		for (const uint8 Replacement : Replacements)
		{
			// Writing the value already there would test the intact blob again.
			if (Blob[Offset] == Replacement)
			{
				continue;
			}
			std::vector<uint8> Bytes(Blob.begin(), Blob.end());
			Bytes[static_cast<size_t>(Offset)] = Replacement;
			USaveGame* const Loaded =
				FSaveGameSystem::LoadGameFromBuffer(Bytes.data(), static_cast<int64>(Bytes.size()));
			if (Loaded != nullptr)
			{
				// A change that still parses (a value byte) must give an object that saves again.
				TArray<uint8> Again;
				EXPECT_TRUE(FSaveGameSystem::SaveGameToMemory(Loaded, Again)) << "offset " << Offset;
			}
		}
		// Up to three loads per offset leave at most 192 objects between collections. Nothing
		// keeps a loaded object beyond its own pass, and Source may go as well because Blob holds
		// its own bytes.
		if (Offset % 64 == 0)
		{
			static_cast<void>(CollectGarbage());
		}
	}
}

TEST_F(FSaveGameSystemTest, SaveRefusesANullObjectAndClearsTheOutput)
{
	// Starts with content so that an untouched output can be told from a cleared one.
	TArray<uint8> Bytes = {1, 2, 3};
	EXPECT_FALSE(FSaveGameSystem::SaveGameToMemory(nullptr, Bytes));
	EXPECT_TRUE(Bytes.IsEmpty());
}
} // namespace
