#pragma once

// FProperty: one reflected field of a structure or class (name, kind, byte offset, save-game mark) and the
// type-erased operations on its value. The kind is deduced from the C++ member type by TPropertyTypeTraits:
// int32, int64, float, double, bool, FString, FName, FGuid, FVector, FRotator, a registered structure, TArray of
// one of those, or an object reference (UObject-derived pointer or TObjectPtr; reflected for lifetime only).

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Guid.h"
#include "Core/Name.h"
#include "Core/Rotator.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "CoreUObject/ObjectPtr.h"

#include <new>
#include <type_traits>

class UScriptStruct;

enum class EPropertyKind : uint8
{
	Int,     // int32, "IntProperty"
	Int64,   // int64, "Int64Property"
	Float,   // float, "FloatProperty"
	Double,  // double, "DoubleProperty"
	Bool,    // bool, "BoolProperty"
	Str,     // FString, "StrProperty"
	Name,    // FName, "NameProperty"
	Guid,    // FGuid, "StructProperty" of "Guid" (written as four uint32)
	Vector,  // FVector, "StructProperty" of "Vector" (written as three doubles)
	Rotator, // FRotator, "StructProperty" of "Rotator" (pitch, yaw, roll doubles)
	Struct,  // a registered structure, "StructProperty" of its registered name (nested property list)
	Array,   // TArray of any other kind except Array, "ArrayProperty" (arrays of object references are not written)
	Object,  // object reference; never written, walked by the collector, copied as a pointer
};

// The registered structure of T; defined by the BEGIN_STRUCT block of T (a link error means T has none).
template <typename T>
UScriptStruct* StaticStruct();

// What a single value is: a field's own value, or an array's element.
struct FPropertyValueType
{
	EPropertyKind Kind = EPropertyKind::Int;
	int32 SizeBytes = 0;                                // sizeof the C++ value
	UScriptStruct* (*GetStruct)() = nullptr;            // Struct only: the registered structure (resolved lazily)
	UObject* (*GetObject)(const void* Value) = nullptr; // Object only: the referenced object or nullptr
	void (*ClearObject)(void* Value) = nullptr;         // Object only: sets the reference to nullptr
};

// Type-erased access to one TArray<Element> value.
struct FArrayOps
{
	int32 (*Num)(const void* Array) = nullptr;
	// Empties the array, then fills it with NewNum default-constructed elements.
	void (*ResetToNum)(void* Array, int32 NewNum) = nullptr;
	// Appends one default-constructed element and returns it (valid until the array changes again).
	void* (*AddDefaulted)(void* Array) = nullptr;
	void (*Reserve)(void* Array, int32 Capacity) = nullptr;
	void* (*GetData)(void* Array) = nullptr;
	const void* (*GetConstData)(const void* Array) = nullptr;
};

struct FProperty
{
	FName Name;               // the field name as registered and written ("Health")
	int32 OffsetBytes = 0;    // from the start of the owning structure or object
	bool bSaveGame = false;   // written by Serialize and save games; object references never are
	FPropertyValueType Value; // the field's value; for an array the Array kind with the element in Inner
	FPropertyValueType Inner; // Array only: the element type
	FArrayOps ArrayOps;       // Array only
	void (*Copy)(void* Dest, const void* Source) = nullptr; // assigns the whole field (deep for arrays and structures)

	EPropertyKind GetKind() const { return Value.Kind; }
	void* GetValuePtr(void* Container) const { return static_cast<uint8*>(Container) + OffsetBytes; }
	const void* GetValuePtr(const void* Container) const { return static_cast<const uint8*>(Container) + OffsetBytes; }
};

// Deduction of the kind from a member type. Anything that is not listed below and is a class type is taken as a
// registered structure; other types (uint8, enumerations, raw non-object pointers) do not compile.
template <typename T>
struct TPropertyTypeTraits
{
	static_assert(std::is_class_v<T>,
		"Reflected fields are int32, int64, float, double, bool, FString, FName, "
		"FGuid, FVector, FRotator, registered structures, TArray or object pointers");
	static constexpr EPropertyKind Kind = EPropertyKind::Struct;
};

#define PROPERTY_KIND_TRAIT(TType, TKind)                                                                              \
	template <>                                                                                                        \
	struct TPropertyTypeTraits<TType>                                                                                  \
	{                                                                                                                  \
		static constexpr EPropertyKind Kind = EPropertyKind::TKind;                                                    \
	};
