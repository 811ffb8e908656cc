#include "CoreUObject/TaggedPropertySerializer.h"

#include "Core/Logging.h"
#include "Core/Map.h"
#include "CoreUObject/ArchiveProxy.h"
#include "CoreUObject/Class.h"
#include "CoreUObject/MemoryReader.h"
#include "CoreUObject/MemoryWriter.h"
#include "CoreUObject/NameAsStringProxyArchive.h"
#include "Engine/CoreUObject/IndirectBytesArchive.h"
#include "Engine/CoreUObject/TestSaveTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
template <typename T>
TArray<uint8> SaveStruct(T& Value)
{
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes, true);
	FNameAsStringProxyArchive Proxy(Writer);
	EXPECT_TRUE(FTaggedPropertySerializer::SerializeStruct(Proxy, StaticStruct<T>(), &Value));
	return Bytes;
}

template <typename T>
bool LoadStruct(const std::vector<uint8>& Bytes, T& OutValue)
{
	FMemoryReader Reader(Bytes.data(), static_cast<int64>(Bytes.size()), true);
	FNameAsStringProxyArchive Proxy(Reader);
	const bool bLoaded = FTaggedPropertySerializer::SerializeStruct(Proxy, StaticStruct<T>(), &OutValue);
	EXPECT_EQ(bLoaded, !Reader.IsError());
	return bLoaded && Reader.Tell() == Reader.TotalSize();
}

std::vector<uint8> ToVector(const TArray<uint8>& Bytes)
{
	return std::vector<uint8>(Bytes.begin(), Bytes.end());
}

// Writes tagged property lists by hand, straight from the documented layout, to make input the serializer itself
// would never write.
struct FBlob
{
	std::vector<uint8> Bytes;

	FBlob& Int32(int32 Value)
	{
		uint8 Raw[4];
		std::memcpy(Raw, &Value, 4);
		Bytes.insert(Bytes.end(), Raw, Raw + 4);
		return *this;
	}
	FBlob& Text(const char* Value)
	{
		const int32 Count = static_cast<int32>(std::strlen(Value)) + 1;
		Int32(Count);
		Bytes.insert(Bytes.end(), Value, Value + Count);
		return *this;
	}
	FBlob& Raw(const std::vector<uint8>& More)
	{
		Bytes.insert(Bytes.end(), More.begin(), More.end());
		return *this;
	}
	// Name, type, extras, size, value.
	FBlob& Tag(const char* Name, const char* Type, std::vector<const char*> Extras, const std::vector<uint8>& Value)
	{
		Text(Name).Text(Type);
		for (const char* Extra : Extras)
		{
			Text(Extra);
		}
		return Int32(static_cast<int32>(Value.size())).Raw(Value);
	}
	FBlob& End() { return Text("None"); }
};

std::vector<uint8> IntValue(int32 Value)
{
	return FBlob().Int32(Value).Bytes;
}

// A chain of Levels + 1 nested FTestRecursive values written by hand.
std::vector<uint8> RecursiveChain(int32 Levels)
{
	FBlob Blob;
	Blob.Tag("Level", "IntProperty", {}, IntValue(Levels));
	if (Levels > 0)
	{
		const std::vector<uint8> Child = RecursiveChain(Levels - 1);
		Blob.Tag("Children", "ArrayProperty", {"StructProperty", "TestRecursive"}, FBlob().Int32(1).Raw(Child).Bytes);
	}
	return Blob.End().Bytes;
}

// Property lists of an FTestLeaf that every reader must refuse.
struct FMalformedCase
{
	const char* Name;
	std::vector<uint8> Bytes;
};

