#pragma once

// FBasicShapes: the geometry of the engine's built-in shapes, each 100 units across and centred on its pivot:
// "Cube" (100 x 100 x 100), "Sphere" (diameter 100), "Cylinder" and "Cone" (diameter 100, height 100 along Z,
// the cone's tip up) and "Plane" (100 x 100 at Z = 0, facing +Z). One LOD, one section using slot 0; curved
// surfaces have smooth normals, flat faces their own vertices.

#include "Core/String.h"
#include "Engine/StaticMeshRenderData.h"

struct FBasicShapes
{
	static constexpr int32 RoundSegments = 32; // around the Z axis
	static constexpr int32 SphereRings = 16;   // from pole to pole

	// Builds the shape named ShapeName (exact case); false and OutRenderData untouched for any other name.
	[[nodiscard]] static bool Build(const FString& ShapeName, FStaticMeshRenderData& OutRenderData);
};
