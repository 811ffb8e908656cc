#pragma once

// TSubclassOf<T>: a class reference that only ever holds T's class or a class derived from it. Assigning
// anything else (an unrelated class) leaves it empty, so a spawn through it can never make the wrong type.

#include "CoreUObject/Class.h"
#include "CoreUObject/Object.h"

template <typename T>
class TSubclassOf
{
public:
	TSubclassOf() = default;
	TSubclassOf(UClass* InClass) { *this = InClass; }

	TSubclassOf& operator=(UClass* InClass)
	{
		Class = InClass != nullptr && InClass->IsChildOf(T::StaticClass()) ? InClass : nullptr;
		return *this;
	}

	UClass* Get() const { return Class; }
	operator UClass*() const { return Class; }
	UClass* operator->() const { return Class; }
	explicit operator bool() const { return Class != nullptr; }

private:
	UClass* Class = nullptr;
};
