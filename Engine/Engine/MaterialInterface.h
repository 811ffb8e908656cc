#pragma once

// UMaterialInterface: anything that can sit in a material slot: a material asset, or an instance of one with
// its own parameter values. The parameter lookups walk to the parent, so an instance answers for what it does
// not override. Colours are linear; parameter names are interned and compare without regard to case.

#include "Core/Array.h"
#include "Core/LinearColor.h"
#include "Core/Name.h"
#include "CoreUObject/Object.h"

class UMaterialInterface : public UObject
{
	DECLARE_CLASS(UMaterialInterface, UObject)

public:
	// The material this one derives from, or nullptr for a base material.
	virtual UMaterialInterface* GetParentMaterial() const { return nullptr; }
	// The vector parameter's value here or up the parent chain; false (OutValue untouched) when none has it.
	[[nodiscard]] virtual bool GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const;
	// A default value a base material declares for a vector parameter (the content layer sets these).
	void SetVectorParameterDefault(FName ParameterName, const FLinearColor& Value);

protected:
	// Local lookup only; false when this object does not hold the parameter.
	bool FindLocalVectorParameter(FName ParameterName, FLinearColor& OutValue) const;
	void SetLocalVectorParameter(FName ParameterName, const FLinearColor& Value);

private:
	struct FVectorParameter
	{
		FName Name;
		FLinearColor Value;
	};
	TArray<FVectorParameter> VectorParameters;
};
