/*
 * Makes rooted packages through NewObject; each call creates a new one, without looking for an
 * existing path.
 */
#include "CoreUObject/Package.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(UPackage, "/Script/CoreUObject")
END_CLASS()

UPackage* UPackage::CreatePackage(const FString& PathName)
{
	if (PathName.IsEmpty())
	{
		return nullptr;
	}
	return NewObject<UPackage>(nullptr, nullptr, FName(PathName), EObjectFlags::RootSet);
}
