#include "Korvanthel/Data/KVSaveNameArchive.h"

#include "CoreUObject/MemoryReader.h"
#include "CoreUObject/MemoryWriter.h"
#include "CoreUObject/NameAsStringProxyArchive.h"
#include "CoreUObject/SaveGameSystem.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVProfileValidation.h"
#include "Korvanthel/KVModule.h"

#include "Game/Support/KVActiveRunFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct FModeCase
{
	const char* Name;
	bool bPersistent;
	bool bForceUnicode;
	bool bByteSwapping;
	bool bExpectCacheUsed;
};

const FModeCase ModeCases[] = {
	{"Persistent", true, false, false, true},
	{"PersistentUtf16", true, true, false, false},
	{"PersistentByteSwapped", true, false, true, false},
	{"NotPersistent", false, false, false, false},
};

// Writes Names through the engine's plain name-as-text proxy, or through the game's archive over that proxy.
TArray<uint8> WriteNames(const TArray<FName>& Names, const FModeCase& Mode, FKVNameWireCache* Cache)
{
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes, Mode.bPersistent);
	Writer.SetForceUnicode(Mode.bForceUnicode);
	Writer.SetByteSwapping(Mode.bByteSwapping);
	FNameAsStringProxyArchive Proxy(Writer);
	if (Cache == nullptr)
	{
		for (FName Name : Names)
		{
			Proxy << Name;
		}
		return Bytes;
	}
	FKVSaveNameArchive Wire(Proxy, Cache, FKVSaveNameArchive::UsesCacheFor(Proxy));
	for (FName Name : Names)
	{
		Wire << Name;
	}
	return Bytes;
}

TArray<FName> NumberedNames(const TCHAR* Prefix, int32 Count)
{
	TArray<FName> Names;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Names.Add(FName(FString::Printf(TEXT("%s_%d"), Prefix, Index)));
	}
	return Names;
}

class FKVSaveNameArchiveTest : public testing::Test
{
protected:
	void SetUp() override { KVRegisterModule(); }
};

TEST_F(FKVSaveNameArchiveTest, ProbePassesInEveryMode)
{
	EXPECT_TRUE(RunNameWireProbe());
}

TEST_F(FKVSaveNameArchiveTest, WritesTheEngineBytesAndCachesOnlyInThePlainPersistentMode)
{
	// Repeats and a case variant (one name for the engine) show that cached bytes replay exactly.
	const TArray<FName> Names = {NAME_None, FName(TEXT("Maná_7")), FName(TEXT("Name_47")), FName(TEXT("Name")),
		FName(TEXT("名_7")), FName(TEXT("NAME")), FName(TEXT("Maná_7")), NAME_None};
	for (const FModeCase& Mode : ModeCases)
	{
		SCOPED_TRACE(Mode.Name);
		FKVNameWireCache Cache;
		const TArray<uint8> Plain = WriteNames(Names, Mode, nullptr);
		EXPECT_EQ(WriteNames(Names, Mode, &Cache), Plain);
		EXPECT_EQ(Cache.Num(), Mode.bExpectCacheUsed ? 5 : 0);
		// A second pass served from the cache gives the same bytes again.
		EXPECT_EQ(WriteNames(Names, Mode, &Cache), Plain);
	}
}

TEST_F(FKVSaveNameArchiveTest, CacheEmptiesBeforeItWouldExceedItsBound)
{
	const FModeCase& Plain = ModeCases[0];
	const TArray<FName> Names = NumberedNames(TEXT("BoundProbe"), FKVSaveNameArchive::MaxCacheEntries + 1);
	TArray<FName> Full = Names;
	Full.SetNum(FKVSaveNameArchive::MaxCacheEntries);

	FKVNameWireCache Cache;
	EXPECT_EQ(WriteNames(Full, Plain, &Cache), WriteNames(Full, Plain, nullptr));
	EXPECT_EQ(Cache.Num(), FKVSaveNameArchive::MaxCacheEntries);

	Cache.Empty();
	EXPECT_EQ(WriteNames(Names, Plain, &Cache), WriteNames(Names, Plain, nullptr));
	EXPECT_EQ(Cache.Num(), 1);
	EXPECT_TRUE(Cache.Contains(Names.Last()));
}

// Names remembered by one archive must never outlive a change of the shared cache made through another: two
// archives write in turn past the rollover, each name once ahead and once again, and both give the engine's bytes.
TEST_F(FKVSaveNameArchiveTest, ArchivesTakingTurnsOverOneCacheWriteTheEngineBytes)
{
	const FModeCase& Plain = ModeCases[0];
	const TArray<FName> Names = NumberedNames(TEXT("TurnProbe"), FKVSaveNameArchive::MaxCacheEntries + 40);
	TArray<uint8> Bytes[2];
	FMemoryWriter Writers[2] = {FMemoryWriter(Bytes[0], true), FMemoryWriter(Bytes[1], true)};
	FNameAsStringProxyArchive Proxies[2] = {FNameAsStringProxyArchive(Writers[0]),
		FNameAsStringProxyArchive(Writers[1])};
	FKVNameWireCache Cache;
	FKVSaveNameArchive First(Proxies[0], &Cache, true);
	FKVSaveNameArchive Second(Proxies[1], &Cache, true);
	TArray<FName> Written;
	for (int32 Index = 0; Index < Names.Num(); ++Index)
	{
		// The first archive writes a name, then the second the same name and the next one (which may add to or
		// empty the cache), then the first writes the name again from what it remembers.
		FName Name = Names[Index];
		FName Next = Names[(Index + 1) % Names.Num()];
		FName Again = Name;
		First << Name;
		Second << Name << Next;
		First << Again;
		Written.Add(Names[Index]);
		Written.Add(Names[Index]);
	}
	TArray<FName> SecondWritten;
	for (int32 Index = 0; Index < Names.Num(); ++Index)
	{
		SecondWritten.Add(Names[Index]);
		SecondWritten.Add(Names[(Index + 1) % Names.Num()]);
	}
	EXPECT_EQ(Bytes[0], WriteNames(Written, Plain, nullptr));
	EXPECT_EQ(Bytes[1], WriteNames(SecondWritten, Plain, nullptr));
	EXPECT_LE(Cache.Num(), FKVSaveNameArchive::MaxCacheEntries);
}