std::vector<FMalformedCase> MakeMalformedLeafCases()
{
	return {
		{"NoTerminator", FBlob().Tag("Id", "IntProperty", {}, IntValue(1)).Bytes},
		{"UnknownType", FBlob().Tag("Id", "MapProperty", {}, IntValue(1)).End().Bytes},
		{"ArrayOfArrays", FBlob().Tag("Id", "ArrayProperty", {"ArrayProperty"}, IntValue(0)).End().Bytes},
		{"NegativeSize", FBlob().Text("Id").Text("IntProperty").Int32(-4).Int32(1).End().Bytes},
		{"SizePastTheEnd", FBlob().Text("Id").Text("IntProperty").Int32(4000).Int32(1).End().Bytes},
		{"SizeDisagreesWithValue", FBlob().Tag("Id", "IntProperty", {}, FBlob().Int32(1).Int32(2).Bytes).End().Bytes},
		{"TypeCut", FBlob().Text("Id").Int32(50).Bytes},
		{"PreparedTagCut", FBlob().Text("Id").Text("IntProperty").Int32(4).Bytes},
		{"Empty", {}},
	};
}

// Writes and reads each name through the string operator, one name at a time, the way the name-as-text proxy
// defines the bytes; the serialiser cannot prepare tags for it, so it is the reference for the prepared ones.
class FOneNameAtATimeArchive : public FArchiveProxy
{
public:
	explicit FOneNameAtATimeArchive(FArchive& InInner)
		: FArchiveProxy(InInner)
	{
	}

	FArchive& operator<<(FName& Value) override
	{
		FString Text = IsLoading() ? FString() : Value.ToString();
		*this << Text;
		if (IsLoading())
		{
			Value = IsError() ? FName() : FName(Text);
		}
		return *this;
	}
	using FArchiveProxy::operator<<;
};

void ExpectSameSavedFields(const UTestSaveGame& Loaded, const UTestSaveGame& Source)
{
	EXPECT_EQ(Loaded.Int, Source.Int);
	EXPECT_EQ(Loaded.Int64, Source.Int64);
	EXPECT_EQ(Loaded.Double, Source.Double);
	EXPECT_EQ(Loaded.Text, Source.Text);
	EXPECT_EQ(Loaded.Name, Source.Name);
	EXPECT_EQ(Loaded.Guid, Source.Guid);
	EXPECT_EQ(Loaded.Vector, Source.Vector);
	EXPECT_EQ(Loaded.Rotator, Source.Rotator);
	EXPECT_EQ(Loaded.Nodes, Source.Nodes);
	EXPECT_EQ(Loaded.Branches, Source.Branches);
}

// The string modes an archive can write in.
struct FArchiveMode
{
	const char* Name;
	bool bForceUnicode;
	bool bByteSwapping;
};
constexpr FArchiveMode ArchiveModes[] = {{"Plain", false, false}, {"ForcedUnicode", true, false},
	{"ByteSwapped", false, true}};

class FQuietLog
{
public:
	FQuietLog() { FLog::SetStdoutEnabled(false); }
	~FQuietLog() { FLog::SetStdoutEnabled(true); }
};

using FTaggedPropertySerializerTest = FObjectSystemTest;

TEST_F(FTaggedPropertySerializerTest, WritesNameTypeExtrasSizeAndValueForEachSavedField)
{
	FTestLeaf Leaf{-2, 0.5f};
	const std::vector<uint8> Expected = FBlob()
											.Tag("Id", "IntProperty", {}, IntValue(-2))
											.Tag("Amount", "FloatProperty", {}, {0x00, 0x00, 0x00, 0x3F})
											.End()
											.Bytes;
	EXPECT_EQ(ToVector(SaveStruct(Leaf)), Expected);

	// A structure field names its structure; an array of structures names the inner type and structure, and each
	// element is a property list.
	FTestBranch Branch;
	Branch.Depth = 3;
	Branch.Nodes.AddDefaulted();
	FTestNode EmptyNode;
	const std::vector<uint8> NodeList = ToVector(SaveStruct(EmptyNode));
	const std::vector<uint8> ExpectedBranch =
		FBlob()
			.Tag("Depth", "IntProperty", {}, IntValue(3))
			.Tag("Nodes", "ArrayProperty", {"StructProperty", "TestNode"}, FBlob().Int32(1).Raw(NodeList).Bytes)
			.End()
			.Bytes;
	EXPECT_EQ(ToVector(SaveStruct(Branch)), ExpectedBranch);
}

