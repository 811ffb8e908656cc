#pragma once

// FRenderFrameStats: what the GL renderer did in its last frame (benchmarks, checks and tests read it).

#include "Core/CoreTypes.h"

struct FRenderFrameStats
{
	int32 DrawCalls = 0;       // GL draw calls of the frame: scene, debug lines, 2D lists and the sRGB encode
	int32 MeshBatches = 0;     // instanced draws: one per mesh section and shading kind
	int32 MeshInstances = 0;   // mesh sections drawn, over all batches
	int32 CulledInstances = 0; // visible mesh components left out because they lie outside the view
	int64 Triangles = 0;       // triangles of the drawn mesh instances
	int32 DebugSegments = 0;   // debug-draw line segments after expanding circles and spheres
	int32 CanvasElements = 0;  // 2D elements drawn (HUD and widgets)
	int32 GlyphsDrawn = 0;     // glyph quads of the 2D texts
};
