/*
 * Creates material instances and gives each its own vector parameters. Create links an instance to
 * its parent, and a lookup tries the instance's own values before it climbs that link.
 */
#include "Engine/MaterialInstanceDynamic.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(UMaterialInstanceDynamic, "/Script/Engine")
FIELD_NOSAVE(Parent)
END_CLASS()

UMaterialInstanceDynamic* UMaterialInstanceDynamic::Create(UMaterialInterface* Parent, UObject* Outer)
{
	if (Parent == nullptr)
	{
		return nullptr;
	}
	UMaterialInstanceDynamic* Instance = NewObject<UMaterialInstanceDynamic>(Outer);
	if (Instance != nullptr)
	{
		Instance->Parent = Parent;
	}
	return Instance;
}

void UMaterialInstanceDynamic::SetVectorParameterValue(FName ParameterName, const FLinearColor& Value)
{
	SetLocalVectorParameter(ParameterName, Value);
}

bool UMaterialInstanceDynamic::GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const
{
	// The qualified name makes this a direct base call; an unqualified one would be virtual and
	// recurse here.
	return UMaterialInterface::GetVectorParameterValue(ParameterName, OutValue);
}
