/*
 * Caches a render view's axes and pixel scale for one viewport size, so projecting a point takes
 * only dot products and a perspective divide.
 */
#include "Engine/SceneView.h"

#include "Core/MathUtility.h"

#include <algorithm>
#include <cmath>

FSceneView::FSceneView(const FRenderView& View, const FViewportSize& Size)
{
	Width = Size.Width;
	Height = Size.Height;
	Location = View.Location;
	Forward = View.Rotation.GetForwardVector();
	Right = View.Rotation.GetRightVector();
	Up = View.Rotation.GetUpVector();
	// std::clamp would let NaN through, so a non-finite angle becomes 90 first.
	const double Fov = std::isfinite(View.FieldOfViewDeg) ? static_cast<double>(View.FieldOfViewDeg) : 90.0;
	FieldOfViewDeg = std::clamp(Fov, MinFieldOfViewDeg, MaxFieldOfViewDeg);
	// A viewport 1920 pixels wide at 90 degrees gives 960 / tan(45 degrees) = 960.
	PixelsPerUnitDepth = (static_cast<double>(Width) * 0.5) / std::tan(FMath::DegreesToRadians(FieldOfViewDeg * 0.5));
	bValid = View.bValid && Width > 0 && Height > 0 && !Location.ContainsNaN() && !View.Rotation.ContainsNaN();
}

bool FSceneView::ProjectWorldToScreen(const FVector& World, FVector2D& OutScreen) const
{
	if (!bValid || World.ContainsNaN())
	{
		return false;
	}
	const FVector Offset = World - Location;
	const double Depth = Offset | Forward;
	// The negated test also rejects a NaN depth, which a plain <= would let pass.
	if (!(Depth > NearClipPlaneCm))
	{
		return false;
	}
	OutScreen.X = static_cast<double>(Width) * 0.5 + (Offset | Right) / Depth * PixelsPerUnitDepth;
	OutScreen.Y = static_cast<double>(Height) * 0.5 - (Offset | Up) / Depth * PixelsPerUnitDepth;
	return true;
}
