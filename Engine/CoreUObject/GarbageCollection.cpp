/*
 * Runs mark and sweep over the object registry's slots, and answers the lookups and handles that
 * read the same slots. Collect marks from the roots, drains the worklist, gathers the unmarked
 * objects and hands them to DeleteObjects, so nothing is deleted until marking is complete. Marks
 * live in a table indexed by slot that lasts for one pass. The bCollecting flag spans both marking
 * and deletion, and each collection ends by resetting the elapsed time and the pending request.
 */
#include "CoreUObject/GarbageCollection.h"

#include "Core/Assert.h"
#include "CoreUObject/Class.h"
#include "CoreUObject/Package.h"
#include "CoreUObject/StrongObjectPtr.h"
#include "CoreUObject/WeakObjectPtr.h"
#include "ObjectRegistry.h"

namespace
{
// The mark phase: a worklist of reached objects, each walked through its reflected fields, its outer and its
// AddReferencedObjects. References to objects marked as garbage are cleared instead of followed.
class FMarker : public FReferenceCollector
{
public:
	explicit FMarker(int32 NumSlots) { Marks.SetNum(NumSlots); }

	void MarkObject(UObject* Object)
	{
		const int32 Index = Object->GetInternalIndex();
		// The mark is set when the object is queued, not when it is walked, so an object enters
		// the worklist at most once and reference cycles come to an end.
		if (Marks.IsValidIndex(Index) && Marks[Index] == 0)
		{
			Marks[Index] = 1;
			Pending.Add(Object);
		}
	}

	void AddReferencedObject(UObject*& Object) override
	{
		if (Object == nullptr)
		{
			return;
		}
		if (Object->IsGarbage())
		{
			Object = nullptr;
			return;
		}
		MarkObject(Object);
	}

	void Drain()
	{
		// Objects are followed through the worklist instead of by recursion, so a long chain of
		// references does not deepen the stack.
		while (!Pending.IsEmpty())
		{
			UObject* const Object = Pending.Pop();
			if (Object->GetOuter() != nullptr)
			{
				// Calls MarkObject directly, without the garbage test: an outer marked as garbage
				// stays alive as long as something inside it is reached.
				MarkObject(Object->GetOuter());
			}
			WalkStruct(Object->GetClass(), Object);
			Object->AddReferencedObjects(*this);
		}
	}

	bool IsMarked(int32 Index) const { return Marks.IsValidIndex(Index) && Marks[Index] != 0; }

private:
	void VisitReference(const FPropertyValueType& Type, void* Value)
	{
		UObject* const Object = Type.GetObject(Value);
		if (Object == nullptr)
		{
			return;
		}
		if (Object->IsGarbage())
		{
			// Cleared through the property's own operation because Value points at a field whose
			// C++ type is known only to Type.
			Type.ClearObject(Value);
			return;
		}
		MarkObject(Object);
	}

	void WalkValue(const FPropertyValueType& Type, void* Value)
	{
		if (Type.Kind == EPropertyKind::Object)
		{
			VisitReference(Type, Value);
		}
		else if (Type.Kind == EPropertyKind::Struct)
		{
			WalkStruct(Type.GetStruct(), Value);
		}
	}

	void WalkStruct(const UStruct* Struct, void* Data)
	{
		if (Struct == nullptr || !Struct->HasObjectReferences())
		{
			return;
		}
		for (const FProperty& Property : Struct->GetProperties())
		{
			void* const Value = Property.GetValuePtr(Data);
			if (Property.GetKind() != EPropertyKind::Array)
			{
				WalkValue(Property.Value, Value);
				continue;
			}
			// Elements of other kinds cannot hold references, so the array is skipped without
			// looking at its contents.
			if (Property.Inner.Kind != EPropertyKind::Object && Property.Inner.Kind != EPropertyKind::Struct)
			{
				continue;
			}
			const int32 Num = Property.ArrayOps.Num(Value);
			uint8* const Elements = static_cast<uint8*>(Property.ArrayOps.GetData(Value));
			for (int32 Index = 0; Index < Num; ++Index)
			{
				// Elements lie SizeBytes apart: with 24-byte elements, index 2 starts at byte 48.
				WalkValue(Property.Inner, Elements + static_cast<size_t>(Index) * Property.Inner.SizeBytes);
			}
		}
	}

	TArray<uint8> Marks;
	TArray<UObject*> Pending;
};

bool IsRoot(const UObject& Object)
{
	return Object.IsRooted() || FObjectRegistry::GetStrongCount(Object) > 0 || Object.IsA(UPackage::StaticClass());
}
} // namespace

