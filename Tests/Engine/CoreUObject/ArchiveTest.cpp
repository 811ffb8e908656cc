/*
 * Fixes the byte format that archives write and how they react to damaged input. A memory writer
 * fills a byte array, the bytes are compared with literals, and a memory reader with the same byte
 * order reads them back. Errors are sticky: after a failed read the reader stays in error and
 * gives zeros. Names need a proxy, which wraps another archive and forwards to it; proxies can be
 * stacked, as the caching one shows.
 */
#include "CoreUObject/Archive.h"

#include "Core/Map.h"
#include "CoreUObject/ArchiveProxy.h"
#include "CoreUObject/MemoryReader.h"
#include "CoreUObject/MemoryWriter.h"
#include "CoreUObject/NameAsStringProxyArchive.h"
#include "Engine/CoreUObject/TestSaveTypes.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
std::vector<uint8> ToVector(const TArray<uint8>& Bytes)
{
	return std::vector<uint8>(Bytes.begin(), Bytes.end());
}

struct FStringCase
{
	const char* Name;
	const TCHAR* Text;
	bool bForceUnicode;
	bool bByteSwapping;
	std::vector<uint8> Expected;
};

// A string is an int32 count that includes the terminator, then the characters. A positive count
// means one byte each, a negative one UTF-16 units: "Ab" gives 3, and "ñ" gives -2, stored as FE
// FF FF FF. An empty string is a bare 0, even when wide text is forced. Byte swapping reverses the
// count and each wide unit, not the order of characters.
const FStringCase StringCases[] = {
	{"Empty", TEXT(""), false, false, {0x00, 0x00, 0x00, 0x00}},
	{"EmptyForcedStaysZero", TEXT(""), true, false, {0x00, 0x00, 0x00, 0x00}},
	{"Ascii", TEXT("Ab"), false, false, {0x03, 0x00, 0x00, 0x00, 'A', 'b', 0x00}},
	{"Latin1IsWide", TEXT("ñ"), false, false, {0xFE, 0xFF, 0xFF, 0xFF, 0xF1, 0x00, 0x00, 0x00}},
	{"CjkIsWide", TEXT("名"), false, false, {0xFE, 0xFF, 0xFF, 0xFF, 0x0D, 0x54, 0x00, 0x00}},
	{"ForcedUnicode", TEXT("A"), true, false, {0xFE, 0xFF, 0xFF, 0xFF, 'A', 0x00, 0x00, 0x00}},
	{"ByteSwappedAscii", TEXT("A"), false, true, {0x00, 0x00, 0x00, 0x02, 'A', 0x00}},
	{"ByteSwappedWide", TEXT("ñ"), false, true, {0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0xF1, 0x00, 0x00}},
};

using FArchiveStringTest = testing::TestWithParam<FStringCase>;

TEST_P(FArchiveStringTest, WritesTheCountedFormAndReadsItBack)
{
	const FStringCase& Case = GetParam();
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes, true);
	Writer.SetForceUnicode(Case.bForceUnicode);
	Writer.SetByteSwapping(Case.bByteSwapping);
	FString Text(Case.Text);
	Writer << Text;
	EXPECT_FALSE(Writer.IsError());
	EXPECT_EQ(ToVector(Bytes), Case.Expected);

	// The reader is not told about forced Unicode, because the sign of the count already says how
	// wide the characters are.
	FMemoryReader Reader(Bytes, true);
	Reader.SetByteSwapping(Case.bByteSwapping);
	FString Loaded(TEXT("stale"));
	Reader << Loaded;
	EXPECT_FALSE(Reader.IsError());
	EXPECT_EQ(Loaded, Text);
	EXPECT_EQ(Reader.Tell(), Reader.TotalSize());
}

// The row names become part of the test names, where gtest takes only letters, digits and
// underscores, without duplicates.
INSTANTIATE_TEST_SUITE_P(Table, FArchiveStringTest, testing::ValuesIn(StringCases),
	[](const testing::TestParamInfo<FStringCase>& Info) { return std::string(Info.param.Name); });

TEST(FArchiveStringLoad, RefusesBadCountsAndMissingTerminators)
{
	struct FCase
	{
		const char* Name;
		std::vector<uint8> Bytes;
	};
	// MinimumCount is -2147483648, whose negation does not fit an int32. HugeWideCount asks for
	// 1073741823 units, or 2147483646 bytes, where two follow. CutCount ends inside the count
	// itself.
	const FCase Cases[] = {
		{"MinimumCount", {0x00, 0x00, 0x00, 0x80}},
		{"CountPastTheEnd", {0x10, 0x00, 0x00, 0x00, 'a', 0x00}},
		{"HugeWideCount", {0x01, 0x00, 0x00, 0xC0, 'a', 0x00}},
		{"NarrowWithoutTerminator", {0x02, 0x00, 0x00, 0x00, 'a', 'b'}},
		{"WideWithoutTerminator", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0x00}},
		{"CutCount", {0x02, 0x00}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FMemoryReader Reader(Case.Bytes.data(), static_cast<int64>(Case.Bytes.size()));
		FString Loaded(TEXT("stale"));
		Reader << Loaded;
		EXPECT_TRUE(Reader.IsError());
		EXPECT_TRUE(Loaded.IsEmpty());
		EXPECT_LE(Reader.Tell(), Reader.TotalSize());
	}
}

