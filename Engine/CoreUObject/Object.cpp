/*
 * Gives objects their identity and tracks them in one table. NewObject reaches
 * ObjectPrivate::CreateObject, which vets the class; the registry then parks class, outer, name
 * and flags in Pending and runs the class factory, whose UObject constructor takes them along with
 * a slot. Destruction hands the slot back for reuse. A handle pairs a slot index with a serial
 * number, so a reused slot does not answer to an older handle.
 */
#include "CoreUObject/Object.h"

#include "Core/Assert.h"
#include "Core/Logging.h"
#include "CoreUObject/Archive.h"
#include "CoreUObject/Class.h"
#include "CoreUObject/GarbageCollection.h"
#include "CoreUObject/Package.h"
#include "CoreUObject/Reflection.h"
#include "CoreUObject/TaggedPropertySerializer.h"
#include "ObjectRegistry.h"

BEGIN_CLASS(UObject, "/Script/CoreUObject")
END_CLASS()

namespace
{
constexpr const TCHAR* TransientPackagePath = TEXT("/Engine/Transient");
}

UObject::UObject()
{
	FObjectRegistry::Get().AdoptConstructingObject(*this);
}

UObject::~UObject()
{
	if (InternalIndex != INDEX_NONE)
	{
		FObjectRegistry::Get().ReleaseSlot(*this);
	}
}

FString UObject::GetPathName() const
{
	if (OuterPrivate == nullptr)
	{
		return GetName();
	}
	return OuterPrivate->GetPathName() + TEXT(".") + GetName();
}

bool UObject::IsA(const UClass* Class) const
{
	return ClassPrivate != nullptr && ClassPrivate->IsChildOf(Class);
}

void UObject::AddToRoot()
{
	FObjectRegistry::SetFlags(*this, EObjectFlags::RootSet);
}

void UObject::RemoveFromRoot()
{
	FObjectRegistry::ClearFlags(*this, EObjectFlags::RootSet);
}

void UObject::MarkAsGarbage()
{
	FObjectRegistry::SetFlags(*this, EObjectFlags::Garbage);
}

void UObject::Serialize(FArchive& Ar)
{
	// The returned result is dropped because callers learn of a failed load from the archive's
	// error.
	static_cast<void>(FTaggedPropertySerializer::SerializeStruct(Ar, GetClass(), this));
}

void UObject::AddReferencedObjects(FReferenceCollector& Collector) {}

void UObject::BeginDestroy() {}

UPackage* GetTransientPackage()
{
	return FObjectRegistry::Get().GetTransientPackage();
}

namespace ObjectPrivate
{
UObject* CreateObject(UClass* Class, const UClass* Required, UObject* Outer, FName Name, EObjectFlags Flags)
{
	// Both refusals come before the registry fills Pending, so a refused call leaves no identity
	// behind for the next object.
	if (Class == nullptr || !Class->IsChildOf(Required))
	{
		UE_LOG(LogCore, Warning, TEXT("NewObject: class '%s' is not a '%s'"),
			Class != nullptr ? *Class->GetPathName() : TEXT("None"),
			Required != nullptr ? *Required->GetPathName() : TEXT("None"));
		return nullptr;
	}
	if (Class->IsAbstract())
	{
		UE_LOG(LogCore, Warning, TEXT("NewObject: class '%s' is abstract"), *Class->GetPathName());
		return nullptr;
	}
	return FObjectRegistry::Get().CreateObject(Class, Outer, Name, Flags);
}
} // namespace ObjectPrivate

FObjectRegistry& FObjectRegistry::Get()
{
	static FObjectRegistry* const Registry = new FObjectRegistry();
	return *Registry;
}

