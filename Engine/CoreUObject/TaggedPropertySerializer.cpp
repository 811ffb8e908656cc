#include "CoreUObject/TaggedPropertySerializer.h"

#include "Core/Guid.h"
#include "Core/Name.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"
#include "CoreUObject/Archive.h"
#include "CoreUObject/Class.h"
#include "CoreUObject/MemoryReader.h"
#include "CoreUObject/MemoryWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The names written on the wire; made once and kept for the process (they are interned names).
struct FWireNames
{
	FName None = FName(TEXT("None"));
	FName IntProperty = FName(TEXT("IntProperty"));
	FName Int64Property = FName(TEXT("Int64Property"));
	FName FloatProperty = FName(TEXT("FloatProperty"));
	FName DoubleProperty = FName(TEXT("DoubleProperty"));
	FName BoolProperty = FName(TEXT("BoolProperty"));
	FName StrProperty = FName(TEXT("StrProperty"));
	FName NameProperty = FName(TEXT("NameProperty"));
	FName StructProperty = FName(TEXT("StructProperty"));
	FName ArrayProperty = FName(TEXT("ArrayProperty"));
	FName Guid = FName(TEXT("Guid"));
	FName Vector = FName(TEXT("Vector"));
	FName Rotator = FName(TEXT("Rotator"));

	static const FWireNames& Get()
	{
		static const FWireNames* const Names = new FWireNames();
		return *Names;
	}
};

// Element arrays of strings, names and structures grow as their elements are read, never to the count the input
// claims; this is the most reserved up front.
constexpr int32 MaxReservedElements = 256;

bool IsNumberKind(EPropertyKind Kind)
{
	return Kind == EPropertyKind::Int || Kind == EPropertyKind::Int64 || Kind == EPropertyKind::Float
		|| Kind == EPropertyKind::Double;
}

// Guids, vectors and rotators go on the wire as their members in order, as they lie in memory (the archives assume
// a little-endian machine), so without byte swapping they are written as one block.
static_assert(sizeof(FGuid) == 16 && offsetof(FGuid, B) == 4 && offsetof(FGuid, C) == 8 && offsetof(FGuid, D) == 12);
static_assert(sizeof(FVector) == 24 && offsetof(FVector, Y) == 8 && offsetof(FVector, Z) == 16);
static_assert(sizeof(FRotator) == 24 && offsetof(FRotator, Yaw) == 8 && offsetof(FRotator, Roll) == 16);

bool IsBlockKind(EPropertyKind Kind)
{
	return Kind == EPropertyKind::Guid || Kind == EPropertyKind::Vector || Kind == EPropertyKind::Rotator;
}

bool IsStructKind(EPropertyKind Kind)
{
	return Kind == EPropertyKind::Guid || Kind == EPropertyKind::Vector || Kind == EPropertyKind::Rotator
		|| Kind == EPropertyKind::Struct;
}

bool IsWritten(const FProperty& Property)
{
	if (!Property.bSaveGame || Property.GetKind() == EPropertyKind::Object)
	{
		return false;
	}
	return Property.GetKind() != EPropertyKind::Array || Property.Inner.Kind != EPropertyKind::Object;
}

FName GetTypeName(EPropertyKind Kind)
{
	const FWireNames& Names = FWireNames::Get();
	switch (Kind)
	{
		case EPropertyKind::Int:
			return Names.IntProperty;
		case EPropertyKind::Int64:
			return Names.Int64Property;
		case EPropertyKind::Float:
			return Names.FloatProperty;
		case EPropertyKind::Double:
			return Names.DoubleProperty;
		case EPropertyKind::Bool:
			return Names.BoolProperty;
		case EPropertyKind::Str:
			return Names.StrProperty;
		case EPropertyKind::Name:
			return Names.NameProperty;
		case EPropertyKind::Guid:
		case EPropertyKind::Vector:
		case EPropertyKind::Rotator:
		case EPropertyKind::Struct:
			return Names.StructProperty;
		case EPropertyKind::Array:
			return Names.ArrayProperty;
		case EPropertyKind::Object:
			break;
	}
	return Names.None;
}

FName GetStructName(const FPropertyValueType& Type)
{
	const FWireNames& Names = FWireNames::Get();
	switch (Type.Kind)
	{
		case EPropertyKind::Guid:
			return Names.Guid;
		case EPropertyKind::Vector:
			return Names.Vector;
		case EPropertyKind::Rotator:
			return Names.Rotator;
		case EPropertyKind::Struct:
			return Type.GetStruct()->GetFName();
		default:
			return Names.None;
	}
}

// Fewest bytes one element takes on the wire; names are written as text, so at least a 4-byte count.
int64 GetMinElementBytes(EPropertyKind Kind)
{
	switch (Kind)
	{
		case EPropertyKind::Int:
		case EPropertyKind::Float:
		case EPropertyKind::Str:
		case EPropertyKind::Name:
		case EPropertyKind::Struct:
			return 4;
		case EPropertyKind::Int64:
		case EPropertyKind::Double:
			return 8;
		case EPropertyKind::Bool:
			return 1;
		case EPropertyKind::Guid:
			return 16;
		case EPropertyKind::Vector:
		case EPropertyKind::Rotator:
			return 24;
		default:
			return 1;
	}
}

// What a tag's type names describe, before it is compared with a field.
struct FWireType
{
	bool bKnown = false;
	bool bArray = false;
	EPropertyKind ValueKind = EPropertyKind::Int; // for arrays the element kind; Struct covers every structure
	FName StructName;                             // structures (and arrays of them)
};

bool DecodeKind(FName TypeName, EPropertyKind& OutKind)
{
	const FWireNames& Names = FWireNames::Get();
	if (TypeName == Names.IntProperty)
	{
		OutKind = EPropertyKind::Int;
	}
	else if (TypeName == Names.Int64Property)
	{
		OutKind = EPropertyKind::Int64;
	}
	else if (TypeName == Names.FloatProperty)
	{
		OutKind = EPropertyKind::Float;
	}
	else if (TypeName == Names.DoubleProperty)
	{
		OutKind = EPropertyKind::Double;
	}
	else if (TypeName == Names.BoolProperty)
	{
		OutKind = EPropertyKind::Bool;
	}
	else if (TypeName == Names.StrProperty)
	{
		OutKind = EPropertyKind::Str;
	}
	else if (TypeName == Names.NameProperty)
	{
		OutKind = EPropertyKind::Name;
	}
	else if (TypeName == Names.StructProperty)
	{
		OutKind = EPropertyKind::Struct;
	}
	else
	{
		return false;
	}
	return true;
}

