#pragma once

// USkyLightComponent: ambient light taken from the sky. RecaptureSky asks the renderer to sample the sky
// again; the renderer compares GetCaptureRequestCount with the count it last served.

#include "Engine/LightComponentBase.h"

class USkyLightComponent : public ULightComponentBase
{
	DECLARE_CLASS(USkyLightComponent, ULightComponentBase)

public:
	bool bLowerHemisphereIsBlack = true; // light from below the horizon is black

	void RecaptureSky() { ++CaptureRequestCount; }
	int32 GetCaptureRequestCount() const { return CaptureRequestCount; }

private:
	int32 CaptureRequestCount = 0;
};
