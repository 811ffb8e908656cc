#include "CoreUObject/TaggedPropertySerializer.h"

#include "Core/Name.h"
#include "CoreUObject/Archive.h"
#include "CoreUObject/Class.h"

#include <algorithm>
#include <limits>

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

// One pass over one archive: the depth of the structure being read or written and, when loading, where the
// enclosing value ends.
class FTaggedPass
{
public:
	explicit FTaggedPass(FArchive& InAr)
		: Ar(InAr)
	{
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
	bool LoadValue(const FPropertyValueType& Type, void* Value, int64 Limit, int32 Depth);
	bool LoadArray(const FProperty& Property, void* Value, int64 Limit, int32 Depth);
	bool ReadWireType(FName TypeName, FWireType& OutWire);

	FArchive& Ar;
};

bool FTaggedPass::SaveStruct(const UStruct* Struct, const void* Data, int32 Depth)
{
	if (Depth > FTaggedPropertySerializer::MaxNestingDepth)
	{
		return Fail();
	}
	const FWireNames& Names = FWireNames::Get();
	for (const FProperty& Property : Struct->GetProperties())
	{
		if (!IsWritten(Property))
		{
			continue;
		}
		FName FieldName = Property.Name;
		FName TypeName = GetTypeName(Property.GetKind());
		Ar << FieldName << TypeName;
		if (IsStructKind(Property.GetKind()))
		{
			FName StructName = GetStructName(Property.Value);
			Ar << StructName;
		}
		else if (Property.GetKind() == EPropertyKind::Array)
		{
			FName InnerType = GetTypeName(Property.Inner.Kind);
			Ar << InnerType;
			if (IsStructKind(Property.Inner.Kind))
			{
				FName InnerStructName = GetStructName(Property.Inner);
				Ar << InnerStructName;
			}
		}
		const int64 SizePosition = Ar.Tell();
		int32 SizeBytes = 0;
		Ar << SizeBytes;
		const int64 ValueStart = Ar.Tell();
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
	FName None = Names.None;
	Ar << None;
	return !Ar.IsError();
}

bool FTaggedPass::SaveValue(const FPropertyValueType& Type, const void* Value, int32 Depth)
{
	if (Type.Kind == EPropertyKind::Struct)
	{
		return SaveStruct(Type.GetStruct(), Value, Depth + 1);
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
	if (IsNumberKind(Property.Inner.Kind) && !Ar.IsByteSwapping())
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
	// Blobs are usually written by the same declaration, so the next field in order is tried before the lookup.
	int32 ExpectedIndex = 0;
	for (;;)
	{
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
		while (ExpectedIndex < Properties.Num() && !IsWritten(Properties[ExpectedIndex]))
		{
			++ExpectedIndex;
		}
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
			const FProperty& Property = Properties[Index];
			void* const Value = Property.GetValuePtr(Data);
			const bool bLoaded = Property.GetKind() == EPropertyKind::Array
				? LoadArray(Property, Value, ValueEnd, Depth)
				: LoadValue(Property.Value, Value, ValueEnd, Depth);
			if (!bLoaded || Ar.IsError() || Ar.Tell() != ValueEnd)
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
