#pragma once

// Object duplication: a new object of the source's class whose reflected fields (saved or not, base classes'
// included) are deep copies of the source's; members that are not reflected are default-constructed. Object
// references are copied as pointers (the duplicate refers to the same objects, not to copies).

#include "Core/Name.h"
#include "CoreUObject/Object.h"

// The duplicate inside Outer (nullptr: the transient package), or nullptr for a null source or an abstract class.
UObject* DuplicateObject(const UObject* Source, UObject* Outer, FName Name = NAME_None);

template <typename T>
T* DuplicateObject(const T* Source, UObject* Outer, FName Name = NAME_None)
{
	return static_cast<T*>(DuplicateObject(static_cast<const UObject*>(Source), Outer, Name));
}