bool MatchesValueType(const FPropertyValueType& Type, EPropertyKind WireKind, FName StructName)
{
	if (WireKind != EPropertyKind::Struct)
	{
		return Type.Kind == WireKind;
	}
	return IsStructKind(Type.Kind) && GetStructName(Type) == StructName;
}

bool Matches(const FProperty& Property, const FWireType& Wire)
{
	if (!IsWritten(Property))
	{
		return false;
	}
	if (Wire.bArray)
	{
		return Property.GetKind() == EPropertyKind::Array
			&& MatchesValueType(Property.Inner, Wire.ValueKind, Wire.StructName);
	}
	return MatchesValueType(Property.Value, Wire.ValueKind, Wire.StructName);
}

// One value of fixed wire size inside an image: its bytes are copied between the wire and memory as they lie.
struct FFixedValue
{
	int32 WireOffset = 0;   // from the start of the image
	int32 MemoryOffset = 0; // from the start of the structure the image belongs to
	int32 Bytes = 0;        // 1, 4, 8, 16 or 24
	bool bBool = false;     // one byte on the wire that must be 0 or 1
};

// The wire bytes of fields whose values never change size (numbers, bools, guids, vectors, rotators and structures
// made only of those), as a writer in one name mode produces them without swapping bytes: the tags with their
// value sizes filled in and, where a value goes, a hole that the mask leaves out of every comparison.
struct FFixedImage
{
	std::string Bytes;
	std::string Mask; // 0xFF where Bytes must match, 0 in the holes
	std::vector<FFixedValue> Values;
	int32 Levels = 0; // structure levels nested inside, for the depth limit

	int32 Num() const { return static_cast<int32>(Bytes.size()); }
	void AppendConstant(const char* Data, size_t Count)
	{
		Bytes.append(Data, Count);
		Mask.append(Count, '\xFF');
	}
	void AppendHole(int32 MemoryOffset, int32 Count, bool bBool)
	{
		Values.push_back(FFixedValue{Num(), MemoryOffset, Count, bBool});
		Bytes.append(static_cast<size_t>(Count), '\0');
		Mask.append(static_cast<size_t>(Count), '\0');
	}
	// Appends Other, whose values lie MemoryOffset bytes into this image's structure.
	void AppendImage(const FFixedImage& Other, int32 MemoryOffset)
	{
		for (FFixedValue Value : Other.Values)
		{
			Value.WireOffset += Num();
			Value.MemoryOffset += MemoryOffset;
			Values.push_back(Value);
		}
		Bytes += Other.Bytes;
		Mask += Other.Mask;
	}
};

// Consecutive fields of fixed size from a written field up to (not including) EndIndex, with the unwritten fields
// among them: written and read as one block. A run that reaches the last field also holds the closing None.
struct FFixedRun
{
	int32 EndIndex = 0; // the structure's field count when the run holds the None
	FFixedImage Image;
};

// The wire bytes of a structure's tags, made once per structure and name mode when the archive writes names as text:
// for each field the names that open its tag (field name, type name, then the struct name or the inner type and
// its struct name) followed by a zero value size (patched after the value), and the closing None. Writing copies
// them; loading compares the names with the next bytes before decoding any name.
struct FStructTags
{
	static constexpr int32 SizeFieldBytes = 4;

	std::string Bytes;
	std::vector<int32> Offsets; // per property, into Bytes; the tag of property I is Offsets[I]..Offsets[I + 1]
	int32 NoneOffset = 0;       // the closing None is NoneOffset..Bytes.size()
	std::vector<FFixedRun> Runs;
	std::vector<int32> RunAt;           // per property: the run that begins there, or INDEX_NONE
	std::unique_ptr<FFixedImage> Whole; // when every field is of fixed size: the structure as a field's value

	// Names and size field; 0 for a field without a prepared tag.
	int32 TagBytes(int32 Index) const { return Offsets[Index + 1] - Offsets[Index]; }
	const char* Tag(int32 Index) const { return Bytes.data() + Offsets[Index]; }
	int32 NoneBytes() const { return static_cast<int32>(Bytes.size()) - NoneOffset; }
	const char* None() const { return Bytes.data() + NoneOffset; }
};

class FNameTextEncoder
{
public:
	FNameTextEncoder(bool bInForceUnicode, bool bInByteSwapping)
		: bForceUnicode(bInForceUnicode)
		, bByteSwapping(bInByteSwapping)
	{
	}

	// This mode among the four (unicode forced or not, byte swapping or not), as an index for what is kept per mode.
	int32 GetMode() const { return (bForceUnicode ? 2 : 0) + (bByteSwapping ? 1 : 0); }

	// Appends the bytes a name-as-text archive in this mode writes for Name.
	void Append(std::string& Out, FName Name) const
	{
		TArray<uint8> Encoded;
		FMemoryWriter Writer(Encoded, true);
		Writer.SetForceUnicode(bForceUnicode);
		Writer.SetByteSwapping(bByteSwapping);
		FString Text = Name.ToString();
		Writer << Text;
		Out.append(reinterpret_cast<const char*>(Encoded.GetData()), static_cast<size_t>(Encoded.Num()));
	}

private:
	bool bForceUnicode = false;
	bool bByteSwapping = false;
};

// Visits the names that open a field's tag, in wire order: field name, type name, then the struct name or the
// inner type and its struct name.
template <typename TVisit>
void VisitTagNames(const FProperty& Property, TVisit&& Visit)
{
	Visit(Property.Name);
	Visit(GetTypeName(Property.GetKind()));
	if (IsStructKind(Property.GetKind()))
	{
		Visit(GetStructName(Property.Value));
	}
	else if (Property.GetKind() == EPropertyKind::Array)
	{
		Visit(GetTypeName(Property.Inner.Kind));
		if (IsStructKind(Property.Inner.Kind))
		{
			Visit(GetStructName(Property.Inner));
		}
	}
}

