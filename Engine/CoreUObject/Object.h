#pragma once

// UObject: the base of every engine and game object with a class, an outer and a name. Objects are made only by
// NewObject (never new, never on the stack) and destroyed only by the garbage collector (never delete): an object
// lives while it is reachable from a root through reflected object references (see GarbageCollection.h).
// Class declaration: DECLARE_CLASS(UMyThing, UObject) inside the body; registration in a .cpp (Reflection.h).

#include "Core/CoreTypes.h"
#include "Core/Name.h"
#include "Core/String.h"

#include <type_traits>

class FArchive;
class FReferenceCollector;
class UClass;
class UObject;
class UPackage;

// Object state bits. RootSet keeps an object alive without references; Garbage marks an object as destroyed in
// play (IsValid gives false at once; it is reclaimed at the next collection unless it is rooted or strongly held).
enum class EObjectFlags : uint32
{
	None = 0,
	RootSet = 1u << 0,        // a collection root (AddToRoot)
	Garbage = 1u << 1,        // marked as destroyed (MarkAsGarbage)
	Transient = 1u << 2,      // informational: made for the session, never saved by path
	BeginDestroyed = 1u << 3, // the collector already called BeginDestroy
};

constexpr EObjectFlags operator|(EObjectFlags A, EObjectFlags B)
{
	return static_cast<EObjectFlags>(static_cast<uint32>(A) | static_cast<uint32>(B));
}
constexpr EObjectFlags operator&(EObjectFlags A, EObjectFlags B)
{
	return static_cast<EObjectFlags>(static_cast<uint32>(A) & static_cast<uint32>(B));
}
constexpr EObjectFlags operator~(EObjectFlags A)
{
	return static_cast<EObjectFlags>(~static_cast<uint32>(A));
}
constexpr bool HasAnyObjectFlags(EObjectFlags Flags, EObjectFlags Test)
{
	return (static_cast<uint32>(Flags) & static_cast<uint32>(Test)) != 0;
}

// Declares the reflection face of a class inside its body: StaticClass(), Super and ThisClass (leaves access
// public). The matching
// BEGIN_CLASS ... END_CLASS block in the class's .cpp defines StaticClass() and lists the reflected fields.
#define DECLARE_CLASS(TClass, TSuperClass)                                                                             \
public:                                                                                                                \
	using ThisClass = TClass;                                                                                          \
	using Super = TSuperClass;                                                                                         \
	static UClass* StaticClass();                                                                                      \
                                                                                                                       \
public:

class UObject
{
public:
	using ThisClass = UObject;
	static UClass* StaticClass();

	// Takes class, outer, name and flags from the NewObject call that is constructing it; constructing an object
	// any other way is a bug and stops the program.
	UObject();
	virtual ~UObject();
	UObject(const UObject&) = delete;
	UObject& operator=(const UObject&) = delete;

	// The exact class given to NewObject.
	UClass* GetClass() const { return ClassPrivate; }
	// The containing object; nullptr only for packages.
	UObject* GetOuter() const { return OuterPrivate; }
	// The first outer (walking up) that is a T, or nullptr.
	template <typename T>
	T* GetTypedOuter() const;
	// The name inside the outer; "<ClassName>_<N>" when NewObject was given none.
	FName GetFName() const { return NamePrivate; }
	FString GetName() const { return NamePrivate.ToString(); }
	// The outer chain joined by '.', from the package down: "/Engine/Transient.KVProfile_0".
	FString GetPathName() const;

	// True when this object's class is Class or derives from it; false for nullptr.
	bool IsA(const UClass* Class) const;
	template <typename T>
	bool IsA() const
	{
		return IsA(T::StaticClass());
	}

