#pragma once

// FSceneLighting: how the renderer lights the world, gathered once per frame and handed to the shaders; the same
// formulas run here on the CPU so tests (and tools) can say which colour a surface must show.
// Lit surfaces: radiance = tint x (sum over the two strongest directional lights of colour x intensity x
// DirectionalScale x max(n . -direction, 0) + sky ambient(n)), where the ambient blends the sky light's horizon
// colour toward its up colour for normals above the horizon and toward its ground colour below (black with
// bLowerHemisphereIsBlack); then the fitted ACES tone curve; then distance fog toward the sky's horizon colour.
// The sky sphere's material (unlit) shows its horizon and zenith colours as a gradient with a glow around the
// first light. Results are display-linear colours in 0..1, converted to sRGB on output. Light order: the higher
// forward-shading priority first, then the higher intensity, then the earlier made.

#include "Core/CoreTypes.h"
#include "Core/LinearColor.h"
#include "Core/Vector.h"

class UWorld;

struct FSceneDirectionalLight
{
	FVector Direction = FVector(0.0, 0.0, -1.0); // the way the light travels (unit)
	FLinearColor Radiance = FLinearColor::Black; // colour x intensity x DirectionalScale
};

struct FSceneLighting
{
	static constexpr int32 MaxDirectionalLights = 2;
	static constexpr float DirectionalScale = 0.55f; // an intensity of 2 lights a facing surface at about 1.1
	static constexpr float SkyScale = 0.8f;          // the sky light's intensity to ambient radiance
	static constexpr float GroundBounce = 0.35f;     // light from below, as a share of the horizon's
	static constexpr float NoSkyAmbient = 0.04f;     // ambient without any sky light, so shapes never turn black
	static constexpr float FogDensityPerCm = 1.0f / 90000.0f; // 10 % fog at about 95 m
	static const FLinearColor DefaultSkyZenith;               // sky colours when no sky material is drawn
	static const FLinearColor DefaultSkyHorizon;

	FSceneDirectionalLight Lights[MaxDirectionalLights];
	int32 NumLights = 0;
	FLinearColor SkyZenith = DefaultSkyZenith; // as the sky shows them
	FLinearColor SkyHorizon = DefaultSkyHorizon;
	FLinearColor AmbientUp = FLinearColor::Black; // ambient radiance for normals straight up, sideways and down
	FLinearColor AmbientHorizon = FLinearColor::Black;
	FLinearColor AmbientDown = FLinearColor::Black;
	FLinearColor FogColor = DefaultSkyHorizon;
	bool bHasSkyLight = false;

	// The registered, visible lights of World, with the sky's colours (those of the drawn sky material, else the
	// defaults) feeding the sky light's ambient.
	static FSceneLighting Gather(const UWorld& World, const FLinearColor& InSkyZenith,
		const FLinearColor& InSkyHorizon);

	// The displayed colour of a lit surface of Tint with Normal, seen from DistanceCm away (alpha = tint's).
	FLinearColor ShadeLit(const FLinearColor& Tint, const FVector& Normal, double DistanceCm) const;
	// The displayed colour of the sky in the world direction Direction.
	FLinearColor ShadeSky(const FVector& Direction) const;
	// The tone curve on each of R, G and B, clamped to 0..1; alpha kept.
	static FLinearColor ToneMap(const FLinearColor& Radiance);
};