TEST_F(FKVSaveNameArchiveTest, LoadingIsForwardedToTheWrappedArchive)
{
	const FModeCase& Plain = ModeCases[0];
	const TArray<uint8> Bytes = WriteNames({FName(TEXT("Name_47")), FName(TEXT("Maná_7"))}, Plain, nullptr);
	FMemoryReader Reader(Bytes.GetData(), Bytes.Num(), true);
	FNameAsStringProxyArchive Proxy(Reader);
	FKVNameWireCache Cache;
	FKVSaveNameArchive Wire(Proxy, &Cache, true);
	FName First;
	FName Second;
	Wire << First << Second;
	EXPECT_FALSE(Reader.IsError());
	EXPECT_EQ(First.ToString(), FString(TEXT("Name_47")));
	EXPECT_EQ(Second.ToString(), FString(TEXT("Maná_7")));
	EXPECT_EQ(Cache.Num(), 0);
}

// The profile's save-game bytes with the name archive active equal the engine's own, at several history sizes,
// on the first save (cache filling) and the next (cache hits); the blob loads back whole and sound.
class FKVProfileNameWireTest : public testing::TestWithParam<int32>
{
protected:
	void SetUp() override { KVRegisterModule(); }
};

TEST_P(FKVProfileNameWireTest, SaveGameBytesAreIdenticalWithAndWithoutTheNameCache)
{
	const int32 OrderCount = GetParam();
	UKVProfile* const Profile = KVActiveRunFixture::NewActiveRunProfile();
	Profile->Orders.Empty();
	for (int32 Number = 0; Number < OrderCount; ++Number)
	{
		Profile->Orders.Add(KVActiveRunFixture::MakeOrder(100 + Number, Number % EKVPieceDesign::Num, FGuid(), true));
	}

	TArray<uint8> Stock;
	ASSERT_TRUE(FSaveGameSystem::SaveGameToMemory(Profile, Stock));
	EXPECT_EQ(Profile->NameWireCache.Num(), 0);

	Profile->bNameWireActive = true;
	for (int32 Save = 0; Save < 2; ++Save)
	{
		SCOPED_TRACE(Save);
		TArray<uint8> Wire;
		ASSERT_TRUE(FSaveGameSystem::SaveGameToMemory(Profile, Wire));
		EXPECT_EQ(Wire, Stock);
		EXPECT_GT(Profile->NameWireCache.Num(), 0);
		EXPECT_LE(Profile->NameWireCache.Num(), FKVSaveNameArchive::MaxCacheEntries);
	}
	Profile->bNameWireActive = false;

	const UKVProfile* const Loaded = Cast<UKVProfile>(FSaveGameSystem::LoadGameFromMemory(Stock));
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(Loaded->Orders.Num(), OrderCount);
	EXPECT_EQ(Loaded->Run, Profile->Run);
	FString Message;
	EXPECT_TRUE(ValidateProfileStructure(Loaded, Message)) << Message.ToUtf8();
}

INSTANTIATE_TEST_SUITE_P(OrderCounts, FKVProfileNameWireTest, testing::Values(0, 128, 2048),
	[](const testing::TestParamInfo<int32>& Info) { return "Orders" + std::to_string(Info.param); });

TEST_F(FKVSaveNameArchiveTest, ProfileSerialisationUsesNoCacheForAnUnsuitableArchive)
{
	UKVProfile* const Profile = KVActiveRunFixture::NewActiveRunProfile();
	Profile->bNameWireActive = true;
	for (const FModeCase& Mode : ModeCases)
	{
		SCOPED_TRACE(Mode.Name);
		Profile->NameWireCache.Empty();
		TArray<uint8> Plain;
		TArray<uint8> Wire;
		for (TArray<uint8>* Bytes : {&Plain, &Wire})
		{
			Profile->bNameWireActive = Bytes == &Wire;
			FMemoryWriter Writer(*Bytes, Mode.bPersistent);
			Writer.SetForceUnicode(Mode.bForceUnicode);
			Writer.SetByteSwapping(Mode.bByteSwapping);
			FNameAsStringProxyArchive Proxy(Writer);
			Profile->Serialize(Proxy);
		}
		EXPECT_EQ(Wire, Plain);
		EXPECT_EQ(Profile->NameWireCache.Num() > 0, Mode.bExpectCacheUsed);
	}
}
} // namespace