// Whether the reader decodes the types this field's tag names (arrays of arrays it does not).
bool IsTagReadable(const FProperty& Property)
{
	if (Property.GetKind() != EPropertyKind::Array)
	{
		return true;
	}
	return Property.Inner.Kind != EPropertyKind::Array && Property.Inner.Kind != EPropertyKind::Object;
}

// A structure's fields never change once registered and its record lives as long as the process, so its tags in
// one name mode (unicode forced or not, byte swapping or not) are made once per thread and kept: a save or load
// pays for them only the first time. Thread-local because passes may run on more than one thread.
using FTagsByStruct = std::unordered_map<const UStruct*, std::unique_ptr<FStructTags>>;
constexpr int32 NameModeCount = 4;
thread_local FTagsByStruct TagsByStructAndMode[NameModeCount];

std::unique_ptr<FStructTags> MakeTags(const UStruct* Struct, const FNameTextEncoder& Encoder);

// The prepared tags of Struct in one name mode, made on first use.
const FStructTags& FindOrMakeTags(const UStruct* Struct, const FNameTextEncoder& Encoder)
{
	// References into the map stay valid while MakeTags adds the tags of nested structures.
	std::unique_ptr<FStructTags>& Slot = TagsByStructAndMode[Encoder.GetMode()][Struct];
	if (Slot == nullptr)
	{
		Slot = MakeTags(Struct, Encoder);
	}
	return *Slot;
}

// Appends the wire bytes of a value of Type that lies at MemoryOffset, when its size is fixed; false otherwise.
bool AppendFixedValue(const FPropertyValueType& Type, int32 MemoryOffset, const FNameTextEncoder& Encoder,
	FFixedImage& Out)
{
	switch (Type.Kind)
	{
		case EPropertyKind::Int:
		case EPropertyKind::Int64:
		case EPropertyKind::Float:
		case EPropertyKind::Double:
		case EPropertyKind::Guid:
		case EPropertyKind::Vector:
		case EPropertyKind::Rotator:
			Out.AppendHole(MemoryOffset, Type.SizeBytes, false);
			return true;
		case EPropertyKind::Bool:
			Out.AppendHole(MemoryOffset, 1, true);
			return true;
		case EPropertyKind::Struct:
		{
			const FStructTags& Nested = FindOrMakeTags(Type.GetStruct(), Encoder);
			if (Nested.Whole == nullptr)
			{
				return false;
			}
			Out.AppendImage(*Nested.Whole, MemoryOffset);
			Out.Levels = std::max(Out.Levels, Nested.Whole->Levels + 1);
			return true;
		}
		case EPropertyKind::Str:
		case EPropertyKind::Name:
		case EPropertyKind::Array:
		case EPropertyKind::Object:
			break;
	}
	return false;
}

// Groups the fields of Struct into runs of fixed size (see FFixedRun), once its tags are prepared.
void PlanFixedRuns(const UStruct* Struct, const FNameTextEncoder& Encoder, FStructTags& Tags)
{
	const TArray<FProperty>& Properties = Struct->GetProperties();
	const int32 Count = Properties.Num();
	Tags.RunAt.assign(static_cast<size_t>(Count), INDEX_NONE);
	bool bAllFixed = true;
	int32 Index = 0;
	for (;;)
	{
		while (Index < Count && !IsWritten(Properties[Index]))
		{
			++Index;
		}
		if (Index >= Count)
		{
			break;
		}
		FFixedRun Run;
		int32 End = Index;
		for (; End < Count; ++End)
		{
			const FProperty& Property = Properties[End];
			if (!IsWritten(Property))
			{
				continue;
			}
			FFixedImage Value;
			if (Tags.TagBytes(End) == 0 || !AppendFixedValue(Property.Value, Property.OffsetBytes, Encoder, Value))
			{
				break;
			}
			// The names of the tag, then its value size, which the prepared tag leaves as zero.
			const int32 ValueBytes = Value.Num();
			Run.Image.AppendConstant(Tags.Tag(End),
				static_cast<size_t>(Tags.TagBytes(End) - FStructTags::SizeFieldBytes));
			Run.Image.AppendConstant(reinterpret_cast<const char*>(&ValueBytes), sizeof(ValueBytes));
			Run.Image.AppendImage(Value, 0);
			Run.Image.Levels = std::max(Run.Image.Levels, Value.Levels);
		}
		if (End == Index)
		{
			// A written field of no fixed size.
			bAllFixed = false;
			++Index;
			continue;
		}
		bAllFixed = bAllFixed && End == Count;
		Run.EndIndex = End;
		if (End == Count)
		{
			Run.Image.AppendConstant(Tags.None(), static_cast<size_t>(Tags.NoneBytes()));
		}
		Tags.RunAt[static_cast<size_t>(Index)] = static_cast<int32>(Tags.Runs.size());
		Tags.Runs.push_back(std::move(Run));
		Index = End;
	}
	if (bAllFixed)
	{
		Tags.Whole = std::make_unique<FFixedImage>();
		if (Tags.Runs.empty())
		{
			Tags.Whole->AppendConstant(Tags.None(), static_cast<size_t>(Tags.NoneBytes()));
		}
		else
		{
			*Tags.Whole = Tags.Runs.front().Image;
		}
	}
}

std::unique_ptr<FStructTags> MakeTags(const UStruct* Struct, const FNameTextEncoder& Encoder)
{
	auto Tags = std::make_unique<FStructTags>();
	const TArray<FProperty>& Properties = Struct->GetProperties();
	Tags->Offsets.reserve(static_cast<size_t>(Properties.Num()) + 1);
	for (const FProperty& Property : Properties)
	{
		Tags->Offsets.push_back(static_cast<int32>(Tags->Bytes.size()));
		// A field named None would read as the end of the structure, and a tag whose types the reader does not
		// know is refused when read: neither takes the prepared path.
		if (!IsWritten(Property) || Property.Name.IsNone() || !IsTagReadable(Property))
		{
			continue;
		}
		VisitTagNames(Property, [&Encoder, &Tags](FName Name) { Encoder.Append(Tags->Bytes, Name); });
		Tags->Bytes.append(static_cast<size_t>(FStructTags::SizeFieldBytes), '\0');
	}
	Tags->NoneOffset = static_cast<int32>(Tags->Bytes.size());
	Tags->Offsets.push_back(Tags->NoneOffset);
	Encoder.Append(Tags->Bytes, FWireNames::Get().None);
	PlanFixedRuns(Struct, Encoder, *Tags);
	return Tags;
}

