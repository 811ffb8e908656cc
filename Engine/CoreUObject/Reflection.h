#pragma once

// Registration of reflected structures and classes: one block per type in a .cpp, fields in declaration order.
//
//   BEGIN_STRUCT(FTimeOfDay, "TimeOfDay")          // structures: the C++ type and the registered name
//       FIELD(Hours) FIELD(Minutes)
//   END_STRUCT()
//
//   BEGIN_CLASS(ASignalLamp, "/Script/Engine")     // classes: DECLARE_CLASS in the body, package here
//       FIELD(Brightness) FIELD_NOSAVE(Light)
//   END_CLASS()
//
// FIELD marks the field as saved (value kinds) and reflects it; FIELD_NOSAVE reflects without the save mark
// (duplicated and walked by the collector, never written). Object references are never saved either way.
// A block is built the first time its StaticClass()/StaticStruct<T>() runs; the module calls
// RegisterStructs<...>() and RegisterClasses<...>() from its start-up hook so that every type is registered
// (findable by name and class path) before any save is loaded. Blocks live at global namespace scope.

#include "CoreUObject/Class.h"
#include "CoreUObject/Object.h"
#include "CoreUObject/Property.h"

#include <cstddef>
#include <type_traits>

// Builds one UScriptStruct or UClass; used only by the macros below.
class FStructBuilder
{
public:
	template <typename T>
	static FStructBuilder ForStruct(const TCHAR* RegisteredName)
	{
		UScriptStruct::FOps Ops;
		Ops.Construct = [](void* Memory) { new (Memory) T(); };
		Ops.Destruct = [](void* Value) { static_cast<T*>(Value)->~T(); };
		Ops.Copy = [](void* Dest, const void* Source) { *static_cast<T*>(Dest) = *static_cast<const T*>(Source); };
		return BeginStruct(RegisteredName, static_cast<int32>(sizeof(T)), static_cast<int32>(alignof(T)), Ops);
	}

	// CppName is the declared name with its one-letter prefix ("UKVProfile"); the class registers without it.
	static FStructBuilder ForClass(const TCHAR* PackagePath, const TCHAR* CppName, UClass* SuperClass,
		UClass::FFactory Factory);

	template <typename TMember>
	void AddField(const TCHAR* FieldName, size_t OffsetBytes, bool bSaveGame)
	{
		FProperty Property = MakeProperty<TMember>();
		AddProperty(Property, FieldName, OffsetBytes, bSaveGame);
	}

	// Registers the finished record (a second structure of the same name or class of the same path is a bug).
	UScriptStruct* FinishStruct();
	UClass* FinishClass();

private:
	explicit FStructBuilder(UStruct* InTarget)
		: Target(InTarget)
	{
	}
	static FStructBuilder BeginStruct(const TCHAR* RegisteredName, int32 SizeBytes, int32 AlignmentBytes,
		const UScriptStruct::FOps& Ops);
	void AddProperty(FProperty& Property, const TCHAR* FieldName, size_t OffsetBytes, bool bSaveGame);

	UStruct* Target = nullptr;
};

namespace ReflectionPrivate
{
template <typename T>
UClass* GetSuperClassOf()
{
	if constexpr (requires { typename T::Super; })
	{
		return T::Super::StaticClass();
	}
	else
	{
		return nullptr;
	}
}

// Abstract classes get no factory; the others need a public default constructor.
template <typename T>
UClass::FFactory GetFactoryOf()
{
	if constexpr (std::is_abstract_v<T>)
	{
		return nullptr;
	}
	else
	{
		return []() -> UObject* { return new T(); };
	}
}
} // namespace ReflectionPrivate

#define BEGIN_STRUCT(TStruct, RegisteredName)                                                                          \
	template <>                                                                                                        \
	UScriptStruct* StaticStruct<TStruct>()                                                                             \
	{                                                                                                                  \
		using FReflectedType = TStruct;                                                                                \
		static UScriptStruct* const Registered = []() { \
			FStructBuilder Builder = FStructBuilder::ForStruct<FReflectedType>(TEXT(RegisteredName));

#define END_STRUCT()                                                                                                   \
	return Builder.FinishStruct();                                                                                     \
	}                                                                                                                  \
	();                                                                                                                \
	return Registered;                                                                                                 \
	}

#define BEGIN_CLASS(TClass, PackagePath)                                                                               \
	UClass* TClass::StaticClass()                                                                                      \
	{                                                                                                                  \
		using FReflectedType = TClass;                                                                                 \
		static_assert(std::is_same_v<FReflectedType::ThisClass, FReflectedType>,                                       \
			"Declare DECLARE_CLASS(" #TClass ", <base>) inside the class body");                                       \
		static UClass* const Registered = []() { \
			FStructBuilder Builder = FStructBuilder::ForClass(TEXT(PackagePath), TEXT(#TClass), \
				ReflectionPrivate::GetSuperClassOf<FReflectedType>(), \
				ReflectionPrivate::GetFactoryOf<FReflectedType>());

#define END_CLASS()                                                                                                    \
	return Builder.FinishClass();                                                                                      \
	}                                                                                                                  \
	();                                                                                                                \
	return Registered;                                                                                                 \
	}

#define FIELD(Member)                                                                                                  \
	Builder.AddField<decltype(FReflectedType::Member)>(TEXT(#Member), offsetof(FReflectedType, Member), true);

#define FIELD_NOSAVE(Member)                                                                                           \
	Builder.AddField<decltype(FReflectedType::Member)>(TEXT(#Member), offsetof(FReflectedType, Member), false);

// Declares, after a structure in its header, that its registration block exists in some .cpp. Optional (the
// block links either way) but keeps every use of StaticStruct<T> well formed.
#define DECLARE_STRUCT(TStruct)                                                                                        \
	template <>                                                                                                        \
	UScriptStruct* StaticStruct<TStruct>();

// Registers a script package ("/Script/Korvanthel") as compiled in; classes register theirs implicitly.
void RegisterScriptPackage(const FString& PackagePath);
// True once a package was registered, explicitly or by one of its classes.
bool IsScriptPackageRegistered(const FString& PackagePath);

// Runs the registration block of every listed structure.
template <typename... TStructs>
void RegisterStructs()
{
	(static_cast<void>(StaticStruct<TStructs>()), ...);
}

// Runs the registration block of every listed class (and of its base classes).
template <typename... TClasses>
void RegisterClasses()
{
	(static_cast<void>(TClasses::StaticClass()), ...);
}
