#pragma once

// UPackage: an outermost object that names a place objects live in ("/Engine/Transient"). Its path is its name.

#include "CoreUObject/Object.h"

class UPackage : public UObject
{
	DECLARE_CLASS(UPackage, UObject)

public:
	// Makes a new rooted package with this path name (such as "/Temp/Cases"); nullptr for an empty path.
	static UPackage* CreatePackage(const FString& PathName);
};