TEST_F(FTaggedPropertySerializerTest, LoadsOlderAndNewerDeclarationsByNameAndType)
{
	FTestEvolveV1 Old;
	Old.Kept = 5;
	Old.Retyped = 2.5f;
	Old.Removed = TEXT("gone");
	Old.Child = FTestLeaf{3, 1.0f};
	Old.List = {1, 2};
	Old.Spot = FVector(1.0, 2.0, 3.0);
	FTestEvolveV2 New;
	ASSERT_TRUE(LoadStruct(ToVector(SaveStruct(Old)), New));
	EXPECT_EQ(New.Kept, 5);                             // reordered
	EXPECT_EQ(New.Spot, FVector(1.0, 2.0, 3.0));        // reordered
	EXPECT_EQ(New.Added, FString(TEXT("por defecto"))); // added: keeps its default
	EXPECT_EQ(New.Retyped, 77);                         // float in the blob, int32 now: skipped
	EXPECT_EQ(New.List, (TArray<float>{4.0f}));         // array of another element type: skipped
	EXPECT_EQ(New.Child, FTestNode());                  // another structure: skipped

	FTestEvolveV2 Newer;
	Newer.Kept = 8;
	Newer.Retyped = 9;
	FTestEvolveV1 Older;
	Older.Removed = TEXT("kept as it was");
	ASSERT_TRUE(LoadStruct(ToVector(SaveStruct(Newer)), Older));
	EXPECT_EQ(Older.Kept, 8);
	EXPECT_EQ(Older.Retyped, 0.0f);
	EXPECT_EQ(Older.Removed, FString(TEXT("kept as it was")));
	EXPECT_EQ(Older.Spot, FVector(9.0, 9.0, 9.0));
	EXPECT_TRUE(Older.List.IsEmpty());
}

TEST_F(FTaggedPropertySerializerTest, SkipsUnknownFieldsAndFieldsWithoutTheSaveMark)
{
	const std::vector<uint8> Bytes =
		FBlob()
			.Tag("Unknown", "StrProperty", {}, FBlob().Text("x").Bytes)
			.Tag("Amount", "FloatProperty", {}, {0x00, 0x00, 0x80, 0x3F})
			.Tag("Extra", "ArrayProperty", {"StructProperty", "Elsewhere"}, FBlob().Int32(0).Bytes)
			.Tag("Id", "IntProperty", {}, IntValue(4))
			.End()
			.Bytes;
	FTestLeaf Leaf;
	ASSERT_TRUE(LoadStruct(Bytes, Leaf));
	EXPECT_EQ(Leaf.Id, 4);
	EXPECT_EQ(Leaf.Amount, 1.0f);
}

TEST_F(FTaggedPropertySerializerTest, RefusesMalformedListsCleanly)
{
	const FQuietLog Quiet;
	for (const FMalformedCase& Case : MakeMalformedLeafCases())
	{
		SCOPED_TRACE(Case.Name);
		FTestLeaf Leaf;
		EXPECT_FALSE(LoadStruct(Case.Bytes, Leaf));
	}

	// A bool byte other than 0 or 1 is corrupt data, also for an object's fields.
	const std::vector<uint8> BadBool = FBlob().Tag("Ready", "BoolProperty", {}, {0x02}).End().Bytes;
	UTestTinySave* const Tiny = NewObject<UTestTinySave>();
	FMemoryReader Reader(BadBool.data(), static_cast<int64>(BadBool.size()), true);
	FNameAsStringProxyArchive Proxy(Reader);
	Tiny->Serialize(Proxy);
	EXPECT_TRUE(Reader.IsError());
	EXPECT_FALSE(Tiny->Ready);
}

