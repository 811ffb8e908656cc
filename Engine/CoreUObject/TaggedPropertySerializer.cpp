#include "CoreUObject/TaggedPropertySerializer.h"

#include "Core/Guid.h"
#include "Core/Name.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"
#include "CoreUObject/Archive.h"
#include "CoreUObject/Class.h"
#include "CoreUObject/MemoryWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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

// One pass over one archive: the depth of the structure being read or written and, when loading, where the
// enclosing value ends.
class FTaggedPass
{
public:
	explicit FTaggedPass(FArchive& InAr)
		: Ar(InAr)
	{
		bool bForceUnicode = false;
		bool bByteSwapping = false;
		bTextNames = Ar.GetNameTextMode(bForceUnicode, bByteSwapping);
		Encoder = FNameTextEncoder(bForceUnicode, bByteSwapping);
		NameMode = (bForceUnicode ? 2 : 0) + (bByteSwapping ? 1 : 0);
	}

	bool SaveStruct(const UStruct* Struct, const void* Data, int32 Depth);
	bool LoadStruct(const UStruct* Struct, void* Data, int64 Limit, int32 Depth);

private:
	bool Fail()
	{
		Ar.SetError();
		return false;
	}

	bool SerializeScalar(const FPropertyValueType& Type, void* Value);
	bool SaveValue(const FPropertyValueType& Type, const void* Value, int32 Depth);
	bool SaveArray(const FProperty& Property, const void* Value, int32 Depth);
	// The value of a field whose tag matched it, which must end exactly at ValueEnd.
	bool LoadField(const FProperty& Property, void* Data, int64 ValueEnd, int32 Depth);
	bool LoadValue(const FPropertyValueType& Type, void* Value, int64 Limit, int32 Depth);
	bool LoadArray(const FProperty& Property, void* Value, int64 Limit, int32 Depth);
	bool ReadWireType(FName TypeName, FWireType& OutWire);
	// The prepared tags of Struct, or null when names are not written as text.
	const FStructTags* GetTags(const UStruct* Struct);
	// Whether the next Count bytes, all within Limit, begin with Expected (all but the last TrailingBytes of it);
	// on a match they are read into Scratch and ScratchEnd is the position after them, otherwise the position is
	// restored.
	bool ReadExpected(const char* Expected, int32 Count, int64 Limit, int32 TrailingBytes = 0);

	FArchive& Ar;
	bool bTextNames = false;
	FNameTextEncoder Encoder{false, false};
	int32 NameMode = 0;
	const UStruct* LastStruct = nullptr;
	const FStructTags* LastTags = nullptr;
	std::string Scratch;
	int64 ScratchEnd = 0;
};

// A structure's fields never change once registered and its record lives as long as the process, so its tags in
// one name mode (unicode forced or not, byte swapping or not) are made once per thread and kept: a save or load
// pays for them only the first time. Thread-local because passes may run on more than one thread.
using FTagsByStruct = std::unordered_map<const UStruct*, std::unique_ptr<FStructTags>>;
constexpr int32 NameModeCount = 4;
thread_local FTagsByStruct TagsByStructAndMode[NameModeCount];

const FStructTags* FTaggedPass::GetTags(const UStruct* Struct)
{
	if (!bTextNames)
	{
		return nullptr;
	}
	if (Struct == LastStruct)
	{
		return LastTags;
	}
	std::unique_ptr<FStructTags>& Slot = TagsByStructAndMode[NameMode][Struct];
	if (Slot == nullptr)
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
			VisitTagNames(Property, [this, &Tags](FName Name) { Encoder.Append(Tags->Bytes, Name); });
			Tags->Bytes.append(static_cast<size_t>(FStructTags::SizeFieldBytes), '\0');
		}
		Tags->NoneOffset = static_cast<int32>(Tags->Bytes.size());
		Tags->Offsets.push_back(Tags->NoneOffset);
		Encoder.Append(Tags->Bytes, FWireNames::Get().None);
		Slot = std::move(Tags);
	}
	LastStruct = Struct;
	LastTags = Slot.get();
	return LastTags;
}

bool FTaggedPass::ReadExpected(const char* Expected, int32 Count, int64 Limit, int32 TrailingBytes)
{
	const int64 Position = Ar.Tell();
	if (Count <= TrailingBytes || Position < 0 || Count > Limit - Position)
	{
		return false;
	}
	Scratch.resize(static_cast<size_t>(Count));
	Ar.Serialize(Scratch.data(), Count);
	if (!Ar.IsError() && std::memcmp(Scratch.data(), Expected, static_cast<size_t>(Count - TrailingBytes)) == 0)
	{
		ScratchEnd = Position + Count;
		return true;
	}
	Ar.Seek(Position);
	return false;
}

