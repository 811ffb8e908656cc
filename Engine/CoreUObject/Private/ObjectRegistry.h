#pragma once

// FObjectRegistry: the process-wide table of live objects (weak pointers address it by index and serial number),
// the identity handed from NewObject to the constructing UObject, and the collector's state. One game thread.
// The registry is allocated once and never freed so that objects still alive at exit stay reachable.

#include "Core/Array.h"
#include "Core/Map.h"
#include "Core/Name.h"
#include "CoreUObject/Object.h"

class UClass;

class FObjectRegistry
{
public:
	static FObjectRegistry& Get();

	struct FSlot
	{
		UObject* Object = nullptr;
		int32 SerialNumber = 0; // unique per occupant over the whole process; 0 = never used
	};

	// NewObject's identity for the object about to be constructed.
	struct FPendingIdentity
	{
		UClass* Class = nullptr;
		UObject* Outer = nullptr;
		FName Name;
		EObjectFlags Flags = EObjectFlags::None;
		bool bSet = false;
	};

	UObject* CreateObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags);
	// Called by UObject's constructor: takes the pending identity and a table slot.
	void AdoptConstructingObject(UObject& Object);
	// Called by UObject's destructor when the collector did not already release the slot.
	void ReleaseSlot(UObject& Object);

	UObject* FindByHandle(int32 Index, int32 SerialNumber, bool bEvenIfGarbage) const;
	int32 GetSerialNumber(int32 Index) const;

	// Mark and sweep; returns the number of objects deleted.
	int32 Collect();
	void DestroyAll();
	bool IsCollecting() const { return bCollecting; }

	const TArray<FSlot>& GetSlots() const { return Slots; }
	int32 GetNumLive() const { return NumLive; }

	UPackage* GetTransientPackage();

	static void SetFlags(UObject& Object, EObjectFlags Flags) { Object.FlagsPrivate = Object.FlagsPrivate | Flags; }
	static void ClearFlags(UObject& Object, EObjectFlags Flags) { Object.FlagsPrivate = Object.FlagsPrivate & ~Flags; }
	static void AddStrong(UObject& Object) { ++Object.StrongReferenceCount; }
	static void ReleaseStrong(UObject& Object)
	{
		if (Object.StrongReferenceCount > 0)
		{
			--Object.StrongReferenceCount;
		}
	}
	static int32 GetStrongCount(const UObject& Object) { return Object.StrongReferenceCount; }

	double SecondsSinceCollection = 0.0;
	bool bCollectionRequested = false;

private:
	FObjectRegistry() = default;

	void DeleteObjects(TArray<UObject*>& Doomed);

	TArray<FSlot> Slots;
	TArray<int32> FreeSlots;
	int32 NumLive = 0;
	int32 NextSerialNumber = 1;
	FPendingIdentity Pending;
	TMap<const UClass*, int32> NextNameNumber;
	UPackage* TransientPackage = nullptr;
	bool bCollecting = false;
};