TEST_F(FTaggedPropertySerializerTest, ArrayCountsAreBoundedByTheBytesOfTheirValue)
{
	const FQuietLog Quiet;
	struct FCase
	{
		const char* Name;
		const char* Field;
		std::vector<const char*> Extras;
		int32 Count;
	};
	// Each claims far more elements than its eight value bytes can hold; nothing that size may be allocated.
	const FCase Cases[] = {
		{"Numbers", "Numbers", {"IntProperty"}, 0x7FFFFFFF},
		{"Texts", "Texts", {"StrProperty"}, 0x40000000},
		{"Structures", "Leaves", {"StructProperty", "TestLeaf"}, 0x7FFFFFFF},
		{"Guids", "Ids", {"StructProperty", "Guid"}, 2},
		{"Negative", "Numbers", {"IntProperty"}, -1},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const std::vector<uint8> Bytes =
			FBlob().Tag(Case.Field, "ArrayProperty", Case.Extras, FBlob().Int32(Case.Count).Int32(0).Bytes).End().Bytes;
		FTestNode Node;
		Node.Numbers = {1};
		EXPECT_FALSE(LoadStruct(Bytes, Node));
		EXPECT_LE(Node.Numbers.Num(), 1);
		EXPECT_TRUE(Node.Texts.IsEmpty());
		EXPECT_TRUE(Node.Leaves.IsEmpty());
	}
}

TEST_F(FTaggedPropertySerializerTest, NestingIsLimitedWhenSavingAndWhenLoading)
{
	const FQuietLog Quiet;
	const int32 Limit = FTaggedPropertySerializer::MaxNestingDepth;
	FTestRecursive Deepest;
	ASSERT_TRUE(LoadStruct(RecursiveChain(Limit), Deepest));
	int32 Levels = 0;
	for (const FTestRecursive* Level = &Deepest; !Level->Children.IsEmpty(); Level = &Level->Children[0])
	{
		++Levels;
	}
	EXPECT_EQ(Levels, Limit);

	FTestRecursive TooDeep;
	EXPECT_FALSE(LoadStruct(RecursiveChain(Limit + 1), TooDeep));

	FTestRecursive Chain;
	FTestRecursive* Tip = &Chain;
	for (int32 Index = 0; Index <= Limit; ++Index)
	{
		Tip = &Tip->Children.AddDefaulted_GetRef();
	}
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes, true);
	FNameAsStringProxyArchive Proxy(Writer);
	EXPECT_FALSE(FTaggedPropertySerializer::SerializeStruct(Proxy, StaticStruct<FTestRecursive>(), &Chain));
	EXPECT_TRUE(Writer.IsError());
}

TEST_F(FTaggedPropertySerializerTest, ReadsBackWhatItWritesInEveryArchiveMode)
{
	struct FMode
	{
		const char* Name;
		bool bForceUnicode;
		bool bByteSwapping;
	};
	const FMode Modes[] = {{"Plain", false, false}, {"ForcedUnicode", true, false}, {"ByteSwapped", false, true}};
	UTestSaveGame* const Source = NewObject<UTestSaveGame>();
	FillEveryKind(*Source);
	for (const FMode& Mode : Modes)
	{
		SCOPED_TRACE(Mode.Name);
		TArray<uint8> Bytes;
		FMemoryWriter Writer(Bytes, true);
		Writer.SetForceUnicode(Mode.bForceUnicode);
		Writer.SetByteSwapping(Mode.bByteSwapping);
		FNameAsStringProxyArchive Proxy(Writer);
		Source->Serialize(Proxy);
		ASSERT_FALSE(Writer.IsError());

		UTestSaveGame* const Loaded = NewObject<UTestSaveGame>();
		FMemoryReader Reader(Bytes, true);
		Reader.SetByteSwapping(Mode.bByteSwapping);
		FNameAsStringProxyArchive LoadProxy(Reader);
		Loaded->Serialize(LoadProxy);
		ASSERT_FALSE(Reader.IsError());
		EXPECT_EQ(Reader.Tell(), Reader.TotalSize());
		EXPECT_EQ(Loaded->Nodes, Source->Nodes);
		EXPECT_EQ(Loaded->Branches, Source->Branches);
		EXPECT_EQ(Loaded->Text, Source->Text);
		EXPECT_EQ(Loaded->Int64, Source->Int64);
	}
}

