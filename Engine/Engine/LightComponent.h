#pragma once

// ULightComponent: a light that shines from a place or a direction (as opposed to the sky light). The
// forward-shading priority orders lights when the renderer can shade only some of them (higher first).

#include "Engine/LightComponentBase.h"

class ULightComponent : public ULightComponentBase
{
	DECLARE_CLASS(ULightComponent, ULightComponentBase)

public:
	int32 ForwardShadingPriority = 0;
};