// Whether Wire holds Image's constant bytes (its holes are not compared). Wire has at least Image.Num() bytes.
bool MatchesImage(const uint8* Wire, const FFixedImage& Image)
{
	const int32 Count = Image.Num();
	const char* const Bytes = Image.Bytes.data();
	const char* const Mask = Image.Mask.data();
#if defined(__SSE2__)
	constexpr int32 StepBytes = 16;
	if (Count >= StepBytes)
	{
		const auto Differ = [Wire, Bytes, Mask](int32 Offset)
		{
			const __m128i Got = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Wire + Offset));
			const __m128i Want = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + Offset));
			const __m128i Compared = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Mask + Offset));
			return _mm_and_si128(_mm_xor_si128(Got, Want), Compared);
		};
		// The last step overlaps the one before it.
		__m128i Any = Differ(Count - StepBytes);
		for (int32 Offset = 0; Offset + StepBytes <= Count; Offset += StepBytes)
		{
			Any = _mm_or_si128(Any, Differ(Offset));
		}
		return _mm_movemask_epi8(_mm_cmpeq_epi8(Any, _mm_setzero_si128())) == 0xFFFF;
	}
#endif
	for (int32 Offset = 0; Offset < Count; ++Offset)
	{
		if (((Wire[Offset] ^ static_cast<uint8>(Bytes[Offset])) & static_cast<uint8>(Mask[Offset])) != 0)
		{
			return false;
		}
	}
	return true;
}

// Copies one fixed value; the sizes are constants so that each copy is a move or two.
[[gnu::always_inline]] inline void CopyFixed(void* Destination, const void* Source, int32 Bytes)
{
	switch (Bytes)
	{
		case 4:
			std::memcpy(Destination, Source, 4);
			break;
		case 8:
			std::memcpy(Destination, Source, 8);
			break;
		case 16:
			std::memcpy(Destination, Source, 16);
			break;
		case 24:
			std::memcpy(Destination, Source, 24);
			break;
		default:
			std::memcpy(Destination, Source, static_cast<size_t>(Bytes));
			break;
	}
}

// One pass over one archive: the depth of the structure being read or written and, when loading, where the
// enclosing value ends. Names, strings and byte-swapped numbers go through the archive Ar itself; raw bytes,
// positions and the error flag go through Bytes: Ar again, or the memory reader or writer under it, which the pass
// then calls without a virtual call per value (same checks, same bytes).
template <typename TBytes>
class FTaggedPass
{
public:
	FTaggedPass(FArchive& InAr, TBytes& InBytes)
		: Ar(InAr)
		, Bytes(InBytes)
		, bByteSwapping(InAr.IsByteSwapping())
	{
		bool bForceUnicode = false;
		bool bNameByteSwapping = false;
		bTextNames = Ar.GetNameTextMode(bForceUnicode, bNameByteSwapping);
		if (!bTextNames && Ar.IsSaving() && Ar.GetSavedNameBytes(FWireNames::Get().None) != nullptr)
		{
			// Names the archive writes its own way but can show first: tags prepared in the archive's string mode,
			// each structure's checked against the archive's bytes before this pass uses them.
			bCheckedNames = true;
			bForceUnicode = Ar.IsForcingUnicode();
			bNameByteSwapping = Ar.IsByteSwapping();
		}
		Encoder = FNameTextEncoder(bForceUnicode, bNameByteSwapping);
	}

	bool SaveStruct(const UStruct* Struct, const void* Data, int32 Depth);
	bool LoadStruct(const UStruct* Struct, void* Data, int64 Limit, int32 Depth);

private:
	bool Fail()
	{
		Bytes.SetError();
		return false;
	}

	// A number in the archive's byte order; unswapped it is its bytes as they lie in memory.
	template <typename T>
	void SerializeNumber(T& Value)
	{
		if (bByteSwapping)
		{
			Ar << Value;
		}
		else
		{
			Bytes.Serialize(&Value, static_cast<int64>(sizeof(T)));
		}
	}
	bool SerializeScalar(const FPropertyValueType& Type, void* Value);
	bool SaveValue(const FPropertyValueType& Type, const void* Value, int32 Depth);
	bool SaveArray(const FProperty& Property, const void* Value, int32 Depth);
	// Writes the tag of a field without prepared bytes; OutSizePosition is where its size field lies.
	void SaveTagByNames(const FProperty& Property, int64& OutSizePosition);
	// The value of a field whose tag matched it, which must end exactly at ValueEnd.
	bool LoadField(const FProperty& Property, void* Data, int64 ValueEnd, int32 Depth);
	// A field whose tag matched its prepared bytes, which end with the value size (TagBytes long, at Tag).
	bool LoadPreparedField(const FProperty& Property, void* Data, const uint8* Tag, int32 TagBytes, int64 Limit,
		int32 Depth);
	bool LoadValue(const FPropertyValueType& Type, void* Value, int64 Limit, int32 Depth);
	bool LoadArray(const FProperty& Property, void* Value, int64 Limit, int32 Depth);
	bool ReadWireType(FName TypeName, FWireType& OutWire);
	// The run of fixed-size fields that begins at property Index of Tags, when this pass may take it as one block:
	// over memory, without swapping bytes, and with its nested structures within the depth limit.
	const FFixedRun* FindRun(const FStructTags* Tags, int32 Index, int32 Depth) const;
	// Reads Run's fields when the next bytes are its image with valid values; otherwise reads nothing and returns
	// false, and the fields are read one by one.
	bool LoadRun(const FFixedRun& Run, void* Data, int64 Limit);
	void SaveRun(const FFixedRun& Run, const void* Data);
	// The prepared tags of Struct, or null when names are not written as text (or, for checked names, when the
	// archive's bytes differ from them).
	const FStructTags* GetTags(const UStruct* Struct);
	// Checked names: the prepared tags of Struct when the archive would write the same bytes for every name in them
	// and in the fixed-size structures inside their blocks; else null. Checked once per structure and pass.
	const FStructTags* FindCheckedTags(const UStruct* Struct);
	bool ArchiveWritesTags(const UStruct* Struct, const FStructTags& Tags);
	// Reads the next Count bytes, all within Limit, when they begin with Expected (all but its last TrailingBytes),
	// and returns them (valid until the next read); otherwise nullptr, with the position where it was.
	const uint8* ReadExpected(const char* Expected, int32 Count, int64 Limit, int32 TrailingBytes = 0);