// Tags prepared once per structure must be the bytes of the names written one by one, in every string mode, and a
// reader whose prepared tags do not match the blob (a UTF-16 blob read by a plain reader) still reads every field.
TEST_F(FTaggedPropertySerializerTest, PreparedTagsAreTheBytesOfNamesWrittenOneByOne)
{
	UTestSaveGame* const Source = NewObject<UTestSaveGame>();
	FillEveryKind(*Source);
	for (const FArchiveMode& Mode : ArchiveModes)
	{
		SCOPED_TRACE(Mode.Name);
		TArray<uint8> Prepared;
		TArray<uint8> OneByOne;
		FMemoryWriter PreparedWriter(Prepared, true);
		FMemoryWriter OneByOneWriter(OneByOne, true);
		for (FMemoryWriter* Writer : {&PreparedWriter, &OneByOneWriter})
		{
			Writer->SetForceUnicode(Mode.bForceUnicode);
			Writer->SetByteSwapping(Mode.bByteSwapping);
		}
		FNameAsStringProxyArchive PreparedProxy(PreparedWriter);
		FOneNameAtATimeArchive OneByOneProxy(OneByOneWriter);
		Source->Serialize(PreparedProxy);
		Source->Serialize(OneByOneProxy);
		ASSERT_FALSE(PreparedWriter.IsError());
		ASSERT_FALSE(OneByOneWriter.IsError());
		EXPECT_EQ(ToVector(Prepared), ToVector(OneByOne));

		// Read back by a reader in the writer's byte order but never forcing UTF-16, through both name paths.
		for (const bool bPreparedReader : {true, false})
		{
			SCOPED_TRACE(bPreparedReader ? "prepared reader" : "one-by-one reader");
			UTestSaveGame* const Loaded = NewObject<UTestSaveGame>();
			FMemoryReader Reader(Prepared, true);
			Reader.SetByteSwapping(Mode.bByteSwapping);
			FNameAsStringProxyArchive PreparedLoad(Reader);
			FOneNameAtATimeArchive OneByOneLoad(Reader);
			Loaded->Serialize(bPreparedReader ? static_cast<FArchive&>(PreparedLoad) : OneByOneLoad);
			ASSERT_FALSE(Reader.IsError());
			EXPECT_EQ(Reader.Tell(), Reader.TotalSize());
			ExpectSameSavedFields(*Loaded, *Source);
		}
	}
}

// A memory reader or writer under the proxy is used directly; an archive without that access goes through virtual
// calls. Both must write the same bytes in every string mode and refuse the same input.
TEST_F(FTaggedPropertySerializerTest, DirectMemoryAndVirtualTransportsAgree)
{
	const FQuietLog Quiet;
	UTestSaveGame* const Source = NewObject<UTestSaveGame>();
	FillEveryKind(*Source);
	for (const FArchiveMode& Mode : ArchiveModes)
	{
		SCOPED_TRACE(Mode.Name);
		TArray<uint8> Direct;
		std::vector<uint8> Indirect;
		FMemoryWriter DirectWriter(Direct, true);
		FIndirectBytesArchive IndirectWriter(Indirect, false);
		for (FArchive* Writer : {static_cast<FArchive*>(&DirectWriter), static_cast<FArchive*>(&IndirectWriter)})
		{
			Writer->SetForceUnicode(Mode.bForceUnicode);
			Writer->SetByteSwapping(Mode.bByteSwapping);
			FNameAsStringProxyArchive Proxy(*Writer);
			Source->Serialize(Proxy);
			ASSERT_FALSE(Writer->IsError());
		}
		EXPECT_EQ(ToVector(Direct), Indirect);

		UTestSaveGame* const Loaded = NewObject<UTestSaveGame>();
		FIndirectBytesArchive Reader(Indirect, true);
		Reader.SetByteSwapping(Mode.bByteSwapping);
		FNameAsStringProxyArchive LoadProxy(Reader);
		Loaded->Serialize(LoadProxy);
		ASSERT_FALSE(Reader.IsError());
		EXPECT_EQ(Reader.Tell(), Reader.TotalSize());
		ExpectSameSavedFields(*Loaded, *Source);
	}
	for (FMalformedCase& Case : MakeMalformedLeafCases())
	{
		SCOPED_TRACE(Case.Name);
		FTestLeaf Leaf;
		FIndirectBytesArchive Reader(Case.Bytes, true);
		FNameAsStringProxyArchive Proxy(Reader);
		const bool bLoaded = FTaggedPropertySerializer::SerializeStruct(Proxy, StaticStruct<FTestLeaf>(), &Leaf);
		EXPECT_FALSE(bLoaded && Reader.Tell() == Reader.TotalSize());
		EXPECT_EQ(bLoaded, !Reader.IsError());
	}
}

