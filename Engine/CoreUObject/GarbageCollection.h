#pragma once

// Object lifetime by mark and sweep. Roots are objects with RootSet (AddToRoot: the engine, the game instance,
// the world and its actors are rooted by their owners), objects held by TStrongObjectPtr and every package. A
// collection marks what the roots reach through reflected object references (fields, arrays and structures of
// any depth), AddReferencedObjects and outers (a live object keeps its outer alive), clears reflected references
// to objects marked as garbage, then calls BeginDestroy on every unreached object and deletes them. It runs
// between frames (TickGarbageCollection, or CollectGarbage on request) and at exit (ShutdownObjectSystem).

#include "Core/Array.h"
#include "Core/Function.h"
#include "CoreUObject/Object.h"

class UClass;

// Receives the references an object reports from AddReferencedObjects.
class FReferenceCollector
{
public:
	virtual ~FReferenceCollector() = default;
	// Keeps Object alive; sets the reference to nullptr when the object was marked as garbage.
	virtual void AddReferencedObject(UObject*& Object) = 0;

	template <typename T>
	void AddReferencedObject(T*& Object)
	{
		UObject* Base = Object;
		AddReferencedObject(Base);
		Object = static_cast<T*>(Base);
	}
	template <typename T>
	void AddReferencedObjects(TArray<T*>& Objects)
	{
		for (T*& Object : Objects)
		{
			AddReferencedObject(Object);
		}
	}
};

// Seconds between the collections that TickGarbageCollection runs by itself.
constexpr double GarbageCollectionIntervalSeconds = 60.0;

// Collects now; returns the number of objects reclaimed. Must not run inside BeginDestroy or a constructor.
int32 CollectGarbage();
// Adds DeltaSeconds to the time since the last collection and collects when the interval has passed (or when one
// was requested); call it once between frames. Returns true when it collected.
bool TickGarbageCollection(double DeltaSeconds);
// Asks the next TickGarbageCollection to collect whatever time has passed.
void RequestGarbageCollection();
// Destroys every object, roots and packages included (BeginDestroy on all, then delete); for the end of the
// process and for tests. The object system starts again on the next NewObject.
void ShutdownObjectSystem();

// Number of live objects (reclaimed ones no longer count; objects marked as garbage still do).
int32 GetNumObjects();
// Calls Visit for each live object that is a Class (nullptr: every object), in creation order. Visit must not
// create objects or collect.
void ForEachObjectOfClass(const UClass* Class, const TFunction<void(UObject*)>& Visit);
// The live object with that path name, or nullptr.
UObject* FindObjectByPath(const FString& PathName);
