/*
 * Collects a world's directional and sky lights into one FSceneLighting value and computes surface
 * and sky colours from it. Gather comes first: it filters the light components, ranks them, and
 * turns the first sky light it finds into three ambient colours. ShadeLit and ShadeSky then read
 * those fields without changing them, so one gathered value can shade many points. Lights[0] does
 * double duty as the sun whose glow ShadeSky draws.
 */
#include "Render/SceneLighting.h"

#include "CoreUObject/GarbageCollection.h"
#include "Engine/DirectionalLightComponent.h"
#include "Engine/SkyLightComponent.h"
#include "Engine/World.h"

#include <algorithm>
#include <cmath>

const FLinearColor FSceneLighting::DefaultSkyZenith(0.16f, 0.3f, 0.58f, 1.0f);
const FLinearColor FSceneLighting::DefaultSkyHorizon(0.68f, 0.76f, 0.84f, 1.0f);

namespace
{
// Shape of the sky gradient and of the glow around the first light (the sun).
constexpr float SkyGradientExponent = 0.6f;
constexpr float SkyBelowHorizonShade = 0.55f; // the horizon colour this much darker straight down
constexpr float SkyBelowHorizonFade = 4.0f;   // reaches that shade a quarter of the way down
constexpr float SunDiscExponent = 900.0f;
constexpr float SunDiscStrength = 1.5f;
constexpr float SunHaloExponent = 8.0f;
constexpr float SunHaloStrength = 0.12f;

struct FLightCandidate
{
	FSceneDirectionalLight Light;
	int32 Priority = 0;
	float Intensity = 0.0f;
	int32 Order = 0;
};

float Mix(float A, float B, float Alpha)
{
	return A + (B - A) * Alpha;
}

FLinearColor MixColor(const FLinearColor& A, const FLinearColor& B, float Alpha)
{
	return FLinearColor(Mix(A.R, B.R, Alpha), Mix(A.G, B.G, Alpha), Mix(A.B, B.B, Alpha), Mix(A.A, B.A, Alpha));
}

float ToneCurve(float X)
{
	const float V = std::max(X, 0.0f);
	// Levels off near 2.51 / 2.43, about 1.03, hence the clamp; an input of 1 gives 2.54 / 3.16,
	// about 0.80.
	const float Result = (V * (2.51f * V + 0.03f)) / (V * (2.43f * V + 0.59f) + 0.14f);
	return std::clamp(Result, 0.0f, 1.0f);
}

// The object walks in Gather are given a class, not a world, so lights of other worlds are turned
// away here.
bool IsInWorld(const USceneComponent* Component, const UWorld& World)
{
	return IsValid(Component) && Component->IsRegistered() && Component->GetWorld() == &World && Component->IsVisible();
}
} // namespace

FSceneLighting FSceneLighting::Gather(const UWorld& World, const FLinearColor& InSkyZenith,
	const FLinearColor& InSkyHorizon)
{
	FSceneLighting Lighting;
	Lighting.SkyZenith = InSkyZenith;
	Lighting.SkyHorizon = InSkyHorizon;
	Lighting.FogColor = InSkyHorizon;

	TArray<FLightCandidate> Candidates;
	ForEachObjectOfClass(UDirectionalLightComponent::StaticClass(),
		[&](UObject* Object)
		{
			const UDirectionalLightComponent* Light = static_cast<const UDirectionalLightComponent*>(Object);
			// Written as a negated test so that a NaN intensity is rejected too.
			if (!IsInWorld(Light, World) || !(Light->GetIntensity() > 0.0f))
			{
				return;
			}
			FLightCandidate& Candidate = Candidates.AddDefaulted_GetRef();
			Candidate.Light.Direction = Light->GetForwardVector().GetSafeNormal();
			Candidate.Light.Radiance = Light->GetLightColor() * (Light->GetIntensity() * DirectionalScale);
			Candidate.Light.Radiance.A = 1.0f;
			Candidate.Priority = Light->ForwardShadingPriority;
			Candidate.Intensity = Light->GetIntensity();
			Candidate.Order = Candidates.Num();
		});
	// Ties on priority and intensity keep the order in which the lights were gathered, which is
	// why the sort is stable.
	std::stable_sort(Candidates.begin(), Candidates.end(),
		[](const FLightCandidate& A, const FLightCandidate& B)
		{
			if (A.Priority != B.Priority)
			{
				return A.Priority > B.Priority;
			}
			return A.Intensity > B.Intensity;
		});
	for (const FLightCandidate& Candidate : Candidates)
	{
		if (Lighting.NumLights == MaxDirectionalLights)
		{
			break;
		}
		Lighting.Lights[Lighting.NumLights++] = Candidate.Light;
	}

	const USkyLightComponent* SkyLight = nullptr;
	ForEachObjectOfClass(USkyLightComponent::StaticClass(),
		[&](UObject* Object)
		{
			const USkyLightComponent* Candidate = static_cast<const USkyLightComponent*>(Object);
			// The first match is kept; further sky lights add nothing.
			if (SkyLight == nullptr && IsInWorld(Candidate, World))
			{
				SkyLight = Candidate;
			}
		});
	if (SkyLight != nullptr)
	{
		Lighting.bHasSkyLight = true;
		const FLinearColor Scale = SkyLight->GetLightColor() * (SkyLight->GetIntensity() * SkyScale);
		Lighting.AmbientHorizon = InSkyHorizon * Scale;
		Lighting.AmbientUp = MixColor(InSkyHorizon, InSkyZenith, 0.5f) * Scale;
		Lighting.AmbientDown =
			SkyLight->bLowerHemisphereIsBlack ? FLinearColor::Black : InSkyHorizon * Scale * GroundBounce;
	}
	else
	{
		Lighting.AmbientUp = FLinearColor(NoSkyAmbient, NoSkyAmbient, NoSkyAmbient, 1.0f);
		Lighting.AmbientHorizon = Lighting.AmbientUp;
		Lighting.AmbientDown = Lighting.AmbientUp;
	}
	return Lighting;
}