bool FTaggedPass::SaveStruct(const UStruct* Struct, const void* Data, int32 Depth)
{
	if (Depth > FTaggedPropertySerializer::MaxNestingDepth)
	{
		return Fail();
	}
	const FWireNames& Names = FWireNames::Get();
	const FStructTags* const Tags = GetTags(Struct);
	const TArray<FProperty>& Properties = Struct->GetProperties();
	for (int32 PropertyIndex = 0; PropertyIndex < Properties.Num(); ++PropertyIndex)
	{
		const FProperty& Property = Properties[PropertyIndex];
		if (!IsWritten(Property))
		{
			continue;
		}
		int64 SizePosition = -1;
		int64 ValueStart = -1;
		if (Tags != nullptr && Tags->TagBytes(PropertyIndex) > 0)
		{
			// The names and a zero size in one write (zero reads the same in either byte order).
			Ar.Serialize(const_cast<char*>(Tags->Tag(PropertyIndex)), Tags->TagBytes(PropertyIndex));
			ValueStart = Ar.Tell();
			SizePosition = ValueStart < 0 ? -1 : ValueStart - FStructTags::SizeFieldBytes;
		}
		else
		{
			VisitTagNames(Property, [this](FName Name) { Ar << Name; });
			SizePosition = Ar.Tell();
			int32 ZeroSize = 0;
			Ar << ZeroSize;
			ValueStart = Ar.Tell();
		}
		int32 SizeBytes = 0;
		const void* const Value = Property.GetValuePtr(Data);
		const bool bSaved = Property.GetKind() == EPropertyKind::Array ? SaveArray(Property, Value, Depth)
																	   : SaveValue(Property.Value, Value, Depth);
		if (!bSaved || Ar.IsError() || SizePosition < 0)
		{
			return Fail();
		}
		const int64 ValueEnd = Ar.Tell();
		if (ValueEnd - ValueStart > std::numeric_limits<int32>::max())
		{
			return Fail();
		}
		SizeBytes = static_cast<int32>(ValueEnd - ValueStart);
		Ar.Seek(SizePosition);
		Ar << SizeBytes;
		Ar.Seek(ValueEnd);
	}
	if (Tags != nullptr)
	{
		Ar.Serialize(const_cast<char*>(Tags->None()), Tags->NoneBytes());
	}
	else
	{
		FName None = Names.None;
		Ar << None;
	}
	return !Ar.IsError();
}

bool FTaggedPass::SaveValue(const FPropertyValueType& Type, const void* Value, int32 Depth)
{
	if (Type.Kind == EPropertyKind::Struct)
	{
		return SaveStruct(Type.GetStruct(), Value, Depth + 1);
	}
	if (IsBlockKind(Type.Kind) && !Ar.IsByteSwapping())
	{
		Ar.Serialize(const_cast<void*>(Value), Type.SizeBytes);
		return !Ar.IsError();
	}
	// Saving archives only read the value; the operators take references because they also load.
	return SerializeScalar(Type, const_cast<void*>(Value));
}

bool FTaggedPass::SerializeScalar(const FPropertyValueType& Type, void* Value)
{
	switch (Type.Kind)
	{
		case EPropertyKind::Int:
			Ar << *static_cast<int32*>(Value);
			break;
		case EPropertyKind::Int64:
			Ar << *static_cast<int64*>(Value);
			break;
		case EPropertyKind::Float:
			Ar << *static_cast<float*>(Value);
			break;
		case EPropertyKind::Double:
			Ar << *static_cast<double*>(Value);
			break;
		case EPropertyKind::Bool:
			Ar << *static_cast<bool*>(Value);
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
	return !Ar.IsError();
}

bool FTaggedPass::SaveArray(const FProperty& Property, const void* Value, int32 Depth)
{
	int32 Count = Property.ArrayOps.Num(Value);
	Ar << Count;
	const uint8* const Elements = static_cast<const uint8*>(Property.ArrayOps.GetConstData(Value));
	const int32 ElementBytes = Property.Inner.SizeBytes;
	if ((IsNumberKind(Property.Inner.Kind) || IsBlockKind(Property.Inner.Kind)) && !Ar.IsByteSwapping())
	{
		if (Count > 0)
		{
			Ar.Serialize(const_cast<uint8*>(Elements), static_cast<int64>(Count) * ElementBytes);
		}
		return !Ar.IsError();
	}
	for (int32 Index = 0; Index < Count; ++Index)
	{
		if (!SaveValue(Property.Inner, Elements + static_cast<size_t>(Index) * ElementBytes, Depth))
		{
			return false;
		}
	}
	return !Ar.IsError();
}

bool FTaggedPass::ReadWireType(FName TypeName, FWireType& OutWire)
{
	const FWireNames& Names = FWireNames::Get();
	if (TypeName == Names.ArrayProperty)
	{
		FName InnerType;
		Ar << InnerType;
		if (Ar.IsError() || !DecodeKind(InnerType, OutWire.ValueKind))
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
	OutWire.bKnown = !Ar.IsError();
	return OutWire.bKnown;
}

bool FTaggedPass::LoadStruct(const UStruct* Struct, void* Data, int64 Limit, int32 Depth)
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
				if (ReadExpected(Tags->None(), Tags->NoneBytes(), Limit))
				{
					return true;
				}
			}
			else if (ReadExpected(Tags->Tag(ExpectedIndex), Tags->TagBytes(ExpectedIndex), Limit,
						 FStructTags::SizeFieldBytes))
			{
				// The size field follows the names; it was read with them, in the archive's byte order.
				uint8 SizeField[FStructTags::SizeFieldBytes];
				std::memcpy(SizeField, Scratch.data() + Scratch.size() - sizeof(SizeField), sizeof(SizeField));
				if (Ar.IsByteSwapping())
				{
					std::reverse(SizeField, SizeField + sizeof(SizeField));
				}
				int32 SizeBytes = 0;
				std::memcpy(&SizeBytes, SizeField, sizeof(SizeBytes));
				const int64 ValueStart = ScratchEnd;
				if (SizeBytes < 0 || SizeBytes > Limit - ValueStart)
				{
					return Fail();
				}
				const int64 ValueEnd = ValueStart + SizeBytes;
				if (!LoadField(Properties[ExpectedIndex], Data, ValueEnd, Depth))
				{
					return Fail();
				}
				++ExpectedIndex;
				continue;
			}
		}
		FName FieldName;
		Ar << FieldName;
		if (Ar.IsError() || Ar.Tell() > Limit)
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
		if (Ar.IsError() || !ReadWireType(TypeName, Wire))
		{
			return Fail();
		}
		int32 SizeBytes = 0;
		Ar << SizeBytes;
		const int64 ValueStart = Ar.Tell();
		if (Ar.IsError() || SizeBytes < 0 || ValueStart > Limit || SizeBytes > Limit - ValueStart)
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
			Ar.Seek(ValueEnd);
			if (Ar.IsError())
			{
				return false;
			}
		}
	}
}