TEST(FMemoryWriter, AppendsToWhatTheArrayHoldsAndPatchesAfterSeek)
{
	TArray<uint8> Bytes = {0xAA, 0xBB};
	FMemoryWriter Writer(Bytes);
	EXPECT_TRUE(Writer.IsSaving());
	EXPECT_FALSE(Writer.IsPersistent());
	EXPECT_EQ(Writer.Tell(), 2);
	int32 Value = 0x01020304;
	Writer << Value;
	// The value was stored low byte first as 04 03 02 01, so the patch at 2 replaces the 04 and
	// leaves the rest.
	Writer.Seek(2);
	uint8 Patch = 0xFF;
	Writer << Patch;
	EXPECT_EQ(ToVector(Bytes), (std::vector<uint8>{0xAA, 0xBB, 0xFF, 0x03, 0x02, 0x01}));
	Writer.Seek(7);
	EXPECT_TRUE(Writer.IsError());
}

TEST(FMemoryReader, AnOverrunSetsTheErrorYieldsZerosAndDoesNotMove)
{
	const std::vector<uint8> Bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
	FMemoryReader Reader(Bytes.data(), static_cast<int64>(Bytes.size()));
	int32 First = 0;
	Reader << First;
	EXPECT_EQ(First, 0x04030201);
	// Needs 8 bytes where 2 are left. The position stays at 4, and the -1 is overwritten with 0,
	// so no stale value remains.
	int64 TooBig = -1;
	Reader << TooBig;
	EXPECT_TRUE(Reader.IsError());
	EXPECT_EQ(TooBig, 0);
	EXPECT_EQ(Reader.Tell(), 4);
	// Once in error, even reads that would fit give zeros.
	uint8 Small = 0xEE;
	Reader << Small;
	EXPECT_EQ(Small, 0);

	FMemoryReader Empty(nullptr, 10);
	int32 Nothing = 7;
	Empty << Nothing;
	EXPECT_TRUE(Empty.IsError());
	EXPECT_EQ(Nothing, 0);
}

TEST(FArchiveScalars, ByteSwappingReversesMultiByteValuesAndBoolIsOneStrictByte)
{
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes);
	Writer.SetByteSwapping(true);
	int32 Int = 0x01020304;
	double Double = 1.0;
	bool Flag = true;
	Writer << Int << Double << Flag;
	EXPECT_EQ(Int, 0x01020304) << "saving must not change the caller's value";
	EXPECT_EQ(ToVector(Bytes),
		(std::vector<uint8>{0x01, 0x02, 0x03, 0x04, 0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}));

	FMemoryReader Reader(Bytes);
	Reader.SetByteSwapping(true);
	int32 LoadedInt = 0;
	double LoadedDouble = 0.0;
	bool LoadedFlag = false;
	Reader << LoadedInt << LoadedDouble << LoadedFlag;
	EXPECT_EQ(LoadedInt, Int);
	EXPECT_EQ(LoadedDouble, Double);
	EXPECT_TRUE(LoadedFlag);

	// A stored 2 is refused and loads as false, not as true; Loaded starts as true to show the
	// write.
	const std::vector<uint8> BadBool = {0x02};
	FMemoryReader BoolReader(BadBool.data(), 1);
	bool Loaded = true;
	BoolReader << Loaded;
	EXPECT_TRUE(BoolReader.IsError());
	EXPECT_FALSE(Loaded);
}

TEST(FArchiveArrays, RefusesCountsTheRemainingBytesCannotHold)
{
	// Claims two billion int32 values in eight bytes: refused before anything is allocated.
	const std::vector<uint8> Bytes = {0x00, 0x00, 0x00, 0x78, 0x01, 0x00, 0x00, 0x00};
	FMemoryReader Reader(Bytes.data(), static_cast<int64>(Bytes.size()));
	// The claimed values would need about 8 GB, with 4 bytes left. The old element 5 has to go as
	// well, so a failed load leaves an empty array.
	TArray<int32> Values = {5};
	Reader << Values;
	EXPECT_TRUE(Reader.IsError());
	EXPECT_TRUE(Values.IsEmpty());
}