template <typename T>
std::vector<uint8> RawValue(const T& Value)
{
	std::vector<uint8> Raw(sizeof(T));
	std::memcpy(Raw.data(), &Value, sizeof(T));
	return Raw;
}

FTestPose MakePose()
{
	FTestPose Pose;
	Pose.Id = 7;
	Pose.Ready = true;
	Pose.Where = FVector(1.0, -2.0, 3.5);
	Pose.Leaf = FTestLeaf{4, 0.5f};
	Pose.Scratch = 5;
	Pose.Label = TEXT("x");
	Pose.After = 2.25;
	Pose.Last = true;
	return Pose;
}

// An FTestPose written by hand from the documented layout; the defaults are the bytes of MakePose().
struct FPoseWire
{
	uint8 ReadyByte = 1;
	uint8 LastByte = 1;
	const char* LeafIdName = "Id";
	std::vector<uint8> LeafIdValue = IntValue(4);
	bool bReady = true;          // the field is written at all
	bool bUnknownInside = false; // an unknown field between Ready and Where
	bool bWhereFirst = false;
	size_t KeepBytes = 0; // when not 0, the bytes are cut after this many
};

std::vector<uint8> PoseBytes(const FPoseWire& Wire)
{
	FBlob Blob;
	const auto Where = [&Blob] { Blob.Tag("Where", "StructProperty", {"Vector"}, RawValue(FVector(1.0, -2.0, 3.5))); };
	if (Wire.bWhereFirst)
	{
		Where();
	}
	Blob.Tag("Id", "IntProperty", {}, IntValue(7));
	if (Wire.bReady)
	{
		Blob.Tag("Ready", "BoolProperty", {}, {Wire.ReadyByte});
	}
	if (Wire.bUnknownInside)
	{
		Blob.Tag("Extra", "IntProperty", {}, IntValue(1));
	}
	if (!Wire.bWhereFirst)
	{
		Where();
	}
	const std::vector<uint8> Leaf = FBlob()
										.Tag(Wire.LeafIdName, "IntProperty", {}, Wire.LeafIdValue)
										.Tag("Amount", "FloatProperty", {}, RawValue(0.5f))
										.End()
										.Bytes;
	Blob.Tag("Leaf", "StructProperty", {"TestLeaf"}, Leaf)
		.Tag("Label", "StrProperty", {}, FBlob().Text("x").Bytes)
		.Tag("After", "DoubleProperty", {}, RawValue(2.25))
		.Tag("Last", "BoolProperty", {}, {Wire.LastByte})
		.End();
	if (Wire.KeepBytes != 0)
	{
		Blob.Bytes.resize(Wire.KeepBytes);
	}
	return Blob.Bytes;
}

template <typename T>
bool SaveIndirect(T& Value, std::vector<uint8>& OutBytes)
{
	FIndirectBytesArchive Writer(OutBytes, false);
	FNameAsStringProxyArchive Proxy(Writer);
	return FTaggedPropertySerializer::SerializeStruct(Proxy, StaticStruct<T>(), &Value) && !Writer.IsError();
}

template <typename T>
bool LoadIndirect(std::vector<uint8> Bytes, T& OutValue)
{
	FIndirectBytesArchive Reader(Bytes, true);
	FNameAsStringProxyArchive Proxy(Reader);
	const bool bLoaded = FTaggedPropertySerializer::SerializeStruct(Proxy, StaticStruct<T>(), &OutValue);
	return bLoaded && Reader.Tell() == Reader.TotalSize();
}

