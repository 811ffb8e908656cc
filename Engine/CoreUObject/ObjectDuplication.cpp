/*
 * Creates an object of the source's exact class, then assigns field by field; flags start at None,
 * so root and garbage marks are not carried over.
 */
#include "CoreUObject/ObjectDuplication.h"

#include "CoreUObject/Class.h"

UObject* DuplicateObject(const UObject* Source, UObject* Outer, FName Name)
{
	if (Source == nullptr)
	{
		return nullptr;
	}
	UClass* const Class = Source->GetClass();
	UObject* const Duplicate = ObjectPrivate::CreateObject(Class, Class, Outer, Name, EObjectFlags::None);
	if (Duplicate == nullptr)
	{
		return nullptr;
	}
	for (const FProperty& Property : Class->GetProperties())
	{
		Property.Copy(Property.GetValuePtr(Duplicate), Property.GetValuePtr(Source));
	}
	return Duplicate;
}