UObject* FObjectRegistry::CreateObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags)
{
	check(!bCollecting);
	check(!Pending.bSet);
	const bool bIsPackage = Class->IsChildOf(UPackage::StaticClass());
	if (!bIsPackage && Outer == nullptr)
	{
		// This may re-enter CreateObject to make the package, so it has to run before Pending is
		// filled. The nested call is for a package, which skips this branch, so the recursion ends
		// there.
		Outer = GetTransientPackage();
	}
	if (bIsPackage)
	{
		Outer = nullptr;
	}
	if (Name.IsNone())
	{
		// The counter is kept per exact class. It starts at 0, so the first unnamed object gets
		// FName number 1 and the second gets 2.
		int32& Number = NextNameNumber.FindOrAdd(Class);
		Name = FName(Class->GetFName(), Number + 1);
		++Number;
	}
	Pending.Class = Class;
	Pending.Outer = Outer;
	Pending.Name = Name;
	Pending.Flags = Flags;
	Pending.bSet = true;
	UObject* const Object = Class->GetFactory()();
	// The UObject constructor consumed the identity; a factory that made no object would leave it pending.
	check(!Pending.bSet);
	return Object;
}

void FObjectRegistry::AdoptConstructingObject(UObject& Object)
{
	// Objects only come from NewObject, which leaves their identity here for the base constructor.
	check(Pending.bSet);
	Object.ClassPrivate = Pending.Class;
	Object.OuterPrivate = Pending.Outer;
	Object.NamePrivate = Pending.Name;
	Object.FlagsPrivate = Pending.Flags;
	// Cleared in the base constructor, before any subclass constructor body runs, so those
	// constructors may call NewObject themselves.
	Pending = FPendingIdentity();

	int32 Index = INDEX_NONE;
	if (!FreeSlots.IsEmpty())
	{
		Index = FreeSlots.Pop();
	}
	else
	{
		Index = Slots.Num();
		Slots.AddDefaulted();
	}
	Slots[Index].Object = &Object;
	// A reused slot gets a fresh serial: if slot 3 held serial 7 and is refilled with serial 12,
	// the handle (3, 7) finds nothing.
	Slots[Index].SerialNumber = NextSerialNumber++;
	Object.InternalIndex = Index;
	++NumLive;
}

void FObjectRegistry::ReleaseSlot(UObject& Object)
{
	const int32 Index = Object.InternalIndex;
	// A second release, or a slot that now holds another object, changes nothing, so NumLive drops
	// once per object and an index enters FreeSlots once.
	if (Index == INDEX_NONE || !Slots.IsValidIndex(Index) || Slots[Index].Object != &Object)
	{
		return;
	}
	Slots[Index].Object = nullptr;
	FreeSlots.Add(Index);
	Object.InternalIndex = INDEX_NONE;
	--NumLive;
	// Forgetting the pointer lets the next GetTransientPackage call make a new package instead of
	// returning a deleted one.
	if (TransientPackage == &Object)
	{
		TransientPackage = nullptr;
	}
}

UObject* FObjectRegistry::FindByHandle(int32 Index, int32 SerialNumber, bool bEvenIfGarbage) const
{
	// Serials start at 1, so 0 matches no occupant and serves as the empty handle.
	if (!Slots.IsValidIndex(Index) || SerialNumber == 0)
	{
		return nullptr;
	}
	const FSlot& Slot = Slots[Index];
	if (Slot.Object == nullptr || Slot.SerialNumber != SerialNumber)
	{
		return nullptr;
	}
	if (!bEvenIfGarbage && Slot.Object->IsGarbage())
	{
		return nullptr;
	}
	return Slot.Object;
}

int32 FObjectRegistry::GetSerialNumber(int32 Index) const
{
	return Slots.IsValidIndex(Index) && Slots[Index].Object != nullptr ? Slots[Index].SerialNumber : 0;
}

UPackage* FObjectRegistry::GetTransientPackage()
{
	if (TransientPackage == nullptr)
	{
		TransientPackage = UPackage::CreatePackage(TransientPackagePath);
	}
	return TransientPackage;
}