	FArchive& Ar;
	TBytes& Bytes;
	bool bByteSwapping = false;
	bool bTextNames = false;
	bool bCheckedNames = false;
	std::unordered_map<const UStruct*, const FStructTags*> CheckedTags;
	FNameTextEncoder Encoder{false, false};
	// The tags of the structures this pass met last, by address: elements and the structures inside them take
	// turns, and each turn would otherwise be a lookup in the thread's map.
	struct FRecentTags
	{
		const UStruct* Struct = nullptr;
		const FStructTags* Tags = nullptr;
	};
	static constexpr size_t RecentTagsSlots = 8;
	FRecentTags RecentTags[RecentTagsSlots];
	std::string Scratch;
};

template <typename TBytes>
const FStructTags* FTaggedPass<TBytes>::GetTags(const UStruct* Struct)
{
	if (!bTextNames && !bCheckedNames)
	{
		return nullptr;
	}
	// Structure records are allocated apart, so the bits above their alignment tell them apart.
	FRecentTags& Recent = RecentTags[(reinterpret_cast<uintptr_t>(Struct) >> 6) % RecentTagsSlots];
	if (Recent.Struct != Struct)
	{
		Recent.Struct = Struct;
		Recent.Tags = bTextNames ? &FindOrMakeTags(Struct, Encoder) : FindCheckedTags(Struct);
	}
	return Recent.Tags;
}

template <typename TBytes>
const FStructTags* FTaggedPass<TBytes>::FindCheckedTags(const UStruct* Struct)
{
	const auto [Found, bNew] = CheckedTags.try_emplace(Struct, nullptr);
	// A reference stays valid while the check adds the structures inside.
	const FStructTags*& Checked = Found->second;
	if (bNew)
	{
		const FStructTags& Tags = FindOrMakeTags(Struct, Encoder);
		Checked = ArchiveWritesTags(Struct, Tags) ? &Tags : nullptr;
	}
	return Checked;
}

template <typename TBytes>
bool FTaggedPass<TBytes>::ArchiveWritesTags(const UStruct* Struct, const FStructTags& Tags)
{
	const auto Matches = [this](FName Name, const char* Expected, int32 Available, int32& InOutOffset)
	{
		const TArray<uint8>* const Written = Ar.GetSavedNameBytes(Name);
		if (Written == nullptr || Written->Num() > Available - InOutOffset
			|| std::memcmp(Expected + InOutOffset, Written->GetData(), static_cast<size_t>(Written->Num())) != 0)
		{
			return false;
		}
		InOutOffset += Written->Num();
		return true;
	};
	const TArray<FProperty>& Properties = Struct->GetProperties();
	for (int32 Index = 0; Index < Properties.Num(); ++Index)
	{
		const int32 NameBytes = Tags.TagBytes(Index) - FStructTags::SizeFieldBytes;
		if (NameBytes <= 0)
		{
			continue;
		}
		const FProperty& Property = Properties[Index];
		int32 Offset = 0;
		bool bSame = true;
		VisitTagNames(Property,
			[&](FName Name) { bSame = bSame && Matches(Name, Tags.Tag(Index), NameBytes, Offset); });
		if (!bSame || Offset != NameBytes)
		{
			return false;
		}
		// A block holds the whole image of a fixed-size structure inside it.
		if (Property.GetKind() == EPropertyKind::Struct)
		{
			const UStruct* const Nested = Property.Value.GetStruct();
			if (FindOrMakeTags(Nested, Encoder).Whole != nullptr && FindCheckedTags(Nested) == nullptr)
			{
				return false;
			}
		}
	}
	int32 Offset = 0;
	return Matches(FWireNames::Get().None, Tags.None(), Tags.NoneBytes(), Offset) && Offset == Tags.NoneBytes();
}

template <typename TBytes>
const uint8* FTaggedPass<TBytes>::ReadExpected(const char* Expected, int32 Count, int64 Limit, int32 TrailingBytes)
{
	const int64 Position = Bytes.Tell();
	if (Count <= TrailingBytes || Position < 0 || Count > Limit - Position)
	{
		return nullptr;
	}
	const size_t ComparedBytes = static_cast<size_t>(Count - TrailingBytes);
	if constexpr (std::is_same_v<TBytes, FMemoryReader>)
	{
		// Compared where they lie, and stepped over only on a match.
		const uint8* const Next = Bytes.PeekBytes(Count);
		if (Next == nullptr || std::memcmp(Next, Expected, ComparedBytes) != 0)
		{
			return nullptr;
		}
		Bytes.Seek(Position + Count);
		return Next;
	}
	else
	{
		Scratch.resize(static_cast<size_t>(Count));
		Bytes.Serialize(Scratch.data(), Count);
		if (!Bytes.IsError() && std::memcmp(Scratch.data(), Expected, ComparedBytes) == 0)
		{
			return reinterpret_cast<const uint8*>(Scratch.data());
		}
		Bytes.Seek(Position);
		return nullptr;
	}
}

