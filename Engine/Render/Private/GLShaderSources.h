#pragma once

// The renderer's GLSL (version 330 core). Positions reach the shaders relative to the view point (centimetres),
// so large world coordinates keep their precision. The lit formulas match FSceneLighting's CPU versions.

namespace GLShaderSources
{
extern const char* const MeshVertex;    // instanced meshes: world rows, normal rows and tint per instance
extern const char* const LitFragment;   // lights, sky ambient, tone curve, fog
extern const char* const UnlitFragment; // the tint as it is
extern const char* const SkyFragment;   // the sky gradient with the sun's glow
extern const char* const LineVertex;    // debug lines widened to whole pixels on screen
extern const char* const LineFragment;
extern const char* const CanvasVertex; // 2D draw lists in pixels
extern const char* const CanvasFragment;
extern const char* const EncodeVertex;   // full-screen triangle
extern const char* const EncodeFragment; // linear to sRGB
} // namespace GLShaderSources
