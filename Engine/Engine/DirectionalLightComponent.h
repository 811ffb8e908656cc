#pragma once

// UDirectionalLightComponent: sunlight along the component's forward vector (the rotated +X axis).

#include "Engine/LightComponent.h"

class UDirectionalLightComponent : public ULightComponent
{
	DECLARE_CLASS(UDirectionalLightComponent, ULightComponent)

public:
	UDirectionalLightComponent();
};