template <typename TBytes>
const FFixedRun* FTaggedPass<TBytes>::FindRun(const FStructTags* Tags, int32 Index, int32 Depth) const
{
	if constexpr (std::is_same_v<TBytes, FMemoryReader> || std::is_same_v<TBytes, FMemoryWriter>)
	{
		if (Tags == nullptr || bByteSwapping)
		{
			return nullptr;
		}
		const int32 RunIndex = Tags->RunAt[static_cast<size_t>(Index)];
		if (RunIndex == INDEX_NONE)
		{
			return nullptr;
		}
		const FFixedRun& Run = Tags->Runs[static_cast<size_t>(RunIndex)];
		return Depth + Run.Image.Levels <= FTaggedPropertySerializer::MaxNestingDepth ? &Run : nullptr;
	}
	else
	{
		// Other archives read and write field by field: the reference the block path must agree with.
		return nullptr;
	}
}

template <typename TBytes>
bool FTaggedPass<TBytes>::LoadRun(const FFixedRun& Run, void* Data, int64 Limit)
{
	if constexpr (std::is_same_v<TBytes, FMemoryReader>)
	{
		const FFixedImage& Image = Run.Image;
		const int64 Position = Bytes.Tell();
		if (Position < 0 || Image.Num() > Limit - Position)
		{
			return false;
		}
		const uint8* const Wire = Bytes.PeekBytes(Image.Num());
		if (Wire == nullptr || !MatchesImage(Wire, Image))
		{
			return false;
		}
		for (const FFixedValue& Value : Image.Values)
		{
			if (Value.bBool && Wire[Value.WireOffset] > 1)
			{
				return false;
			}
		}
		uint8* const Memory = static_cast<uint8*>(Data);
		for (const FFixedValue& Value : Image.Values)
		{
			if (Value.bBool)
			{
				*reinterpret_cast<bool*>(Memory + Value.MemoryOffset) = Wire[Value.WireOffset] != 0;
			}
			else
			{
				CopyFixed(Memory + Value.MemoryOffset, Wire + Value.WireOffset, Value.Bytes);
			}
		}
		Bytes.Seek(Position + Image.Num());
		return true;
	}
	else
	{
		return false;
	}
}

template <typename TBytes>
void FTaggedPass<TBytes>::SaveRun(const FFixedRun& Run, const void* Data)
{
	const FFixedImage& Image = Run.Image;
	Scratch.assign(Image.Bytes);
	const uint8* const Memory = static_cast<const uint8*>(Data);
	for (const FFixedValue& Value : Image.Values)
	{
		if (Value.bBool)
		{
			Scratch[static_cast<size_t>(Value.WireOffset)] =
				*reinterpret_cast<const bool*>(Memory + Value.MemoryOffset) ? '\1' : '\0';
		}
		else
		{
			CopyFixed(Scratch.data() + Value.WireOffset, Memory + Value.MemoryOffset, Value.Bytes);
		}
	}
	Bytes.Serialize(Scratch.data(), Image.Num());
}

template <typename TBytes>
void FTaggedPass<TBytes>::SaveTagByNames(const FProperty& Property, int64& OutSizePosition)
{
	VisitTagNames(Property, [this](FName Name) { Ar << Name; });
	OutSizePosition = Bytes.Tell();
	int32 ZeroSize = 0;
	SerializeNumber(ZeroSize);
}

template <typename TBytes>
bool FTaggedPass<TBytes>::SaveStruct(const UStruct* Struct, const void* Data, int32 Depth)
{
	if (Depth > FTaggedPropertySerializer::MaxNestingDepth)
	{
		return Fail();
	}
	const FStructTags* const Tags = GetTags(Struct);
	const TArray<FProperty>& Properties = Struct->GetProperties();
	for (int32 PropertyIndex = 0; PropertyIndex < Properties.Num(); ++PropertyIndex)
	{
		const FProperty& Property = Properties[PropertyIndex];
		if (!IsWritten(Property))
		{
			continue;
		}
		if (const FFixedRun* const Run = FindRun(Tags, PropertyIndex, Depth))
		{
			SaveRun(*Run, Data);
			if (Bytes.IsError())
			{
				return Fail();
			}
			if (Run->EndIndex == Properties.Num())
			{
				return true;
			}
			PropertyIndex = Run->EndIndex - 1;
			continue;
		}
		int64 SizePosition = -1;
		if (Tags != nullptr && Tags->TagBytes(PropertyIndex) > 0)
		{
			// The names and a zero size in one write (zero reads the same in either byte order).
			Bytes.Serialize(const_cast<char*>(Tags->Tag(PropertyIndex)), Tags->TagBytes(PropertyIndex));
			const int64 TagEnd = Bytes.Tell();
			SizePosition = TagEnd < 0 ? -1 : TagEnd - FStructTags::SizeFieldBytes;
		}
		else
		{
			SaveTagByNames(Property, SizePosition);
		}
		const int64 ValueStart = Bytes.Tell();
		const void* const Value = Property.GetValuePtr(Data);
		const bool bSaved = Property.GetKind() == EPropertyKind::Array ? SaveArray(Property, Value, Depth)
																	   : SaveValue(Property.Value, Value, Depth);
		if (!bSaved || Bytes.IsError() || SizePosition < 0)
		{
			return Fail();
		}
		const int64 ValueEnd = Bytes.Tell();
		if (ValueEnd - ValueStart > std::numeric_limits<int32>::max())
		{
			return Fail();
		}
		int32 SizeBytes = static_cast<int32>(ValueEnd - ValueStart);
		Bytes.Seek(SizePosition);
		SerializeNumber(SizeBytes);
		Bytes.Seek(ValueEnd);
	}
	if (Tags != nullptr)
	{
		Bytes.Serialize(const_cast<char*>(Tags->None()), Tags->NoneBytes());
	}
	else
	{
		FName None = FWireNames::Get().None;
		Ar << None;
	}
	return !Bytes.IsError();
}

template <typename TBytes>
bool FTaggedPass<TBytes>::SaveValue(const FPropertyValueType& Type, const void* Value, int32 Depth)
{
	if (Type.Kind == EPropertyKind::Struct)
	{
		return SaveStruct(Type.GetStruct(), Value, Depth + 1);
	}
	// Saving archives only read the value; the operators take references because they also load.
	return SerializeScalar(Type, const_cast<void*>(Value));
}