FLinearColor FSceneLighting::ShadeLit(const FLinearColor& Tint, const FVector& Normal, double DistanceCm) const
{
	const FVector Unit = Normal.GetSafeNormal();
	const float NX = static_cast<float>(Unit.X);
	const float NY = static_cast<float>(Unit.Y);
	const float NZ = static_cast<float>(Unit.Z);
	float R = 0.0f;
	float G = 0.0f;
	float B = 0.0f;
	for (int32 Index = 0; Index < NumLights; ++Index)
	{
		const FSceneDirectionalLight& Light = Lights[Index];
		// Direction points the way the light travels, so the dot product is negated: normal (0, 0,
		// 1) under direction (0, 0, -1) gives 1, and surfaces turned away are cut to 0.
		const float Facing =
			std::max(-(NX * static_cast<float>(Light.Direction.X) + NY * static_cast<float>(Light.Direction.Y)
						 + NZ * static_cast<float>(Light.Direction.Z)),
				0.0f);
		R += Light.Radiance.R * Facing;
		G += Light.Radiance.G * Facing;
		B += Light.Radiance.B * Facing;
	}
	// NZ runs from -1 to 1, so its size serves as the blend weight; both branches meet at
	// AmbientHorizon when NZ is 0.
	const FLinearColor Ambient =
		NZ >= 0.0f ? MixColor(AmbientHorizon, AmbientUp, NZ) : MixColor(AmbientHorizon, AmbientDown, -NZ);
	FLinearColor Result =
		ToneMap(FLinearColor(Tint.R * (R + Ambient.R), Tint.G * (G + Ambient.G), Tint.B * (B + Ambient.B), Tint.A));
	// At 90000 cm this is 1 - 1/e, about 0.63. Fog goes in after the tone curve, so far surfaces
	// approach FogColor itself and not a tone-mapped version of it.
	const float Fog = 1.0f - std::exp(-static_cast<float>(DistanceCm) * FogDensityPerCm);
	Result = MixColor(Result, FogColor, Fog);
	// The mix above also blended alpha toward the fog's, so the tint's is put back.
	Result.A = Tint.A;
	return Result;
}

FLinearColor FSceneLighting::ShadeSky(const FVector& Direction) const
{
	const FVector Unit = Direction.GetSafeNormal();
	const float Up = static_cast<float>(Unit.Z);
	// The exponent below 1 brings the zenith colour in fast: at Up 0.1 its weight is already about
	// 0.25.
	FLinearColor Color = Up >= 0.0f
		? MixColor(SkyHorizon, SkyZenith, std::pow(Up, SkyGradientExponent))
		: MixColor(SkyHorizon, SkyHorizon * SkyBelowHorizonShade, std::min(-Up * SkyBelowHorizonFade, 1.0f));
	if (NumLights > 0)
	{
		const FSceneDirectionalLight& Sun = Lights[0];
		const float Toward = std::max(-(static_cast<float>(Unit.X) * static_cast<float>(Sun.Direction.X)
										  + static_cast<float>(Unit.Y) * static_cast<float>(Sun.Direction.Y)
										  + Up * static_cast<float>(Sun.Direction.Z)),
			0.0f);
		// Looking straight at the sun gives 1.5 + 0.12 = 1.62; at Toward 0.99 the disc term has
		// fallen to about 0.0001 while the halo still gives 0.11.
		const float Glow =
			std::pow(Toward, SunDiscExponent) * SunDiscStrength + std::pow(Toward, SunHaloExponent) * SunHaloStrength;
		Color = Color + Sun.Radiance * Glow;
	}
	return FLinearColor(std::clamp(Color.R, 0.0f, 1.0f), std::clamp(Color.G, 0.0f, 1.0f),
		std::clamp(Color.B, 0.0f, 1.0f), 1.0f);
}

FLinearColor FSceneLighting::ToneMap(const FLinearColor& Radiance)
{
	return FLinearColor(ToneCurve(Radiance.R), ToneCurve(Radiance.G), ToneCurve(Radiance.B), Radiance.A);
}