TEST(FArchiveNames, ThePlainArchiveRefusesNamesAndTheProxyWritesText)
{
	TArray<uint8> Plain;
	FMemoryWriter PlainWriter(Plain, true);
	FName Name(TEXT("Name_47"));
	PlainWriter << Name;
	EXPECT_TRUE(PlainWriter.IsError());

	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes, true);
	FNameAsStringProxyArchive Proxy(Writer);
	EXPECT_TRUE(Proxy.IsSaving());
	EXPECT_TRUE(Proxy.IsPersistent());
	FName None;
	Proxy << Name << None;
	EXPECT_FALSE(Proxy.IsError());
	// 8 is the seven characters of Name_47 plus the terminator; the empty name is written as the
	// word None, with count 5.
	EXPECT_EQ(ToVector(Bytes),
		(std::vector<uint8>{0x08, 0x00, 0x00, 0x00, 'N', 'a', 'm', 'e', '_', '4', '7', 0x00, 0x05, 0x00, 0x00, 0x00,
			'N', 'o', 'n', 'e', 0x00}));

	FMemoryReader Reader(Bytes, true);
	FNameAsStringProxyArchive LoadProxy(Reader);
	FName LoadedName;
	FName LoadedNone(TEXT("stale"));
	LoadProxy << LoadedName << LoadedNone;
	EXPECT_EQ(LoadedName, Name);
	EXPECT_EQ(LoadedName.GetNumber(), 48);
	EXPECT_TRUE(LoadedNone.IsNone());
}

// A caching proxy in the shape the game writes: it overrides only the name operator and writes cached bytes raw.
class FCachingNameArchive : public FArchiveProxy
{
public:
	FCachingNameArchive(FArchive& InInner, TMap<FName, TArray<uint8>>& InCache)
		: FArchiveProxy(InInner)
		, Cache(InCache)
	{
	}

	// On a miss the name is encoded through a temporary writer and stored; hit and miss then send
	// the same stored bytes to the inner archive. That writer has default settings, so the result
	// matches the text proxy only if the target neither swaps bytes nor forces Unicode.
	FArchive& operator<<(FName& Value) override
	{
		TArray<uint8>* Cached = Cache.Find(Value);
		if (Cached == nullptr)
		{
			TArray<uint8> Encoded;
			FMemoryWriter Writer(Encoded, true);
			FNameAsStringProxyArchive Names(Writer);
			Names << Value;
			Cached = &Cache.Add(Value, Encoded);
		}
		Inner.Serialize(Cached->GetData(), Cached->Num());
		return *this;
	}

private:
	// Held by reference: the caller owns the map, which has to outlive the proxy.
	TMap<FName, TArray<uint8>>& Cache;
};

TEST(FArchiveNames, AnOverridingProxyIsCalledThroughTheBaseAndMatchesTheTextBytes)
{
	const FName Names[] = {NAME_None, FName(TEXT("Name")), FName(TEXT("name")), FName(TEXT("Name_47")),
		FName(TEXT("Maná_7")), FName(TEXT("名_7"))};
	TArray<uint8> Expected;
	TArray<uint8> Cached;
	FMemoryWriter ExpectedWriter(Expected, true);
	FMemoryWriter CachedWriter(Cached, true);
	FNameAsStringProxyArchive ExpectedProxy(ExpectedWriter);
	FNameAsStringProxyArchive Engine(CachedWriter);
	TMap<FName, TArray<uint8>> Cache;
	FCachingNameArchive Caching(Engine, Cache);
	FArchive& ThroughBase = Caching;
	// The first pass fills the cache and the second is served from it; both must give the same
	// bytes.
	for (int32 Pass = 0; Pass < 2; ++Pass)
	{
		for (FName Name : Names)
		{
			ExpectedProxy << Name;
			ThroughBase << Name;
		}
	}
	// "name" is served the bytes stored for "Name", so this also needs the text proxy to write
	// both alike.
	EXPECT_EQ(Cached, Expected);
	EXPECT_EQ(Cache.Num(), 5) << "\"Name\" and \"name\" are one name";
}

TEST(FArchiveProxy, CopiesTheInnerFlagsAndSharesItsError)
{
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes, true);
	Writer.SetForceUnicode(true);
	Writer.SetByteSwapping(true);
	FArchiveProxy Proxy(Writer);
	EXPECT_TRUE(Proxy.IsSaving());
	EXPECT_TRUE(Proxy.IsPersistent());
	EXPECT_TRUE(Proxy.IsForcingUnicode());
	EXPECT_TRUE(Proxy.IsByteSwapping());
	int32 Value = 1;
	Proxy << Value;
	// High byte first: the value went through the proxy with the writer's byte swapping applied.
	EXPECT_EQ(ToVector(Bytes), (std::vector<uint8>{0x00, 0x00, 0x00, 0x01}));
	EXPECT_EQ(Proxy.Tell(), 4);
	Proxy.SetError();
	EXPECT_TRUE(Writer.IsError());
}
} // namespace