template <typename TBytes>
bool FTaggedPass<TBytes>::SerializeScalar(const FPropertyValueType& Type, void* Value)
{
	if (IsBlockKind(Type.Kind) && !bByteSwapping)
	{
		Bytes.Serialize(Value, Type.SizeBytes);
		return !Bytes.IsError();
	}
	switch (Type.Kind)
	{
		case EPropertyKind::Int:
			SerializeNumber(*static_cast<int32*>(Value));
			break;
		case EPropertyKind::Int64:
			SerializeNumber(*static_cast<int64*>(Value));
			break;
		case EPropertyKind::Float:
			SerializeNumber(*static_cast<float*>(Value));
			break;
		case EPropertyKind::Double:
			SerializeNumber(*static_cast<double*>(Value));
			break;
		case EPropertyKind::Bool:
			ArchivePrivate::SerializeBoolByte(Bytes, Ar.IsLoading(), *static_cast<bool*>(Value));
			break;
		case EPropertyKind::Str:
			Ar << *static_cast<FString*>(Value);
			break;
		case EPropertyKind::Name:
			Ar << *static_cast<FName*>(Value);
			break;
		case EPropertyKind::Guid:
			Ar << *static_cast<FGuid*>(Value);
			break;
		case EPropertyKind::Vector:
			Ar << *static_cast<FVector*>(Value);
			break;
		case EPropertyKind::Rotator:
			Ar << *static_cast<FRotator*>(Value);
			break;
		case EPropertyKind::Struct:
		case EPropertyKind::Array:
		case EPropertyKind::Object:
			return Fail();
	}
	return !Bytes.IsError();
}

template <typename TBytes>
bool FTaggedPass<TBytes>::SaveArray(const FProperty& Property, const void* Value, int32 Depth)
{
	int32 Count = Property.ArrayOps.Num(Value);
	SerializeNumber(Count);
	const uint8* const Elements = static_cast<const uint8*>(Property.ArrayOps.GetConstData(Value));
	const int32 ElementBytes = Property.Inner.SizeBytes;
	if ((IsNumberKind(Property.Inner.Kind) || IsBlockKind(Property.Inner.Kind)) && !bByteSwapping)
	{
		if (Count > 0)
		{
			Bytes.Serialize(const_cast<uint8*>(Elements), static_cast<int64>(Count) * ElementBytes);
		}
		return !Bytes.IsError();
	}
	for (int32 Index = 0; Index < Count; ++Index)
	{
		if (!SaveValue(Property.Inner, Elements + static_cast<size_t>(Index) * ElementBytes, Depth))
		{
			return false;
		}
	}
	return !Bytes.IsError();
}

template <typename TBytes>
bool FTaggedPass<TBytes>::ReadWireType(FName TypeName, FWireType& OutWire)
{
	const FWireNames& Names = FWireNames::Get();
	if (TypeName == Names.ArrayProperty)
	{
		FName InnerType;
		Ar << InnerType;
		if (Bytes.IsError() || !DecodeKind(InnerType, OutWire.ValueKind))
		{
			return false;
		}
		OutWire.bArray = true;
	}
	else if (!DecodeKind(TypeName, OutWire.ValueKind))
	{
		return false;
	}
	if (OutWire.ValueKind == EPropertyKind::Struct)
	{
		Ar << OutWire.StructName;
	}
	OutWire.bKnown = !Bytes.IsError();
	return OutWire.bKnown;
}

template <typename TBytes>
bool FTaggedPass<TBytes>::LoadPreparedField(const FProperty& Property, void* Data, const uint8* Tag, int32 TagBytes,
	int64 Limit, int32 Depth)
{
	// The size field ends the tag; it was read with the names, in the archive's byte order.
	uint8 SizeField[FStructTags::SizeFieldBytes];
	std::memcpy(SizeField, Tag + TagBytes - sizeof(SizeField), sizeof(SizeField));
	if (bByteSwapping)
	{
		std::reverse(SizeField, SizeField + sizeof(SizeField));
	}
	int32 SizeBytes = 0;
	std::memcpy(&SizeBytes, SizeField, sizeof(SizeBytes));
	const int64 ValueStart = Bytes.Tell();
	if (SizeBytes < 0 || SizeBytes > Limit - ValueStart)
	{
		return false;
	}
	return LoadField(Property, Data, ValueStart + SizeBytes, Depth);
}

template <typename TBytes>
bool FTaggedPass<TBytes>::LoadStruct(const UStruct* Struct, void* Data, int64 Limit, int32 Depth)
{
	if (Depth > FTaggedPropertySerializer::MaxNestingDepth)
	{
		return Fail();
	}
	const TArray<FProperty>& Properties = Struct->GetProperties();
	const FStructTags* const Tags = GetTags(Struct);
	// Blobs are usually written by the same declaration, so the next field in order is tried before the lookup:
	// first as the exact bytes of its prepared tag, then by decoding the tag's names.
	int32 ExpectedIndex = 0;
	for (;;)
	{
		while (ExpectedIndex < Properties.Num() && !IsWritten(Properties[ExpectedIndex]))
		{
			++ExpectedIndex;
		}
		if (Tags != nullptr)
		{
			if (ExpectedIndex >= Properties.Num())
			{
				if (ReadExpected(Tags->None(), Tags->NoneBytes(), Limit) != nullptr)
				{
					return true;
				}
			}
			else if (const FFixedRun* const Run = FindRun(Tags, ExpectedIndex, Depth);
					 Run != nullptr && LoadRun(*Run, Data, Limit))
			{
				if (Run->EndIndex == Properties.Num())
				{
					return true;
				}
				ExpectedIndex = Run->EndIndex;
				continue;
			}
			else if (const uint8* const Tag = ReadExpected(Tags->Tag(ExpectedIndex), Tags->TagBytes(ExpectedIndex),
						 Limit, FStructTags::SizeFieldBytes))
			{
				if (!LoadPreparedField(Properties[ExpectedIndex], Data, Tag, Tags->TagBytes(ExpectedIndex), Limit,
						Depth))
				{
					return Fail();
				}
				++ExpectedIndex;
				continue;
			}
		}
		FName FieldName;
		Ar << FieldName;
		if (Bytes.IsError() || Bytes.Tell() > Limit)
		{
			return Fail();
		}
		if (FieldName.IsNone())
		{
			return true;
		}
		FName TypeName;
		Ar << TypeName;
		FWireType Wire;
		if (Bytes.IsError() || !ReadWireType(TypeName, Wire))
		{
			return Fail();
		}
		int32 SizeBytes = 0;
		SerializeNumber(SizeBytes);
		const int64 ValueStart = Bytes.Tell();
		if (Bytes.IsError() || SizeBytes < 0 || ValueStart > Limit || SizeBytes > Limit - ValueStart)
		{
			return Fail();
		}
		const int64 ValueEnd = ValueStart + SizeBytes;

		int32 Index = INDEX_NONE;
		if (ExpectedIndex < Properties.Num() && Properties[ExpectedIndex].Name == FieldName)
		{
			Index = ExpectedIndex;
		}
		else
		{
			Index = Struct->FindPropertyIndex(FieldName);
		}
		if (Index != INDEX_NONE && Matches(Properties[Index], Wire))
		{
			if (!LoadField(Properties[Index], Data, ValueEnd, Depth))
			{
				return Fail();
			}
			ExpectedIndex = Index + 1;
		}
		else
		{
			// Unknown, unsaved or retyped: the field keeps its current value and the bytes are stepped over.
			Bytes.Seek(ValueEnd);
			if (Bytes.IsError())
			{
				return false;
			}
		}
	}
}

