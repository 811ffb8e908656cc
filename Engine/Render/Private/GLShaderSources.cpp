/*
 * Holds the GLSL text of five vertex shaders and the fragment shaders they feed. MeshVertex serves
 * the lit, unlit and sky fragments, so its three outputs must keep matching the inputs of all
 * three; the line, canvas and encode pairs stand alone. Attribute locations and uniform names are
 * a contract with the code that sets up the buffers and programs. The encode pair reads a finished
 * scene texture, so it has to run after the scene is drawn.
 */
#include "GLShaderSources.h"

namespace GLShaderSources
{
// The three model rows must already have the view point subtracted, because VRelative goes
// straight into ViewProjection and its length later serves as the fog distance. VNormal is left
// unnormalised; LitFragment normalises it after interpolation.
const char* const MeshVertex = R"GLSL(#version 330 core
layout(location = 0) in vec3 InPosition;
layout(location = 1) in vec3 InNormal;
layout(location = 2) in vec4 InModelRow0;
layout(location = 3) in vec4 InModelRow1;
layout(location = 4) in vec4 InModelRow2;
layout(location = 5) in vec4 InNormalRow0;
layout(location = 6) in vec4 InNormalRow1;
layout(location = 7) in vec4 InNormalRow2;
layout(location = 8) in vec4 InTint;
uniform mat4 ViewProjection;
out vec3 VRelative;
out vec3 VNormal;
out vec4 VTint;
void main()
{
	vec4 P = vec4(InPosition, 1.0);
	VRelative = vec3(dot(InModelRow0, P), dot(InModelRow1, P), dot(InModelRow2, P));
	VNormal = vec3(dot(InNormalRow0.xyz, InNormal), dot(InNormalRow1.xyz, InNormal), dot(InNormalRow2.xyz, InNormal));
	VTint = InTint;
	gl_Position = ViewProjection * vec4(VRelative, 1.0);
}
)GLSL";

// LightDirection points the way the light travels, hence the negated dot product. NumLights must
// not exceed 2, the size of the arrays. Fog is mixed in after ToneMap, so FogColor is not tone
// mapped itself. An input of 1.0 gives 2.54 / 3.16, about 0.80.
const char* const LitFragment = R"GLSL(#version 330 core
in vec3 VRelative;
in vec3 VNormal;
in vec4 VTint;
uniform int NumLights;
uniform vec3 LightDirection[2];
uniform vec3 LightRadiance[2];
uniform vec3 AmbientUp;
uniform vec3 AmbientHorizon;
uniform vec3 AmbientDown;
uniform vec3 FogColor;
uniform float FogDensity;
uniform bool bTwoSided;
out vec4 OutColor;
vec3 ToneMap(vec3 X)
{
	X = max(X, vec3(0.0));
	return clamp((X * (2.51 * X + 0.03)) / (X * (2.43 * X + 0.59) + 0.14), 0.0, 1.0);
}
void main()
{
	vec3 N = normalize(VNormal);
	if (bTwoSided && !gl_FrontFacing)
	{
		N = -N;
	}
	vec3 Diffuse = vec3(0.0);
	for (int Index = 0; Index < NumLights; ++Index)
	{
		Diffuse += LightRadiance[Index] * max(-dot(N, LightDirection[Index]), 0.0);
	}
	vec3 Ambient = N.z >= 0.0 ? mix(AmbientHorizon, AmbientUp, N.z) : mix(AmbientHorizon, AmbientDown, -N.z);
	vec3 Color = ToneMap(VTint.rgb * (Diffuse + Ambient));
	float Fog = 1.0 - exp(-length(VRelative) * FogDensity);
	OutColor = vec4(mix(Color, FogColor, Fog), 1.0);
}
)GLSL";

const char* const UnlitFragment = R"GLSL(#version 330 core
in vec3 VRelative;
in vec3 VNormal;
in vec4 VTint;
out vec4 OutColor;
void main()
{
	OutColor = vec4(clamp(VTint.rgb, 0.0, 1.0), 1.0);
}
)GLSL";

