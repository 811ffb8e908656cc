#pragma once

// UMaterialInstanceDynamic: a run-time instance of a material whose parameters the game sets (the "Tint" of
// every shape block). It is owned by the object given to Create (usually the mesh component it tints).

#include "Engine/MaterialInterface.h"

class UMaterialInstanceDynamic : public UMaterialInterface
{
	DECLARE_CLASS(UMaterialInstanceDynamic, UMaterialInterface)

public:
	// A new instance of Parent inside Outer; nullptr when Parent is nullptr.
	static UMaterialInstanceDynamic* Create(UMaterialInterface* Parent, UObject* Outer);

	UMaterialInterface* GetParentMaterial() const override { return Parent; }
	// Sets (adding or replacing) a vector parameter on this instance.
	void SetVectorParameterValue(FName ParameterName, const FLinearColor& Value);
	[[nodiscard]] bool GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const override;

private:
	UMaterialInterface* Parent = nullptr;
};