template <typename TBytes>
bool FTaggedPass<TBytes>::LoadField(const FProperty& Property, void* Data, int64 ValueEnd, int32 Depth)
{
	void* const Value = Property.GetValuePtr(Data);
	const bool bLoaded = Property.GetKind() == EPropertyKind::Array ? LoadArray(Property, Value, ValueEnd, Depth)
																	: LoadValue(Property.Value, Value, ValueEnd, Depth);
	return bLoaded && !Bytes.IsError() && Bytes.Tell() == ValueEnd;
}

template <typename TBytes>
bool FTaggedPass<TBytes>::LoadValue(const FPropertyValueType& Type, void* Value, int64 Limit, int32 Depth)
{
	if (Type.Kind == EPropertyKind::Struct)
	{
		return LoadStruct(Type.GetStruct(), Value, Limit, Depth + 1);
	}
	return SerializeScalar(Type, Value);
}

template <typename TBytes>
bool FTaggedPass<TBytes>::LoadArray(const FProperty& Property, void* Value, int64 Limit, int32 Depth)
{
	int32 Count = 0;
	SerializeNumber(Count);
	const int64 Position = Bytes.Tell();
	const EPropertyKind InnerKind = Property.Inner.Kind;
	if (Bytes.IsError() || Count < 0 || Position > Limit
		|| static_cast<int64>(Count) * GetMinElementBytes(InnerKind) > Limit - Position)
	{
		Property.ArrayOps.ResetToNum(Value, 0);
		return Fail();
	}
	const FArrayOps& Ops = Property.ArrayOps;
	const int32 ElementBytes = Property.Inner.SizeBytes;
	const bool bFixedSize = IsNumberKind(InnerKind) || InnerKind == EPropertyKind::Bool || IsBlockKind(InnerKind);
	if (bFixedSize)
	{
		// The count was checked against the exact bytes each element takes, so the allocation is what the input holds.
		Ops.ResetToNum(Value, Count);
		uint8* const Elements = static_cast<uint8*>(Ops.GetData(Value));
		if ((IsNumberKind(InnerKind) || IsBlockKind(InnerKind)) && !bByteSwapping)
		{
			if (Count > 0)
			{
				Bytes.Serialize(Elements, static_cast<int64>(Count) * ElementBytes);
			}
		}
		else
		{
			for (int32 Index = 0; Index < Count && !Bytes.IsError(); ++Index)
			{
				static_cast<void>(
					LoadValue(Property.Inner, Elements + static_cast<size_t>(Index) * ElementBytes, Limit, Depth));
			}
		}
	}
	else
	{
		Ops.ResetToNum(Value, 0);
		Ops.Reserve(Value, std::min(Count, MaxReservedElements));
		for (int32 Index = 0; Index < Count; ++Index)
		{
			void* const Element = Ops.AddDefaulted(Value);
			if (!LoadValue(Property.Inner, Element, Limit, Depth) || Bytes.IsError() || Bytes.Tell() > Limit)
			{
				break;
			}
		}
	}
	if (Bytes.IsError() || Bytes.Tell() > Limit)
	{
		Ops.ResetToNum(Value, 0);
		return Fail();
	}
	return true;
}

// The checks before a pass, then the pass itself, with Bytes as the transport (see FTaggedPass).
template <typename TBytes>
bool RunPass(FArchive& Ar, TBytes& Bytes, const UStruct* Struct, void* Data)
{
	FTaggedPass<TBytes> Pass(Ar, Bytes);
	if (Ar.IsSaving())
	{
		if (Bytes.Tell() < 0)
		{
			// Value sizes are patched in after each value, which needs a seekable archive.
			Bytes.SetError();
			return false;
		}
		return Pass.SaveStruct(Struct, Data, 0);
	}
	const int64 Limit = Bytes.TotalSize();
	if (!Ar.IsLoading() || Limit < 0 || Bytes.Tell() < 0)
	{
		Bytes.SetError();
		return false;
	}
	return Pass.LoadStruct(Struct, Data, Limit, 0);
}
} // namespace

bool FTaggedPropertySerializer::SerializeStruct(FArchive& Ar, const UStruct* Struct, void* Data)
{
	if (Struct == nullptr || Data == nullptr || Ar.IsError())
	{
		Ar.SetError();
		return false;
	}
	if (FMemoryReader* const Reader = Ar.IsLoading() ? Ar.GetDirectMemoryReader() : nullptr)
	{
		return RunPass(Ar, *Reader, Struct, Data);
	}
	if (FMemoryWriter* const Writer = Ar.IsSaving() ? Ar.GetDirectMemoryWriter() : nullptr)
	{
		return RunPass(Ar, *Writer, Struct, Data);
	}
	return RunPass(Ar, Ar, Struct, Data);
}
