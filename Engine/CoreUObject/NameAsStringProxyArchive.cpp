#include "CoreUObject/NameAsStringProxyArchive.h"

#include "CoreUObject/GarbageCollection.h"
#include "CoreUObject/Object.h"

FArchive& FNameAsStringProxyArchive::operator<<(FName& Value)
{
	if (IsLoading())
	{
		FString Text;
		*this << Text;
		Value = IsError() ? NAME_None : FName(Text);
		return *this;
	}
	FString Text = Value.ToString();
	*this << Text;
	return *this;
}

FArchive& FNameAsStringProxyArchive::operator<<(UObject*& Value)
{
	if (IsLoading())
	{
		FString Path;
		*this << Path;
		Value = IsError() || Path.IsEmpty() ? nullptr : FindObjectByPath(Path);
		return *this;
	}
	FString Path = Value != nullptr ? Value->GetPathName() : FString();
	*this << Path;
	return *this;
}
