#pragma once

// The reflection records: UStruct (an ordered list of reflected fields), UScriptStruct (a registered value
// structure such as "KVSlot") and UClass (an object class such as "/Script/Korvanthel.KVProfile"). These records
// are not objects: they are made once by the registration blocks (Reflection.h) and live until the process ends.
// Fields are kept in declaration order; a class lists its base classes' fields first.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Map.h"
#include "Core/Name.h"
#include "Core/String.h"
#include "CoreUObject/Property.h"

class UObject;

class UStruct
{
public:
	UStruct(const UStruct&) = delete;
	UStruct& operator=(const UStruct&) = delete;
	virtual ~UStruct() = default;

	// The registered name: "KVSlot" for a structure, "KVProfile" for a class.
	FName GetFName() const { return Name; }
	FString GetName() const { return Name.ToString(); }
	// Every reflected field in order (for a class: the base classes' fields first).
	const TArray<FProperty>& GetProperties() const { return Properties; }
	// The field of that name (case-insensitive, as names are), or nullptr.
	const FProperty* FindPropertyByName(FName PropertyName) const;
	// Index into GetProperties of the field of that name, or INDEX_NONE.
	int32 FindPropertyIndex(FName PropertyName) const;
	// True when some field (nested structures and arrays included) holds object references; the collector
	// skips structures without them.
	bool HasObjectReferences() const;

protected:
	explicit UStruct(FName InName)
		: Name(InName)
	{
	}

private:
	friend class FStructBuilder;

	FName Name;
	TArray<FProperty> Properties;
	TMap<FName, int32> IndexByName;
	mutable int8 ObjectReferenceState = -1; // -1 unknown, 0 none, 1 some (the answer depends on nested structures)
};

class UScriptStruct : public UStruct
{
public:
	// The default-constructed, copy and destroy operations of the C++ type the structure was registered from.
	struct FOps
	{
		void (*Construct)(void* Memory) = nullptr;              // placement default construction
		void (*Destruct)(void* Value) = nullptr;                // runs the destructor, keeps the memory
		void (*Copy)(void* Dest, const void* Source) = nullptr; // deep copy assignment
	};

	int32 GetSizeBytes() const { return SizeBytes; }
	int32 GetAlignmentBytes() const { return AlignmentBytes; }
	const FOps& GetOps() const { return Ops; }

	// The registered structure of that name, or nullptr. Registered means StaticStruct<T>() ran once.
	static UScriptStruct* FindByName(FName StructName);

private:
	friend class FStructBuilder;
	UScriptStruct(FName InName, int32 InSizeBytes, int32 InAlignmentBytes, const FOps& InOps)
		: UStruct(InName)
		, SizeBytes(InSizeBytes)
		, AlignmentBytes(InAlignmentBytes)
		, Ops(InOps)
	{
	}

	int32 SizeBytes = 0;
	int32 AlignmentBytes = 0;
	FOps Ops;
};

class UClass : public UStruct
{
public:
	using FFactory = UObject* (*)();

	UClass* GetSuperClass() const { return SuperClass; }
	// "/Script/Korvanthel"
	const FString& GetPackagePath() const { return PackagePath; }
	// "/Script/Korvanthel.KVProfile"
	const FString& GetPathName() const { return PathName; }
	// True when this is Other or derives from it; false for nullptr.
	bool IsChildOf(const UClass* Other) const;
	// Abstract classes have no factory: NewObject refuses them.
	bool IsAbstract() const { return Factory == nullptr; }
	// Internal: constructs an object of this exact class (NewObject prepares its identity first).
	FFactory GetFactory() const { return Factory; }

	// The registered class with that path ("/Script/Korvanthel.KVProfile"), or nullptr. Registered means its
	// StaticClass() ran once; the engine's own classes register themselves on first use of the object system.
	static UClass* FindByPath(const FString& ClassPath);
	// Every registered class, in registration order.
	static TArray<UClass*> GetAllClasses();

private:
	friend class FStructBuilder;
	UClass(FName InName, UClass* InSuperClass, const FString& InPackagePath, FFactory InFactory);

	UClass* SuperClass = nullptr;
	FString PackagePath;
	FString PathName;
	FFactory Factory = nullptr;
};
