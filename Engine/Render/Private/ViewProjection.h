#pragma once

// FViewProjection: the GL matrix of a scene view for positions relative to the view point: the view's right, up
// and back axes become GL's x, y and z, then the perspective of FSceneView (horizontal field of view over the
// width, square pixels, near plane at 10 cm) with the far plane at FarClipPlaneCm. Column-major, as glUniform
// takes it.

#include "Core/CoreTypes.h"
#include "Engine/SceneView.h"

struct FViewProjection
{
	static constexpr double FarClipPlaneCm = 2000000.0; // beyond the 7.5 km sky sphere

	float Matrix[16] = {};

	static FViewProjection Make(const FSceneView& View);
	// Clip coordinates of a position relative to the view point (tests and culling share it).
	void Transform(const float Relative[3], float OutClip[4]) const;
};