	EObjectFlags GetFlags() const { return FlagsPrivate; }
	bool HasAnyFlags(EObjectFlags Test) const { return HasAnyObjectFlags(FlagsPrivate, Test); }
	// Roots keep themselves and everything they reference alive across collections.
	void AddToRoot();
	void RemoveFromRoot();
	bool IsRooted() const { return HasAnyFlags(EObjectFlags::RootSet); }
	// Marks the object destroyed: IsValid(this) is false from now on, reflected references to it are cleared at
	// the next collection and it is reclaimed then unless it is rooted or held by a TStrongObjectPtr.
	void MarkAsGarbage();
	bool IsGarbage() const { return HasAnyFlags(EObjectFlags::Garbage); }

	// Writes or reads the object's saved fields as tagged properties (TaggedPropertySerializer.h). The save-game
	// path and the fingerprints call this, so a subclass may override it (wrap the archive, add data) and call
	// Super::Serialize. A failed load sets the archive's error and leaves the fields partly loaded.
	virtual void Serialize(FArchive& Ar);
	// Reports object references held outside reflected fields so the collector keeps them alive.
	virtual void AddReferencedObjects(FReferenceCollector& Collector);
	// Called once by the collector before the object is deleted, while every object reclaimed in the same
	// collection still exists. Release engine resources here; do not create objects.
	virtual void BeginDestroy();

	// Index in the process-wide object table (weak pointers use it); internal.
	int32 GetInternalIndex() const { return InternalIndex; }

private:
	friend class FObjectRegistry;

	UClass* ClassPrivate = nullptr;
	UObject* OuterPrivate = nullptr;
	FName NamePrivate;
	EObjectFlags FlagsPrivate = EObjectFlags::None;
	int32 InternalIndex = INDEX_NONE;
	int32 StrongReferenceCount = 0; // TStrongObjectPtr holders; each keeps the object alive like a root
};

// The package NewObject uses when given no outer ("/Engine/Transient"); rooted, lives until shutdown.
UPackage* GetTransientPackage();

namespace ObjectPrivate
{
// Makes an object of Class (which must derive from Required) in Outer; nullptr for an abstract or unrelated
// class (logged). Outer nullptr means the transient package.
UObject* CreateObject(UClass* Class, const UClass* Required, UObject* Outer, FName Name, EObjectFlags Flags);
} // namespace ObjectPrivate

// Makes a new object of T (or of Class, which must derive from T) inside Outer; nullptr when Class is abstract or
// does not derive from T. A None name gives "<ClassName>_<N>". Flags may add RootSet or Transient.
template <typename T>
T* NewObject(UObject* Outer = nullptr, UClass* Class = nullptr, FName Name = NAME_None,
	EObjectFlags Flags = EObjectFlags::None)
{
	static_assert(std::is_base_of_v<UObject, T>, "NewObject makes UObject classes only");
	static_assert(std::is_same_v<typename T::ThisClass, T>, "The class lacks DECLARE_CLASS in its body");
	UClass* const Required = T::StaticClass();
	return static_cast<T*>(
		ObjectPrivate::CreateObject(Class != nullptr ? Class : Required, Required, Outer, Name, Flags));
}

// True for a live object that is not marked as garbage; false for nullptr.
inline bool IsValid(const UObject* Object)
{
	return Object != nullptr && !Object->IsGarbage();
}

// The object as a T when it is one, else nullptr (also for nullptr).
template <typename T>
T* Cast(UObject* Object)
{
	static_assert(std::is_same_v<typename T::ThisClass, T>, "The class lacks DECLARE_CLASS in its body");
	return Object != nullptr && Object->IsA(T::StaticClass()) ? static_cast<T*>(Object) : nullptr;
}
template <typename T>
const T* Cast(const UObject* Object)
{
	static_assert(std::is_same_v<typename T::ThisClass, T>, "The class lacks DECLARE_CLASS in its body");
	return Object != nullptr && Object->IsA(T::StaticClass()) ? static_cast<const T*>(Object) : nullptr;
}

template <typename T>
T* UObject::GetTypedOuter() const
{
	for (UObject* Outer = OuterPrivate; Outer != nullptr; Outer = Outer->GetOuter())
	{
		if (Outer->IsA(T::StaticClass()))
		{
			return static_cast<T*>(Outer);
		}
	}
	return nullptr;
}