PROPERTY_KIND_TRAIT(int32, Int)
PROPERTY_KIND_TRAIT(int64, Int64)
PROPERTY_KIND_TRAIT(float, Float)
PROPERTY_KIND_TRAIT(double, Double)
PROPERTY_KIND_TRAIT(bool, Bool)
PROPERTY_KIND_TRAIT(FString, Str)
PROPERTY_KIND_TRAIT(FName, Name)
PROPERTY_KIND_TRAIT(FGuid, Guid)
PROPERTY_KIND_TRAIT(FVector, Vector)
PROPERTY_KIND_TRAIT(FRotator, Rotator)
#undef PROPERTY_KIND_TRAIT

template <typename T>
concept IsCompleteType = requires
{
	sizeof(T);
};

template <typename T>
struct TPropertyTypeTraits<T*>
{
	static_assert(IsCompleteType<T>,
		"A reflected object reference needs the referenced class's header included before the registration block");
	static_assert(std::is_base_of_v<UObject, T>, "Only object pointers (UObject-derived) are reflected");
	static constexpr EPropertyKind Kind = EPropertyKind::Object;
};

template <typename T>
struct TPropertyTypeTraits<TObjectPtr<T>>
{
	static_assert(IsCompleteType<T>,
		"A reflected object reference needs the referenced class's header included before the registration block");
	static constexpr EPropertyKind Kind = EPropertyKind::Object;
};

template <typename T>
struct TPropertyTypeTraits<TArray<T>>
{
	static_assert(TPropertyTypeTraits<T>::Kind != EPropertyKind::Array, "Arrays of arrays are not reflected");
	static constexpr EPropertyKind Kind = EPropertyKind::Array;
};

namespace PropertyPrivate
{
template <typename T>
UObject* GetObjectOf(const void* Value)
{
	if constexpr (std::is_pointer_v<T>)
	{
		return *static_cast<const T*>(Value);
	}
	else
	{
		return static_cast<const T*>(Value)->Get();
	}
}

template <typename T>
void ClearObjectOf(void* Value)
{
	*static_cast<T*>(Value) = nullptr;
}

template <typename T>
FPropertyValueType MakeValueType()
{
	FPropertyValueType Type;
	Type.Kind = TPropertyTypeTraits<T>::Kind;
	Type.SizeBytes = static_cast<int32>(sizeof(T));
	if constexpr (TPropertyTypeTraits<T>::Kind == EPropertyKind::Struct)
	{
		Type.GetStruct = &StaticStruct<T>;
	}
	if constexpr (TPropertyTypeTraits<T>::Kind == EPropertyKind::Object)
	{
		Type.GetObject = &GetObjectOf<T>;
		Type.ClearObject = &ClearObjectOf<T>;
	}
	return Type;
}

template <typename TElement>
FArrayOps MakeArrayOps()
{
	FArrayOps Ops;
	Ops.Num = [](const void* Array) { return static_cast<const TArray<TElement>*>(Array)->Num(); };
	Ops.ResetToNum = [](void* Array, int32 NewNum)
	{
		TArray<TElement>& Typed = *static_cast<TArray<TElement>*>(Array);
		Typed.Empty();
		Typed.SetNum(NewNum);
	};
	Ops.AddDefaulted = [](void* Array) -> void*
	{ return &static_cast<TArray<TElement>*>(Array)->AddDefaulted_GetRef(); };
	Ops.Reserve = [](void* Array, int32 Capacity) { static_cast<TArray<TElement>*>(Array)->Reserve(Capacity); };
	Ops.GetData = [](void* Array) -> void* { return static_cast<TArray<TElement>*>(Array)->GetData(); };
	Ops.GetConstData = [](const void* Array) -> const void*
	{ return static_cast<const TArray<TElement>*>(Array)->GetData(); };
	return Ops;
}

template <typename T>
struct TArrayElement
{
	using Type = void;
};
template <typename T>
struct TArrayElement<TArray<T>>
{
	using Type = T;
};
} // namespace PropertyPrivate

// The descriptor of a field of C++ type T; the owner fills Name, OffsetBytes and bSaveGame.
template <typename T>
FProperty MakeProperty()
{
	FProperty Property;
	Property.Value = PropertyPrivate::MakeValueType<T>();
	if constexpr (TPropertyTypeTraits<T>::Kind == EPropertyKind::Array)
	{
		using FElement = typename PropertyPrivate::TArrayElement<T>::Type;
		Property.Inner = PropertyPrivate::MakeValueType<FElement>();
		Property.ArrayOps = PropertyPrivate::MakeArrayOps<FElement>();
	}
	Property.Copy = [](void* Dest, const void* Source) { *static_cast<T*>(Dest) = *static_cast<const T*>(Source); };
	return Property;
}