// Over memory, fields of fixed size are written and read as blocks; that must give the bytes of fields written one
// by one, and read every variation of them as a reader that goes field by field does.
TEST_F(FTaggedPropertySerializerTest, BlocksOfFixedSizeFieldsAgreeWithFieldByFieldReading)
{
	const FQuietLog Quiet;
	FTestPose Source = MakePose();
	std::vector<uint8> Indirect;
	ASSERT_TRUE(SaveIndirect(Source, Indirect));
	EXPECT_EQ(ToVector(SaveStruct(Source)), PoseBytes({}));
	EXPECT_EQ(Indirect, PoseBytes({}));

	FTestPose Whole = MakePose();
	Whole.Scratch = 0; // never written: the reader's own value stays
	FTestPose NoLeafId = Whole;
	NoLeafId.Leaf.Id = 0;
	FTestPose NotReady = Whole;
	NotReady.Ready = false;
	struct FCase
	{
		const char* Name;
		FPoseWire Wire;
		bool bLoads;
		FTestPose Expected; // when it loads
	};
	const FCase Cases[] = {
		{"Whole", {}, true, Whole},
		{"BoolByteTwoInTheFirstBlock", {.ReadyByte = 2}, false, {}},
		{"BoolByteTwoInTheLastBlock", {.LastByte = 2}, false, {}},
		{"NestedValueLongerThanItsType", {.LeafIdValue = FBlob().Int32(4).Int32(0).Bytes}, false, {}},
		{"NestedFieldRenamed", {.LeafIdName = "Ix"}, true, NoLeafId},
		{"FieldLeftOut", {.bReady = false}, true, NotReady},
		{"UnknownFieldInsideABlock", {.bUnknownInside = true}, true, Whole},
		{"FieldsReordered", {.bWhereFirst = true}, true, Whole},
		{"CutInsideTheFirstBlock", {.KeepBytes = 40}, false, {}},
		{"CutInsideTheLastBlock", {.KeepBytes = PoseBytes({}).size() - 3}, false, {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const std::vector<uint8> Bytes = PoseBytes(Case.Wire);
		FTestPose Direct;
		FTestPose FieldByField;
		EXPECT_EQ(LoadStruct(Bytes, Direct), Case.bLoads);
		EXPECT_EQ(LoadIndirect(Bytes, FieldByField), Case.bLoads);
		EXPECT_EQ(Direct, FieldByField);
		if (Case.bLoads)
		{
			EXPECT_EQ(Direct, Case.Expected);
		}
	}
}

// A block holds whole structures; those inside it count towards the nesting limit like any other.
TEST_F(FTaggedPropertySerializerTest, StructuresInsideBlocksCountTowardsTheNestingLimit)
{
	const FQuietLog Quiet;
	const int32 Limit = FTaggedPropertySerializer::MaxNestingDepth;
	// Levels nested levels below the top one; each level's Tip lies one level deeper than the level.
	const auto MakeChain = [](int32 Levels)
	{
		FTestDeepPose Chain;
		FTestDeepPose* Tip = &Chain;
		for (int32 Index = 0; Index < Levels; ++Index)
		{
			Tip = &Tip->Children.AddDefaulted_GetRef();
		}
		return Chain;
	};
	std::vector<uint8> Wire =
		FBlob()
			.Tag("Tip", "StructProperty", {"TestLeaf"}, FBlob().Tag("Id", "IntProperty", {}, IntValue(1)).End().Bytes)
			.End()
			.Bytes;
	for (int32 Levels = 0; Levels <= Limit; ++Levels)
	{
		const bool bWithinLimit = Levels + 1 <= Limit;
		if (Levels >= Limit - 1)
		{
			SCOPED_TRACE(Levels);
			FTestDeepPose Chain = MakeChain(Levels);
			TArray<uint8> Direct;
			FMemoryWriter Writer(Direct, true);
			FNameAsStringProxyArchive Proxy(Writer);
			std::vector<uint8> Indirect;
			EXPECT_EQ(FTaggedPropertySerializer::SerializeStruct(Proxy, StaticStruct<FTestDeepPose>(), &Chain),
				bWithinLimit);
			EXPECT_EQ(SaveIndirect(Chain, Indirect), bWithinLimit);

			FTestDeepPose Loaded;
			FTestDeepPose LoadedFieldByField;
			EXPECT_EQ(LoadStruct(Wire, Loaded), bWithinLimit);
			EXPECT_EQ(LoadIndirect(Wire, LoadedFieldByField), bWithinLimit);
		}
		// The same wire one level deeper: this level's Tip, then the chain so far as its only child.
		Wire =
			FBlob()
				.Tag("Tip", "StructProperty", {"TestLeaf"},
					FBlob().Tag("Id", "IntProperty", {}, IntValue(1)).End().Bytes)
				.Tag("Children", "ArrayProperty", {"StructProperty", "TestDeepPose"}, FBlob().Int32(1).Raw(Wire).Bytes)
				.End()
				.Bytes;
	}
}

// Writes every name from a table of its own (each entry encoded by the name-as-text rule when first needed, and
// alterable), as a caching name archive does; with bShowsBytes it also shows the serialiser those bytes first.
class FNameTableArchive : public FArchiveProxy
{
public:
	FNameTableArchive(FArchive& InInner, bool bInShowsBytes)
		: FArchiveProxy(InInner)
		, bShowsBytes(bInShowsBytes)
	{
	}

	FArchive& operator<<(FName& Value) override
	{
		TArray<uint8>& Bytes = Find(Value);
		Serialize(Bytes.GetData(), Bytes.Num());
		return *this;
	}
	using FArchiveProxy::operator<<;
	const TArray<uint8>* GetSavedNameBytes(const FName& Value) override { return bShowsBytes ? &Find(Value) : nullptr; }

	TArray<uint8>& Find(const FName& Value)
	{
		if (TArray<uint8>* const Found = Table.Find(Value))
		{
			return *Found;
		}
		TArray<uint8> Encoded;
		FMemoryWriter Writer(Encoded, true);
		FNameAsStringProxyArchive Proxy(Writer);
		FName Name = Value;
		Proxy << Name;
		return Table.Add(Value, std::move(Encoded));
	}

private:
	bool bShowsBytes = false;
	TMap<FName, TArray<uint8>> Table;
};

// A serialiser that checks its prepared tags against the bytes the archive shows must write exactly what the archive
// would have written name by name, whatever those bytes are: equal to the text rule, or altered for one name that
// lies in a field's tag, in a fixed-size structure inside a block, or in the closing None.
TEST_F(FTaggedPropertySerializerTest, TagsCheckedAgainstTheArchiveNamesWriteWhatItWould)
{
	UTestSaveGame* const Source = NewObject<UTestSaveGame>();
	FillEveryKind(*Source);
	TArray<uint8> Stock;
	{
		FMemoryWriter Writer(Stock, true);
		FNameAsStringProxyArchive Proxy(Writer);
		Source->Serialize(Proxy);
		FTestPose Pose = MakePose();
		ASSERT_TRUE(FTaggedPropertySerializer::SerializeStruct(Proxy, StaticStruct<FTestPose>(), &Pose));
	}
	const TCHAR* const Altered[] = {nullptr, TEXT("Int"), TEXT("TestLeaf"), TEXT("Amount"), TEXT("StructProperty"),
		TEXT("None")};
	for (const TCHAR* Name : Altered)
	{
		SCOPED_TRACE(Name != nullptr ? FString(Name).ToUtf8() : std::string("nothing altered"));
		TArray<uint8> Shown;
		TArray<uint8> OneByOne;
		for (TArray<uint8>* Bytes : {&Shown, &OneByOne})
		{
			FMemoryWriter Writer(*Bytes, true);
			FNameTableArchive Names(Writer, Bytes == &Shown);
			if (Name != nullptr)
			{
				Names.Find(FName(Name)).Last() ^= 0x5A;
			}
			Source->Serialize(Names);
			// A structure whose first block holds a whole FTestLeaf.
			FTestPose Pose = MakePose();
			ASSERT_TRUE(FTaggedPropertySerializer::SerializeStruct(Names, StaticStruct<FTestPose>(), &Pose));
			ASSERT_FALSE(Writer.IsError());
		}
		EXPECT_EQ(ToVector(Shown), ToVector(OneByOne));
		EXPECT_EQ(Shown == Stock, Name == nullptr);
	}
}
} // namespace