bool FTaggedPass::LoadField(const FProperty& Property, void* Data, int64 ValueEnd, int32 Depth)
{
	void* const Value = Property.GetValuePtr(Data);
	const bool bLoaded = Property.GetKind() == EPropertyKind::Array ? LoadArray(Property, Value, ValueEnd, Depth)
																	: LoadValue(Property.Value, Value, ValueEnd, Depth);
	return bLoaded && !Ar.IsError() && Ar.Tell() == ValueEnd;
}

bool FTaggedPass::LoadValue(const FPropertyValueType& Type, void* Value, int64 Limit, int32 Depth)
{
	if (Type.Kind == EPropertyKind::Struct)
	{
		return LoadStruct(Type.GetStruct(), Value, Limit, Depth + 1);
	}
	return SerializeScalar(Type, Value);
}

bool FTaggedPass::LoadArray(const FProperty& Property, void* Value, int64 Limit, int32 Depth)
{
	int32 Count = 0;
	Ar << Count;
	const int64 Position = Ar.Tell();
	const EPropertyKind InnerKind = Property.Inner.Kind;
	if (Ar.IsError() || Count < 0 || Position > Limit
		|| static_cast<int64>(Count) * GetMinElementBytes(InnerKind) > Limit - Position)
	{
		Property.ArrayOps.ResetToNum(Value, 0);
		return Fail();
	}
	const FArrayOps& Ops = Property.ArrayOps;
	const int32 ElementBytes = Property.Inner.SizeBytes;
	const bool bFixedSize = IsNumberKind(InnerKind) || InnerKind == EPropertyKind::Bool
		|| InnerKind == EPropertyKind::Guid || InnerKind == EPropertyKind::Vector
		|| InnerKind == EPropertyKind::Rotator;
	if (bFixedSize)
	{
		// The count was checked against the exact bytes each element takes, so the allocation is what the input holds.
		Ops.ResetToNum(Value, Count);
		uint8* const Elements = static_cast<uint8*>(Ops.GetData(Value));
		if (IsNumberKind(InnerKind) && !Ar.IsByteSwapping())
		{
			if (Count > 0)
			{
				Ar.Serialize(Elements, static_cast<int64>(Count) * ElementBytes);
			}
		}
		else
		{
			for (int32 Index = 0; Index < Count && !Ar.IsError(); ++Index)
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
			if (!LoadValue(Property.Inner, Element, Limit, Depth) || Ar.IsError() || Ar.Tell() > Limit)
			{
				break;
			}
		}
	}
	if (Ar.IsError() || Ar.Tell() > Limit)
	{
		Ops.ResetToNum(Value, 0);
		return Fail();
	}
	return true;
}
} // namespace

bool FTaggedPropertySerializer::SerializeStruct(FArchive& Ar, const UStruct* Struct, void* Data)
{
	if (Struct == nullptr || Data == nullptr || Ar.IsError())
	{
		Ar.SetError();
		return false;
	}
	FTaggedPass Pass(Ar);
	if (Ar.IsSaving())
	{
		if (Ar.Tell() < 0)
		{
			// Value sizes are patched in after each value, which needs a seekable archive.
			Ar.SetError();
			return false;
		}
		return Pass.SaveStruct(Struct, Data, 0);
	}
	const int64 Limit = Ar.TotalSize();
	if (!Ar.IsLoading() || Limit < 0 || Ar.Tell() < 0)
	{
		Ar.SetError();
		return false;
	}
	return Pass.LoadStruct(Struct, Data, Limit, 0);
}