// VRelative doubles as the view direction. The sign test on Up keeps pow away from a negative
// base; below the horizon the colour darkens to 55% once D.z reaches -0.25. Only light 0 makes a
// glow.
const char* const SkyFragment = R"GLSL(#version 330 core
in vec3 VRelative;
in vec3 VNormal;
in vec4 VTint;
uniform vec3 SkyZenith;
uniform vec3 SkyHorizon;
uniform int NumLights;
uniform vec3 LightDirection[2];
uniform vec3 LightRadiance[2];
out vec4 OutColor;
void main()
{
	vec3 D = normalize(VRelative);
	float Up = D.z;
	vec3 Color = Up >= 0.0 ? mix(SkyHorizon, SkyZenith, pow(Up, 0.6))
		: mix(SkyHorizon, SkyHorizon * 0.55, min(-Up * 4.0, 1.0));
	if (NumLights > 0)
	{
		float Toward = max(-dot(D, LightDirection[0]), 0.0);
		Color += LightRadiance[0] * (pow(Toward, 900.0) * 1.5 + pow(Toward, 8.0) * 0.12);
	}
	OutColor = vec4(clamp(Color, 0.0, 1.0), 1.0);
}
)GLSL";

const char* const LineVertex = R"GLSL(#version 330 core
layout(location = 0) in vec3 InPosition;
layout(location = 1) in vec3 InOther;
layout(location = 2) in vec4 InColor;
layout(location = 3) in vec2 InSideWidth;
uniform mat4 ViewProjection;
uniform vec2 ViewportSize;
out vec4 VColor;
void main()
{
	vec4 A = ViewProjection * vec4(InPosition, 1.0);
	vec4 B = ViewProjection * vec4(InOther, 1.0);
	vec2 Half = ViewportSize * 0.5;
	vec2 ScreenA = A.xy / A.w * Half;
	vec2 ScreenB = B.xy / B.w * Half;
	vec2 Direction = ScreenB - ScreenA;
	float Length = length(Direction);
	Direction = Length > 1e-6 ? Direction / Length : vec2(1.0, 0.0);
	vec2 Across = vec2(-Direction.y, Direction.x);
	float HalfWidth = InSideWidth.y * 0.5;
	vec2 Offset = Across * InSideWidth.x * HalfWidth - Direction * HalfWidth;
	gl_Position = A + vec4(Offset / Half * A.w, 0.0, 0.0);
	VColor = InColor;
}
)GLSL";

// Colour is premultiplied by alpha, so blending must not scale the source by alpha again.
const char* const LineFragment = R"GLSL(#version 330 core
in vec4 VColor;
out vec4 OutColor;
void main()
{
	OutColor = vec4(VColor.rgb * VColor.a, VColor.a);
}
)GLSL";

// Pixel (0, 0) is the top left corner, so y is flipped: it maps to (-1, 1) in clip space.
const char* const CanvasVertex = R"GLSL(#version 330 core
layout(location = 0) in vec2 InPosition;
layout(location = 1) in vec2 InUV;
layout(location = 2) in vec4 InColor;
layout(location = 3) in float InMode;
uniform vec2 ViewportSize;
out vec2 VUV;
out vec4 VColor;
out float VMode;
void main()
{
	gl_Position = vec4(InPosition.x / ViewportSize.x * 2.0 - 1.0, 1.0 - InPosition.y / ViewportSize.y * 2.0, 0.0, 1.0);
	VUV = InUV;
	VColor = InColor;
	VMode = InMode;
}
)GLSL";

// A mode above 0.5 takes coverage from the atlas's red channel; otherwise the shape is solid. The
// output is premultiplied.
const char* const CanvasFragment = R"GLSL(#version 330 core
in vec2 VUV;
in vec4 VColor;
in float VMode;
uniform sampler2D Atlas;
out vec4 OutColor;
void main()
{
	float Coverage = VMode > 0.5 ? texture(Atlas, VUV).r : 1.0;
	OutColor = vec4(VColor.rgb, 1.0) * (VColor.a * Coverage);
}
)GLSL";

// Needs no vertex attributes: ids 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), one triangle
// covering the whole screen.
const char* const EncodeVertex = R"GLSL(#version 330 core
void main()
{
	vec2 Corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
	gl_Position = vec4(Corner * 2.0 - 1.0, 0.0, 1.0);
}
)GLSL";

// Texels are fetched by pixel position without filtering, so Scene must line up with the target
// pixel for pixel. Linear 0.5 becomes about 0.735.
const char* const EncodeFragment = R"GLSL(#version 330 core
uniform sampler2D Scene;
out vec4 OutColor;
void main()
{
	vec3 Linear = clamp(texelFetch(Scene, ivec2(gl_FragCoord.xy), 0).rgb, 0.0, 1.0);
	vec3 Encoded = mix(Linear * 12.92, 1.055 * pow(Linear, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), Linear));
	OutColor = vec4(Encoded, 1.0);
}
)GLSL";
} // namespace GLShaderSources
