#pragma once

// UMaterial: a base material asset: how it is shaded and the defaults of its vector parameters (held by
// UMaterialInterface, so instances read through to them). The content readers make these from ".kvmat" files;
// the engine's basic-shape material is built in.

#include "Engine/MaterialInterface.h"

enum class EMaterialShadingModel : uint8
{
	DefaultLit, // lit by the scene's lights, coloured by its "Tint"
	Unlit,      // emits its colours as they are (the sky)
};

class UMaterial : public UMaterialInterface
{
	DECLARE_CLASS(UMaterial, UMaterialInterface)

public:
	EMaterialShadingModel GetShadingModel() const { return ShadingModel; }
	void SetShadingModel(EMaterialShadingModel InShadingModel) { ShadingModel = InShadingModel; }
	// Two-sided materials are drawn from inside as well (the sky sphere is seen from within).
	bool IsTwoSided() const { return bTwoSided; }
	void SetTwoSided(bool bInTwoSided) { bTwoSided = bInTwoSided; }

private:
	EMaterialShadingModel ShadingModel = EMaterialShadingModel::DefaultLit;
	bool bTwoSided = false;
};
