#pragma once

// Test helpers that walk the reflection registry instead of naming fields: a schema dump, a text form of every
// value, a comparator that reports each differing field path, and a filler that gives every field (nested
// structures and array elements included) a value different from its default and from other fills.
// Because they follow the registry, a field added to a structure is covered without touching the tests.

#include "Core/Array.h"
#include "Core/Guid.h"
#include "Core/Name.h"
#include "Core/Rotator.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "CoreUObject/Class.h"
#include "CoreUObject/Property.h"

#include <cstring>
#include <string>
#include <vector>

namespace KVReflectionWalk
{
inline std::string Utf8(const FString& Text)
{
	return Text.ToUtf8();
}

// "int32", "FGuid", "KVLoadout", "TArray<KVSlot>" ...
inline std::string TypeName(const FPropertyValueType& Type, const FPropertyValueType* Inner = nullptr)
{
	switch (Type.Kind)
	{
		case EPropertyKind::Int:
			return "int32";
		case EPropertyKind::Int64:
			return "int64";
		case EPropertyKind::Float:
			return "float";
		case EPropertyKind::Double:
			return "double";
		case EPropertyKind::Bool:
			return "bool";
		case EPropertyKind::Str:
			return "FString";
		case EPropertyKind::Name:
			return "FName";
		case EPropertyKind::Guid:
			return "FGuid";
		case EPropertyKind::Vector:
			return "FVector";
		case EPropertyKind::Rotator:
			return "FRotator";
		case EPropertyKind::Struct:
			return Utf8(Type.GetStruct()->GetName());
		case EPropertyKind::Array:
			return "TArray<" + (Inner != nullptr ? TypeName(*Inner) : std::string("?")) + ">";
		case EPropertyKind::Object:
			return "Object";
	}
	return "?";
}

// One line per field: "<Owner> <1-based index> <Name> <Type> <save|nosave>".
inline std::vector<std::string> DumpSchema(const UStruct& Owner)
{
	std::vector<std::string> Lines;
	int32 Index = 1;
	for (const FProperty& Property : Owner.GetProperties())
	{
		Lines.push_back(Utf8(Owner.GetName()) + " " + std::to_string(Index) + " " + Utf8(Property.Name.ToString()) + " "
			+ TypeName(Property.Value, &Property.Inner) + " " + (Property.bSaveGame ? "save" : "nosave"));
		++Index;
	}
	return Lines;
}

inline std::string FormatDouble(double Value)
{
	return Utf8(FString::Printf(TEXT("%.17g"), Value));
}

// Text form of one scalar value; structures and arrays give only their shape ("{...}", "[N]").
inline std::string FormatValue(const FPropertyValueType& Type, const FArrayOps& Ops, const void* Value)
{
	switch (Type.Kind)
	{
		case EPropertyKind::Int:
			return std::to_string(*static_cast<const int32*>(Value));
		case EPropertyKind::Int64:
			return std::to_string(*static_cast<const int64*>(Value));
		case EPropertyKind::Float:
			return FormatDouble(*static_cast<const float*>(Value));
		case EPropertyKind::Double:
			return FormatDouble(*static_cast<const double*>(Value));
		case EPropertyKind::Bool:
			return *static_cast<const bool*>(Value) ? "true" : "false";
		case EPropertyKind::Str:
			return "\"" + Utf8(*static_cast<const FString*>(Value)) + "\"";
		case EPropertyKind::Name:
			return Utf8(static_cast<const FName*>(Value)->ToString());
		case EPropertyKind::Guid:
		{
			const FGuid& Guid = *static_cast<const FGuid*>(Value);
			return Guid.IsValid() ? Utf8(Guid.ToString()) : "none";
		}
		case EPropertyKind::Vector:
		{
			const FVector& V = *static_cast<const FVector*>(Value);
			return "(" + FormatDouble(V.X) + ", " + FormatDouble(V.Y) + ", " + FormatDouble(V.Z) + ")";
		}
		case EPropertyKind::Rotator:
		{
			const FRotator& R = *static_cast<const FRotator*>(Value);
			return "(" + FormatDouble(R.Pitch) + ", " + FormatDouble(R.Yaw) + ", " + FormatDouble(R.Roll) + ")";
		}
		case EPropertyKind::Struct:
			return "{...}";
		case EPropertyKind::Array:
			return "[" + std::to_string(Ops.Num(Value)) + "]";
		case EPropertyKind::Object:
			return "object";
	}
	return "?";
}

// The text FormatValue gives for a zero, false, empty or none value of that kind.
inline std::string ZeroText(EPropertyKind Kind)
{
	switch (Kind)
	{
		case EPropertyKind::Int:
		case EPropertyKind::Int64:
		case EPropertyKind::Float:
		case EPropertyKind::Double:
			return "0";
		case EPropertyKind::Bool:
			return "false";
		case EPropertyKind::Str:
			return "\"\"";
		case EPropertyKind::Name:
			return "None";
		case EPropertyKind::Guid:
			return "none";
		case EPropertyKind::Vector:
		case EPropertyKind::Rotator:
			return "(0, 0, 0)";
		case EPropertyKind::Struct:
			return "{...}";
		case EPropertyKind::Array:
			return "[0]";
		case EPropertyKind::Object:
			return "object";
	}
	return "?";
}

void CompareStruct(const UStruct& Owner, const void* A, const void* B, const std::string& Path,
	std::vector<std::string>& OutDiffs);

// Appends "<Path>: <a> != <b>" for every differing leaf. Floats compare by bits, so NaN equals the same NaN and
// -0 differs from 0: a round trip must give back the exact value.
inline void CompareValue(const FPropertyValueType& Type, const FPropertyValueType& Inner, const FArrayOps& Ops,
	const void* A, const void* B, const std::string& Path, std::vector<std::string>& OutDiffs)
{
	switch (Type.Kind)
	{
		case EPropertyKind::Struct:
			CompareStruct(*Type.GetStruct(), A, B, Path, OutDiffs);
			return;
		case EPropertyKind::Array:
		{
			const int32 NumA = Ops.Num(A);
			const int32 NumB = Ops.Num(B);
			if (NumA != NumB)
			{
				OutDiffs.push_back(Path + ": " + std::to_string(NumA) + " elements != " + std::to_string(NumB));
				return;
			}
			const uint8* DataA = static_cast<const uint8*>(Ops.GetConstData(A));
			const uint8* DataB = static_cast<const uint8*>(Ops.GetConstData(B));
			for (int32 Index = 0; Index < NumA; ++Index)
			{
				const size_t Offset = static_cast<size_t>(Index) * static_cast<size_t>(Inner.SizeBytes);
				CompareValue(Inner, FPropertyValueType(), FArrayOps(), DataA + Offset, DataB + Offset,
					Path + "[" + std::to_string(Index) + "]", OutDiffs);
			}
			return;
		}
		case EPropertyKind::Float:
		case EPropertyKind::Double:
			if (std::memcmp(A, B, static_cast<size_t>(Type.SizeBytes)) != 0)
			{
				OutDiffs.push_back(Path + ": " + FormatValue(Type, Ops, A) + " != " + FormatValue(Type, Ops, B));
			}
			return;
		case EPropertyKind::Object:
			if (Type.GetObject(A) != Type.GetObject(B))
			{
				OutDiffs.push_back(Path + ": different objects");
			}
			return;
		default:
		{
			const std::string TextA = FormatValue(Type, Ops, A);
			const std::string TextB = FormatValue(Type, Ops, B);
			if (TextA != TextB)
			{
				OutDiffs.push_back(Path + ": " + TextA + " != " + TextB);
			}
			return;
		}
	}
}

inline void CompareStruct(const UStruct& Owner, const void* A, const void* B, const std::string& Path,
	std::vector<std::string>& OutDiffs)
{
	for (const FProperty& Property : Owner.GetProperties())
	{
		CompareValue(Property.Value, Property.Inner, Property.ArrayOps, Property.GetValuePtr(A),
			Property.GetValuePtr(B), Path + "." + Utf8(Property.Name.ToString()), OutDiffs);
	}
}

// Every differing field of two values of one registered structure or class (saved fields and others alike).
inline std::vector<std::string> Differences(const UStruct& Owner, const void* A, const void* B)
{
	std::vector<std::string> Diffs;
	CompareStruct(Owner, A, B, Utf8(Owner.GetName()), Diffs);
	return Diffs;
}

void FillStruct(const UStruct& Owner, void* Container, int32 Seed, int32& Counter, int32 ElementsPerArray);

// Gives the value a content derived from Seed and a running Counter: an odd seed gives every leaf a non-default
// value (booleans true), and fills with an odd and an even seed differ in every leaf (booleans false). Arrays
// that already hold ElementsPerArray elements are refilled in place (which shows whether a copy shares element
// storage); others are resized to that count.
inline void FillValue(const FPropertyValueType& Type, const FPropertyValueType& Inner, const FArrayOps& Ops,
	void* Value, int32 Seed, int32& Counter, int32 ElementsPerArray)
{
	++Counter;
	const int32 N = Seed * 100000 + Counter;
	switch (Type.Kind)
	{
		case EPropertyKind::Int:
			*static_cast<int32*>(Value) = N;
			return;
		case EPropertyKind::Int64:
			*static_cast<int64*>(Value) = (static_cast<int64>(N) << 33) + 7;
			return;
		case EPropertyKind::Float:
			*static_cast<float*>(Value) = static_cast<float>(N) + 0.25f;
			return;
		case EPropertyKind::Double:
			*static_cast<double*>(Value) = static_cast<double>(N) + 0.125;
			return;
		case EPropertyKind::Bool:
			*static_cast<bool*>(Value) = (Seed % 2) == 1;
			return;
		case EPropertyKind::Str:
			*static_cast<FString*>(Value) = FString::Printf(TEXT("Texto_%d_Maná ñ"), N);
			return;
		case EPropertyKind::Name:
			*static_cast<FName*>(Value) = FName(*FString::Printf(TEXT("Nombre_%d"), N));
			return;
		case EPropertyKind::Guid:
			*static_cast<FGuid*>(Value) = FGuid(static_cast<uint32>(N), 0xA0000000u + static_cast<uint32>(Seed),
				0x12345678u, static_cast<uint32>(Counter));
			return;
		case EPropertyKind::Vector:
			*static_cast<FVector*>(Value) = FVector(N + 0.5, -N - 0.25, N * 2.0 + 0.125);
			return;
		case EPropertyKind::Rotator:
			*static_cast<FRotator*>(Value) = FRotator(N + 0.75, -N - 0.5, N * 3.0 + 0.25);
			return;
		case EPropertyKind::Struct:
			FillStruct(*Type.GetStruct(), Value, Seed, Counter, ElementsPerArray);
			return;
		case EPropertyKind::Array:
		{
			if (Ops.Num(Value) != ElementsPerArray)
			{
				Ops.ResetToNum(Value, ElementsPerArray);
			}
			uint8* Data = static_cast<uint8*>(Ops.GetData(Value));
			for (int32 Index = 0; Index < ElementsPerArray; ++Index)
			{
				FillValue(Inner, FPropertyValueType(), FArrayOps(),
					Data + static_cast<size_t>(Index) * static_cast<size_t>(Inner.SizeBytes), Seed, Counter,
					ElementsPerArray);
			}
			return;
		}
		case EPropertyKind::Object:
			return;
	}
}

inline void FillStruct(const UStruct& Owner, void* Container, int32 Seed, int32& Counter, int32 ElementsPerArray)
{
	for (const FProperty& Property : Owner.GetProperties())
	{
		FillValue(Property.Value, Property.Inner, Property.ArrayOps, Property.GetValuePtr(Container), Seed, Counter,
			ElementsPerArray);
	}
}

// Fills every field of a value of Owner; see FillValue.
inline void Fill(const UStruct& Owner, void* Container, int32 Seed, int32 ElementsPerArray = 3)
{
	int32 Counter = 0;
	FillStruct(Owner, Container, Seed, Counter, ElementsPerArray);
}

// Paths of every string and array anywhere in the value that is not empty.
inline void CollectNonEmpty(const UStruct& Owner, const void* Container, const std::string& Path,
	std::vector<std::string>& OutPaths)
{
	for (const FProperty& Property : Owner.GetProperties())
	{
		const void* Value = Property.GetValuePtr(Container);
		const std::string FieldPath = Path + "." + Utf8(Property.Name.ToString());
		if (Property.GetKind() == EPropertyKind::Str && !static_cast<const FString*>(Value)->IsEmpty())
		{
			OutPaths.push_back(FieldPath);
		}
		else if (Property.GetKind() == EPropertyKind::Array && Property.ArrayOps.Num(Value) != 0)
		{
			OutPaths.push_back(FieldPath);
		}
		else if (Property.GetKind() == EPropertyKind::Struct)
		{
			CollectNonEmpty(*Property.Value.GetStruct(), Value, FieldPath, OutPaths);
		}
	}
}

// Paths of every scalar leaf (not a string or array, nested structures walked) where A and B differ.
inline void CollectScalarDifferences(const UStruct& Owner, const void* A, const void* B, const std::string& Path,
	std::vector<std::string>& OutPaths)
{
	for (const FProperty& Property : Owner.GetProperties())
	{
		const std::string FieldPath = Path + "." + Utf8(Property.Name.ToString());
		const EPropertyKind Kind = Property.GetKind();
		if (Kind == EPropertyKind::Str || Kind == EPropertyKind::Array)
		{
			continue;
		}
		if (Kind == EPropertyKind::Struct)
		{
			CollectScalarDifferences(*Property.Value.GetStruct(), Property.GetValuePtr(A), Property.GetValuePtr(B),
				FieldPath, OutPaths);
			continue;
		}
		std::vector<std::string> Diffs;
		CompareValue(Property.Value, Property.Inner, Property.ArrayOps, Property.GetValuePtr(A),
			Property.GetValuePtr(B), FieldPath, Diffs);
		OutPaths.insert(OutPaths.end(), Diffs.begin(), Diffs.end());
	}
}
} // namespace KVReflectionWalk