int32 FObjectRegistry::Collect()
{
	check(!bCollecting);
	check(!Pending.bSet);
	bCollecting = true;

	FMarker Marker(Slots.Num());
	for (const FSlot& Slot : Slots)
	{
		if (Slot.Object != nullptr && IsRoot(*Slot.Object))
		{
			Marker.MarkObject(Slot.Object);
		}
	}
	Marker.Drain();

	// Gathered into a separate list first, because DeleteObjects releases slots and must not do so
	// while they are being scanned.
	TArray<UObject*> Doomed;
	for (int32 Index = Slots.Num() - 1; Index >= 0; --Index)
	{
		if (Slots[Index].Object != nullptr && !Marker.IsMarked(Index))
		{
			Doomed.Add(Slots[Index].Object);
		}
	}
	DeleteObjects(Doomed);
	// Lowered only after the deletions, so a BeginDestroy that tries to collect hits the check at
	// the top.
	bCollecting = false;
	SecondsSinceCollection = 0.0;
	bCollectionRequested = false;
	// The list now holds dangling pointers; only its length may still be used.
	return Doomed.Num();
}

void FObjectRegistry::DestroyAll()
{
	check(!bCollecting);
	bCollecting = true;
	TArray<UObject*> Doomed;
	for (int32 Index = Slots.Num() - 1; Index >= 0; --Index)
	{
		if (Slots[Index].Object != nullptr)
		{
			Doomed.Add(Slots[Index].Object);
		}
	}
	DeleteObjects(Doomed);
	// The package was deleted along with everything else, so the cached pointer must not outlive
	// it.
	TransientPackage = nullptr;
	bCollecting = false;
}

void FObjectRegistry::DeleteObjects(TArray<UObject*>& Doomed)
{
	// Every doomed object hears BeginDestroy before any of them is deleted, so each may still look at the others.
	for (UObject* Object : Doomed)
	{
		// The flag is set before the call and tested here, so an object already told to begin
		// destruction is not told again.
		if (!Object->HasAnyFlags(EObjectFlags::BeginDestroyed))
		{
			SetFlags(*Object, EObjectFlags::BeginDestroyed);
			Object->BeginDestroy();
		}
	}
	for (UObject* Object : Doomed)
	{
		// Must come before the delete, since it still needs the object.
		ReleaseSlot(*Object);
		delete Object;
	}
}

int32 CollectGarbage()
{
	return FObjectRegistry::Get().Collect();
}

bool TickGarbageCollection(double DeltaSeconds)
{
	FObjectRegistry& Registry = FObjectRegistry::Get();
	if (DeltaSeconds > 0.0)
	{
		Registry.SecondsSinceCollection += DeltaSeconds;
	}
	// At 0.5 seconds a frame the interval of 60 is reached on the 120th call. Collect then sets
	// the time to zero, so any excess is dropped, and a direct CollectGarbage restarts the
	// interval too.
	if (!Registry.bCollectionRequested && Registry.SecondsSinceCollection < GarbageCollectionIntervalSeconds)
	{
		return false;
	}
	static_cast<void>(Registry.Collect());
	return true;
}

void RequestGarbageCollection()
{
	FObjectRegistry::Get().bCollectionRequested = true;
}

void ShutdownObjectSystem()
{
	FObjectRegistry::Get().DestroyAll();
}

int32 GetNumObjects()
{
	return FObjectRegistry::Get().GetNumLive();
}

void ForEachObjectOfClass(const UClass* Class, const TFunction<void(UObject*)>& Visit)
{
	const TArray<FObjectRegistry::FSlot>& Slots = FObjectRegistry::Get().GetSlots();
	const int32 Num = Slots.Num();
	for (int32 Index = 0; Index < Num; ++Index)
	{
		UObject* const Object = Slots[Index].Object;
		if (Object != nullptr && (Class == nullptr || Object->IsA(Class)))
		{
			Visit(Object);
		}
	}
}

UObject* FindObjectByPath(const FString& PathName)
{
	// Compares path names slot by slot, so the cost grows with the number of slots; the first
	// match wins.
	for (const FObjectRegistry::FSlot& Slot : FObjectRegistry::Get().GetSlots())
	{
		if (Slot.Object != nullptr && Slot.Object->GetPathName() == PathName)
		{
			return Slot.Object;
		}
	}
	return nullptr;
}

FWeakObjectPtr::FWeakObjectPtr(const UObject* Object)
{
	if (Object != nullptr)
	{
		ObjectIndex = Object->GetInternalIndex();
		// Stores the slot's serial number as it is now, so that Get can look up index and serial
		// together. A null object leaves both at their defaults.
		SerialNumber = FObjectRegistry::Get().GetSerialNumber(ObjectIndex);
	}
}

UObject* FWeakObjectPtr::Get(bool bEvenIfGarbage) const
{
	return FObjectRegistry::Get().FindByHandle(ObjectIndex, SerialNumber, bEvenIfGarbage);
}

namespace ObjectPrivate
{
void AddStrongReference(UObject* Object)
{
	if (Object != nullptr)
	{
		FObjectRegistry::AddStrong(*Object);
	}
}

void ReleaseStrongReference(const FWeakObjectPtr& Handle)
{
	// Asks for garbage-marked objects too: otherwise their count would never drop and IsRoot would
	// keep them alive. An object that is already gone needs no release.
	if (UObject* const Object = Handle.Get(true))
	{
		FObjectRegistry::ReleaseStrong(*Object);
	}
}
} // namespace ObjectPrivate
