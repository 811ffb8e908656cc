#pragma once

// TActorIterator<T>: walks the live actors of a world that are a T (or a given class derived from it), in
// spawn order. Actors destroyed during the walk are skipped from then on; actors spawned during the walk are
// not visited.
//
//   for (TActorIterator<AStaticMeshActor> It(World); It; ++It) { AStaticMeshActor* Actor = *It; ... }

#include "CoreUObject/Class.h"
#include "Engine/Actor.h"
#include "Engine/World.h"

template <typename T>
class TActorIterator
{
public:
	explicit TActorIterator(const UWorld* World, UClass* Class = T::StaticClass())
		: Slots(World != nullptr ? &World->GetActorSlots() : nullptr)
		, EndIndex(World != nullptr ? World->GetActorSlots().Num() : 0)
		, FilterClass(Class != nullptr && Class->IsChildOf(T::StaticClass()) ? Class : T::StaticClass())
	{
		Advance();
	}

	explicit operator bool() const { return Current != nullptr; }
	T* operator*() const { return Current; }
	T* operator->() const { return Current; }
	TActorIterator& operator++()
	{
		++Index;
		Advance();
		return *this;
	}

private:
	void Advance()
	{
		Current = nullptr;
		for (; Slots != nullptr && Index < EndIndex && Index < Slots->Num(); ++Index)
		{
			AActor* Actor = (*Slots)[Index];
			if (IsValid(Actor) && Actor->IsA(FilterClass))
			{
				Current = static_cast<T*>(Actor);
				return;
			}
		}
	}

	const TArray<AActor*>* Slots = nullptr;
	int32 Index = 0;
	int32 EndIndex = 0;
	UClass* FilterClass = nullptr;
	T* Current = nullptr;
};
