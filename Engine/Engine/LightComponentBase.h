#pragma once

// ULightComponentBase: what every light shares: intensity, linear colour and shadow casting. Render
// parameters only; lights have no collision and no bounds.

#include "Core/LinearColor.h"
#include "Engine/SceneComponent.h"

class ULightComponentBase : public USceneComponent
{
	DECLARE_CLASS(ULightComponentBase, USceneComponent)

public:
	ULightComponentBase();

	void SetIntensity(float NewIntensity) { Intensity = NewIntensity; }
	float GetIntensity() const { return Intensity; }
	// The colour in linear light; with bSRGB the given components are sRGB-encoded and are decoded first.
	void SetLightColor(const FLinearColor& NewColor, bool bSRGB = true);
	const FLinearColor& GetLightColor() const { return LightColor; }
	void SetCastShadows(bool bNewCastShadows) { bCastShadows = bNewCastShadows; }
	bool GetCastShadows() const { return bCastShadows; }

private:
	float Intensity = 1.0f;
	FLinearColor LightColor = FLinearColor::White;
	bool bCastShadows = true;
};
