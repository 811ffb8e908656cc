/*
 * Keeps vector parameters in an array per material and resolves a name by scanning this object
 * first, then its parents. A set changes only the object it is called on; instances without that
 * name see the new value at their next lookup, because nothing is cached.
 */
#include "Engine/MaterialInterface.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(UMaterialInterface, "/Script/Engine")
END_CLASS()

namespace
{
// Parent chains are short (an instance of a material); the cap only guards against a broken chain.
constexpr int32 MaxParentDepth = 16;
} // namespace

bool UMaterialInterface::GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const
{
	const UMaterialInterface* Material = this;
	// Depth 0 is this object, so the search covers at most this one and 15 ancestors.
	for (int32 Depth = 0; Material != nullptr && Depth < MaxParentDepth; ++Depth)
	{
		if (Material->FindLocalVectorParameter(ParameterName, OutValue))
		{
			return true;
		}
		Material = Material->GetParentMaterial();
	}
	return false;
}

void UMaterialInterface::SetVectorParameterDefault(FName ParameterName, const FLinearColor& Value)
{
	SetLocalVectorParameter(ParameterName, Value);
}

bool UMaterialInterface::FindLocalVectorParameter(FName ParameterName, FLinearColor& OutValue) const
{
	for (const FVectorParameter& Parameter : VectorParameters)
	{
		if (Parameter.Name == ParameterName)
		{
			OutValue = Parameter.Value;
			return true;
		}
	}
	return false;
}

void UMaterialInterface::SetLocalVectorParameter(FName ParameterName, const FLinearColor& Value)
{
	for (FVectorParameter& Parameter : VectorParameters)
	{
		if (Parameter.Name == ParameterName)
		{
			Parameter.Value = Value;
			return;
		}
	}
	// Reached only for a new name, which keeps names unique in the array.
	VectorParameters.Add(FVectorParameter{ParameterName, Value});
}
